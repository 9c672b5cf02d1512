/*
 * Numbers are parsed by measuring the number at the text's start by hand and handing exactly that
 * span to std::from_chars; whole-number and boolean parsing build on that. Formatting writes a
 * double as 15 significant decimal digits, rounds that digit string half away from zero, and lays
 * out the fixed or scientific text from it. Dates carry over by turning the parts into a day count
 * from 1970-01-01 and back.
 */
#include "core/Convert.h"

#include <cctype>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelvra {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number that starts at the beginning of `s` (0 when there is none).
size_t NumberPrefixLength(std::string_view s)
{
    // Integer and fraction digits count together, so "5." and ".5" are numbers but "-" and "."
    // give 0; an exponent counts only when a digit follows it, so "2e" measures 1.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

double ParseNumberPrefix(std::string_view s, size_t len)
{
    std::string_view num = s.substr(0, len);
    if (!num.empty() && num.front() == '+') num.remove_prefix(1);
    double value = 0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), value);
    // Overflow and underflow are told apart by the exponent's sign: "-1e999" gives minus infinity,
    // "1e-999" gives 0.
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow; keep the sign and the magnitude class.
        const bool negative = !num.empty() && num.front() == '-';
        const bool huge = num.find("e-") == std::string_view::npos && num.find("E-") == std::string_view::npos;
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    }
    return value;
}

template <typename Int>
bool TryParseWhole(std::string_view text, Int& value)
{
    double d = 0;
    if (!TryParseNumber(text, d)) return false;
    // Rounding comes before the range test, so "32767.5" becomes 32768 and fails for int16_t,
    // while "2.5" gives 2.
    d = RoundHalfEven(d);
    if (!(d >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          d <= static_cast<double>(std::numeric_limits<Int>::max())))
        return false;
    value = static_cast<Int>(d);
    return true;
}

// A number as its decimal digits: 15 significant digits, as a person reads the number, so that
// rounding a half works on what is shown (0.15 is 0.15, not 0.1499999...).
struct Decimal {
    std::string digits;  // significant digits (empty for zero)
    int exp10 = 0;       // value = d.ddd... * 10^exp10
};

Decimal ToDecimal(double value)
{
    Decimal d;
    if (value == 0) return d;
    char buf[40];
    // Precision 14 in scientific form gives 15 significant digits: 0.15 is written
    // "1.50000000000000e-01", giving digits "150000000000000" and exp10 -1.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string s(buf, written.ptr);
    const size_t e = s.find('e');
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.exp10 = std::stoi(s.substr(e + 1));
    return d;
}

// Keeps the first `keep` significant digits, rounding half away from zero; a carry into a new
// leading digit raises exp10. keep <= 0 leaves zero or, when the dropped part is at least half
// a unit of the kept position, one unit of it.
Decimal RoundDigits(Decimal d, int keep)
{
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size())) return d;
    // With keep 0 the rounding place is just above the leading digit (0.6 with no decimals: exp10
    // -1, keep 0, gives 1); with keep below 0 it is higher still and the result is zero.
    if (keep < 0) return Decimal{};
    if (keep == 0) return d.digits[0] >= '5' ? Decimal{"1", d.exp10 + 1} : Decimal{};
    // Only the first dropped digit decides, which on the 15-digit string is half away from zero:
    // 0.25 kept to one digit sees "5" and becomes "3".
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exp10;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    return d;
}

