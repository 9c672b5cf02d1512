// The meter's protocol answers: "U.586" (pH) and "U.585"/"U.587" (turbidity).
#include <string_view>
#include <vector>

#include "calprot/CalProtocolRecord.h"
#include "core/Convert.h"
#include "core/StringTable.h"
#include "link/CSerialLink.h"

namespace kelvra {

namespace {

// The answer's fields: it must end with the accepted terminator; without that and the leading
// CR LF the rest is split at every ",". An answer that is only the terminator has no fields.
bool AnswerFields(const std::string& answer, std::vector<std::string>& fields)
{
    const std::string_view ok = CSerialLink::AnswerOK;
    if (answer.size() < ok.size() + 2 || std::string_view(answer).substr(answer.size() - ok.size()) != ok) return false;
    std::string_view rest = std::string_view(answer).substr(2, answer.size() - ok.size() - 2);
    fields.clear();
    for (;;) {
        const size_t comma = rest.find(',');
        fields.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) return true;
        rest.remove_prefix(comma + 1);
    }
}

// Fields 1 to 6: year, month, day, hour, minute, second.
void TakeDateAndTime(const std::vector<std::string>& f, CalProtocolRecord& r)
{
    r.strYear = f[1];
    r.strMonth = f[2];
    r.strDay = f[3];
    r.strHour = f[4];
    r.strMin = f[5];
    r.strSec = f[6];
}

// A point count that the record's slots hold.
bool TakeCount(const std::string& text, int16_t slots, int16_t& count)
{
    return TryParseInt16(text, count) && count >= 0 && count <= slots;
}

std::string SensorQualityText(int16_t code)
{
    switch (code) {
    case 1: return "-";
    case 2: return "+";
    case 3: return "++";
    case 4: return "+++";
    case 5: return ResText(1228);  // "Grundeinst."
    default: return ResText(1033);  // "Fehler"
    }
}

}  // namespace

bool CalibrationDateTime(const CalProtocolRecord& r, DateTime& when)
{
    constexpr long long kPartLimit = 1'000'000'000;  // far beyond any date, well within an int
    long long parts[6] = {};
    const std::string* texts[6] = {&r.strYear, &r.strMonth, &r.strDay, &r.strHour, &r.strMin, &r.strSec};
    for (int i = 0; i < 6; ++i) {
        double value = 0;
        // Twenty digits of a year are a number, but no date: they fail before any cast.
        if (!TryParsePlainNumber(*texts[i], false, value) || !TryWholePart(value, -kPartLimit, kPartLimit, parts[i]))
            return false;
    }
    DateTime dt;
    if (!ComposeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], dt)) return false;
    // Composing carries over (month 13 into the next year); a real moment comes out unchanged.
    if (dt != DateTime{static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]),
                       static_cast<int>(parts[3]), static_cast<int>(parts[4]), static_cast<int>(parts[5])})
        return false;
    when = dt;
    return true;
}

bool ParsePHAnswer(const std::string& answer, CalProtocolRecord& r)
{
    std::vector<std::string> f;
    if (!AnswerFields(answer, f)) return false;
    const size_t k = f.size();
    // 15 + 3 fields for each of 1 to 3 buffer points, or the 16 fields of an answer without a buffer set.
    if (k != 16 && k != 18 && k != 21 && k != 24) return false;
    r.kind = ProtocolKind::PH;
    TakeDateAndTime(f, r);
    if (k == 16) {
        r.strCalMode.clear();
    } else {
        int16_t bufferSet = 0;
        if (!TryParseInt16(f[7], bufferSet)) return false;
        r.strCalMode = bufferSet == 0 ? "Buffset TEC" : "Buffset NIST/DIN";
    }
    r.strSlope = f[8];
    r.strAsy = f[9];
    int16_t quality = 0;
    if (!TryParseInt16(f[10], quality)) return false;
    r.strSensQuality = SensorQualityText(quality);
    r.strCalInterval_d = f[11];
    if (!TryParseBool(f[12], r.fShowTempF) || !TryParseBool(f[13], r.fShowSlopePC)) return false;
    if (!TakeCount(f[14], calprot::kMaxBufferPoints, r.nNumCalPoints)) return false;
    const size_t n = static_cast<size_t>(r.nNumCalPoints);
    if (15 + 3 * n > k) return false;  // the count asks for more points than the answer holds
    for (size_t i = 0; i < n; ++i) {
        r.strPH[i] = f[15 + 3 * i];
        r.strVolt[i] = f[16 + 3 * i];
        r.strTemp[i] = f[17 + 3 * i];
    }
    DateTime when;
    return CalibrationDateTime(r, when);
}

bool ParseTurbidityAnswer(const std::string& answer, CalProtocolRecord& r)
{
    std::vector<std::string> f;
    if (!AnswerFields(answer, f)) return false;
    const size_t k = f.size();
    if (k < 8) return false;
    // Year ... second, interval; an extended answer goes on with type, count and one value per standard.
    const bool extended = k > 8;
    if (extended && k < 10) return false;
    r.kind = ProtocolKind::Turbidity;
    TakeDateAndTime(f, r);
    r.strCalInterval_d = f[7];
    if (extended) {
        r.strCalMode = f[8];
        if (!TakeCount(f[9], calprot::kMaxStandards, r.nNumCalPoints)) return false;
        const size_t n = static_cast<size_t>(r.nNumCalPoints);
        if (k < 10 + n) return false;
        for (size_t i = 0; i < n; ++i) r.strStd[i] = f[10 + i];
    } else {
        r.strCalMode = calprot::kPlainTurbidityMode;
        r.nNumCalPoints = static_cast<int16_t>(calprot::kPlainTurbidityStandards.size());
        for (size_t i = 0; i < calprot::kPlainTurbidityStandards.size(); ++i)
            r.strStd[i] = calprot::kPlainTurbidityStandards[i];
    }
    DateTime when;
    return CalibrationDateTime(r, when);
}

double SlopePercent(const std::string& slopeText)
{
    // -59.16 mV/pH is the ideal slope at 25 °C: 100 %.
    return LeadingNumber(slopeText) / -59.16 * 100;
}

std::string OneDecimal(double value, char decimalSeparator)
{
    std::string text = FormatNumber(value, "0.0");
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

}  // namespace kelvra
