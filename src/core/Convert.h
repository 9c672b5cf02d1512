#pragma once
// The program's number, boolean and date conversions. Numbers in meter answers, files and the
// program's own fields always use "." as the decimal point, whatever the system's locale; nothing
// else in the program parses or formats numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The number at the start of a text ("12.5 mg/l" gives 12.5, "abc" gives 0): leading blanks are
// skipped, then an optional sign, digits, an optional "." with digits and an optional exponent.
double LeadingNumber(std::string_view text);

// The whole text, blanks around it aside, is a decimal number with "." as the decimal point.
bool TryParseNumber(std::string_view text, double& value);
// A number as a user types it, with a decimal comma or point.
bool TryParseTypedNumber(std::string_view text, double& value);

// A number as people write one in a table cell: an optional sign, digits, and with
// `allowFraction` a "." with digits; blanks around it allowed; no exponent ("1E2" is no number
// here: it may as well be a sample's name).
bool TryParsePlainNumber(std::string_view text, bool allowFraction, double& value);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// A whole number from text: blanks around allowed, a fraction rounded with halves to the even
// neighbour; false when the text is no number or the result is outside the type's range.
bool TryParseInt16(std::string_view text, int16_t& value);
bool TryParseInt32(std::string_view text, int32_t& value);

// The whole part of `value` (the fraction cut off, as a cast would) when it lies from `low` to
// `high`; false for anything else, not-a-number and infinities included, where a cast would be
// undefined.
bool TryWholePart(double value, long long low, long long high, long long& whole);

// A number in single precision: beyond its range the infinity of that sign, where a cast would
// be undefined; not-a-number stays that.
float ToSingle(double value);

// "True" or "False" in any letter case, or a number (non-zero meaning true).
bool TryParseBool(std::string_view text, bool& value);

// A date and time of day to the second.
struct DateTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const DateTime&) const = default;
};

// Composes a date and time from parts with calendar carry-over: month 13 is January of the next
// year, day 32 of January is 1 February, minute 75 is 1:15, second -1 is the previous minute.
// False when the result falls outside the years 100 to 9999.
bool ComposeDateTime(long long year, long long month, long long day, long long hour, long long minute,
                     long long second, DateTime& result);

// Formats a number by one of the program's fixed patterns, with "." as the decimal point:
//   "0.000E+00"  one digit, point, three digits, exponent with sign and at least two digits
//   "##0.0", "0.0"  at least one integer digit and one decimal
//   "0.000"      at least one integer digit and three decimals
//   "00"         a whole number with at least two digits
// Halves round away from zero on the number's decimal digits (0.25 gives 0.3, 2.5 gives 03).
// An unknown pattern gives "".
std::string FormatNumber(double value, std::string_view pattern);

// A number with exactly `decimals` decimals (0 to 15) and "." as the decimal point, halves
// rounded as FormatNumber does: the labels of a chart's axis, whose step sets the decimals.
std::string FormatDecimals(double value, int decimals);

// The shortest text with "." that reads back as exactly `value` (0.1992, 1500, 1.8E-05 as "1.8e-05").
std::string ShortestNumberText(double value);

// The shortest plain decimal with "." that reads back as exactly `value`, never with an exponent
// (1.8E-05 as "0.000018", 2E21 as "2000000000000000000000"); zero of either sign is "0".
std::string PlainNumberText(double value);

// Splits `text` at `separator` into at most `limit` parts; the last part keeps any further
// separators.
std::vector<std::string_view> SplitLimited(std::string_view text, std::string_view separator, size_t limit);

}  // namespace kelvra