std::string FormatFixed(double value, int decimals, int minIntDigits)
{
    if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "-Inf" : "Inf");
    const Decimal exact = ToDecimal(value);
    // Digits are kept down to the last decimal shown, exp10 + 1 + decimals: 12.345 with one
    // decimal has exp10 1, keeps "123" and prints "12.3".
    const Decimal d = RoundDigits(exact, exact.exp10 + 1 + decimals);
    // A value that rounds to zero gets no minus, so -0.04 with one decimal prints "0.0", not
    // "-0.0".
    const bool isZero = d.digits.find_first_not_of('0') == std::string::npos;
    std::string intPart;
    std::string fracPart;
    // Below 1 the integer digit count is zero or negative, so fraction places before the first
    // digit read as zeros and minIntDigits supplies the integer zero: 0.05 with three decimals
    // gives "0.050".
    const int intDigits = d.exp10 + 1;
    for (int pos = 0; pos < intDigits; ++pos)
        intPart += pos < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(pos)] : '0';
    for (int k = 0; k < decimals; ++k) {
        const int pos = intDigits + k;
        fracPart += (pos >= 0 && pos < static_cast<int>(d.digits.size())) ? d.digits[static_cast<size_t>(pos)] : '0';
    }
    while (static_cast<int>(intPart.size()) < minIntDigits) intPart.insert(intPart.begin(), '0');
    std::string out = (value < 0 && !isZero) ? "-" : "";
    out += intPart;
    if (decimals > 0) out += "." + fracPart;
    return out;
}

std::string FormatScientific(double value)
{
    if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "-Inf" : "Inf");
    // Four significant digits, padded where rounding left fewer: 12345 gives "1235" with exp10 4,
    // so "1.235E+04"; zero gives "0.000E+00".
    const Decimal d = RoundDigits(ToDecimal(value), 4);
    std::string digits = d.digits;
    digits.resize(4, '0');
    const int exponent = d.digits.empty() ? 0 : d.exp10;
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string out = value < 0 && !d.digits.empty() ? "-" : "";
    out += digits.substr(0, 1) + "." + digits.substr(1) + exp;
    return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, long long m, long long d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset puts day 0 at 1970-01-01: for that date doe is 135080 in era 4, and 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, long long& y, long long& m, long long& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

// C++ division truncates toward zero; with a remainder and differing signs one is taken off to
// floor it: FloorDiv(-1, 12) is -1, not 0.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

double LeadingNumber(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    const size_t len = NumberPrefixLength(text);
    // Text without a number gives 0; unlike TryParseNumber, trailing text is ignored and an
    // overflowing number comes back as an infinity.
    return len ? ParseNumberPrefix(text, len) : 0.0;
}

bool TryParseNumber(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    const size_t len = NumberPrefixLength(text);
    if (len == 0 || len != text.size()) return false;
    const double v = ParseNumberPrefix(text, len);
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

bool TryParseTypedNumber(std::string_view text, double& value)
{
    std::string t(text);
    // Every comma becomes a point: "1,5" gives 1.5, but "1,000.5" becomes "1.000.5" and is
    // refused.
    for (char& c : t)
        if (c == ',') c = '.';
    return TryParseNumber(t, value);
}

bool TryParsePlainNumber(std::string_view text, bool allowFraction, double& value)
{
    text = TrimBlanks(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (allowFraction && i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // The scan checks only the form, ruling out an exponent ("1E2" stops at "E") and, without
    // allowFraction, a point; TryParseNumber then converts.
    if (digits == 0 || i != text.size()) return false;
    return TryParseNumber(text, value);
}

double RoundHalfEven(double value)
{
    // std::round takes halves away from zero, so an exact half is halved, rounded and doubled: 2.5
    // gives 2 * round(1.25) = 2, -3.5 gives 2 * round(-1.75) = -4.
    if (std::fabs(value - std::trunc(value)) == 0.5) return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

bool TryWholePart(double value, long long low, long long high, long long& whole)
{
    const double cut = std::trunc(value);
    // 2^63 itself is a double that no long long holds: limits near it are kept below it.
    constexpr double kBeyond = 9223372036854775808.0;
    // The negated form refuses not-a-number, for which every comparison is false; the kBeyond
    // tests cover a bound such as LLONG_MAX, whose conversion to double gives 2^63.
    if (!(cut >= static_cast<double>(low) && cut <= static_cast<double>(high) && cut > -kBeyond && cut < kBeyond))
        return false;
    whole = static_cast<long long>(cut);
    return true;
}

float ToSingle(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool TryParseInt16(std::string_view text, int16_t& value) { return TryParseWhole(text, value); }
bool TryParseInt32(std::string_view text, int32_t& value) { return TryParseWhole(text, value); }

bool TryParseBool(std::string_view text, bool& value)
{
    const std::string_view t = TrimBlanks(text);
    auto equalsNoCase = [&](std::string_view word) {
        if (t.size() != word.size()) return false;
        for (size_t i = 0; i < t.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(t[i])) != word[i]) return false;
        return true;
    };
    if (equalsNoCase("true")) {
        value = true;
        return true;
    }
    if (equalsNoCase("false")) {
        value = false;
        return true;
    }
    double d = 0;
    // Any other text must be a number: "0" is false, "0.5" true; "yes" is refused and `value` left
    // as it was.
    if (!TryParseNumber(t, d)) return false;
    value = d != 0;
    return true;
}

bool ComposeDateTime(long long year, long long month, long long day, long long hour, long long minute,
                     long long second, DateTime& result)
{
    // Guard the arithmetic against absurd parts before anything can overflow.
    constexpr long long kLimit = 1'000'000'000LL;
    for (long long part : {year, month, day, hour, minute, second})
        if (part > kLimit || part < -kLimit) return false;
    // Months carry by floor division: month 13 gives the next year's January, month 0 the previous
    // year's December.
    const long long y = year + FloorDiv(month - 1, 12);
    const long long m = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
    const long long seconds = hour * 3600 + minute * 60 + second;
    // The day is an offset from the first of the month, so day 0 is the previous month's last day,
    // and whole days of the time carry in: second -1 on 2000-01-01 gives one day less and secOfDay
    // 86399, that is 1999-12-31 23:59:59.
    const long long days = DaysFromCivil(y, m, 1) + (day - 1) + FloorDiv(seconds, 86400);
    const long long secOfDay = seconds - FloorDiv(seconds, 86400) * 86400;
    long long cy = 0, cm = 0, cd = 0;
    CivilFromDays(days, cy, cm, cd);
    if (cy < 100 || cy > 9999) return false;
    result = DateTime{static_cast<int>(cy),
                      static_cast<int>(cm),
                      static_cast<int>(cd),
                      static_cast<int>(secOfDay / 3600),
                      static_cast<int>(secOfDay / 60 % 60),
                      static_cast<int>(secOfDay % 60)};
    return true;
}

std::string FormatNumber(double value, std::string_view pattern)
{
    if (pattern == "0.000E+00") return FormatScientific(value);
    if (pattern == "##0.0" || pattern == "0.0") return FormatFixed(value, 1, 1);
    if (pattern == "0.000") return FormatFixed(value, 3, 1);
    if (pattern == "00") return FormatFixed(value, 0, 2);
    return "";
}

std::string FormatDecimals(double value, int decimals)
{
    return FormatFixed(value, std::clamp(decimals, 0, 15), 1);
}

std::string ShortestNumberText(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string PlainNumberText(double value)
{
    if (value == 0) return "0";
    if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "-Inf" : "Inf");
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string s(buf, written.ptr);  // "1.8e-05": the shortest digits and the power of ten
    const size_t e = s.find('e');
    int exponent = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
    const std::string digits = s.substr(0, 1) + (e > 2 ? s.substr(2, e - 2) : "");
    const int before = exponent + 1;  // digits before the point
    std::string out = value < 0 ? "-" : "";
    // The digits are placed by how many come before the point: 1.8e-05 has -4 and gives
    // "0.000018"; 2e+21 has 22, so 21 zeros follow "2"; 1.25e+01 gives "12.5".
    if (before <= 0) out += "0." + std::string(static_cast<size_t>(-before), '0') + digits;
    else if (before >= static_cast<int>(digits.size()))
        out += digits + std::string(static_cast<size_t>(before) - digits.size(), '0');
    else out += digits.substr(0, static_cast<size_t>(before)) + "." + digits.substr(static_cast<size_t>(before));
    return out;
}

std::vector<std::string_view> SplitLimited(std::string_view text, std::string_view separator, size_t limit)
{
    std::vector<std::string_view> parts;
    // The loop leaves one slot for the rest: "a;b;c" at ";" with limit 2 gives "a" and "b;c"; a
    // limit of 0 or 1, or no separator, gives the whole text as one part.
    while (parts.size() + 1 < limit) {
        const size_t at = text.find(separator);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    parts.push_back(text);
    return parts;
}

}  // namespace kelvra
