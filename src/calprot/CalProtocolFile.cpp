// The protocol file: ten lines, headers on the odd ones, the record's texts on the even ones.
#include <string_view>
#include <vector>

#include "calprot/CalProtocolRecord.h"
#include "core/StringTable.h"

namespace kelvra {

namespace {

// A text as a value of the file: ";" would start a new field and a line break a new line.
std::string FieldText(const std::string& value)
{
    std::string text = value;
    for (char& c : text) {
        if (c == ';') c = ',';
        else if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

std::string FlagText(bool value) { return value ? "True" : "False"; }

std::string Joined(const std::vector<std::string>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ";" : "") + values[i];
    return out;
}

// At most `limit` pieces; the last one keeps any further separators.
std::vector<std::string_view> Pieces(std::string_view text, std::string_view separator, size_t limit)
{
    std::vector<std::string_view> pieces;
    size_t p = 0;
    while (pieces.size() + 1 < limit && (p = text.find(separator)) != std::string_view::npos) {
        pieces.push_back(text.substr(0, p));
        text.remove_prefix(p + separator.size());
    }
    pieces.push_back(text);
    return pieces;
}

// A flag or count that is none: the box names the column and the text found.
bool InvalidValue(const char* column, std::string_view text, std::string& reason)
{
    reason = ResFormat(txt::kInvalidFileField, {column, std::string(text)});
    return false;
}

// Value line `number` (8 or 10), split into at most `most` pieces. False when the file ends on
// its header line, when it has fewer than `fewest` pieces, or when it is one short of `most`;
// the missing and the short line are told in `reason`.
bool ValueLine(const std::vector<std::string_view>& lines, size_t number, size_t most, size_t fewest,
               std::vector<std::string_view>& pieces, std::string& reason)
{
    if (lines.size() < number) {
        reason = ResFormat(txt::kProtocolFileLineMissing, {std::to_string(number)});
        return false;
    }
    pieces = Pieces(lines[number - 1], ";", most);
    if (pieces.size() < fewest) return false;
    if (pieces.size() == most - 1) {
        reason = ResFormat(txt::kProtocolFileLineShort, {std::to_string(number)});
        return false;
    }
    return true;
}

}  // namespace

std::string FormatProtocolFile(const CalProtocolRecord& r)
{
    if (!r.fValid) return "";
    const std::string count = std::to_string(r.nNumCalPoints);
    std::vector<std::string> points = {count};
    for (size_t i = 0; i < r.strPH.size(); ++i)
        points.insert(points.end(), {FieldText(r.strPH[i]), FieldText(r.strVolt[i]), FieldText(r.strTemp[i])});
    std::vector<std::string> lots = {FieldText(r.lot.strLOTTotal), FieldText(r.lot.strExpiry), FieldText(r.lot.strManufacturer)};
    for (const std::string& s : r.lot.strLOTStd) lots.push_back(FieldText(s));
    std::vector<std::string> standards = {count};
    for (const std::string& s : r.strStd) standards.push_back(FieldText(s));

    const std::string lines[] = {
        calprot::kHeaderLine1,
        Joined({FieldText(r.strMeter), FieldText(r.strSerNo), FieldText(r.strUser), FlagText(r.kind == ProtocolKind::PH)}),
        calprot::kHeaderLine3,
        Joined({FieldText(r.strYear), FieldText(r.strMonth), FieldText(r.strDay), FieldText(r.strHour),
                FieldText(r.strMin), FieldText(r.strSec), FieldText(r.strCalInterval_d), FieldText(r.strCalMode),
                FieldText(r.strSlope), FieldText(r.strAsy), FieldText(r.strSensQuality), FlagText(r.fShowTempF),
                FlagText(r.fShowSlopePC)}),
        calprot::kHeaderLine5,
        Joined(points),
        calprot::kHeaderLine7,
        Joined(lots),
        calprot::kHeaderLine9,
        Joined(standards),
    };
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

bool ParseProtocolFile(const std::string& text, CalProtocolRecord& r, std::string& reason)
{
    reason.clear();
    std::string_view body = text;
    // An editor may end the last line; that line end is no part of the last value.
    if (body.size() >= 2 && body.substr(body.size() - 2) == "\r\n") body.remove_suffix(2);
    const std::vector<std::string_view> lines = Pieces(body, "\r\n", 10);
    if (lines.size() < 6) return false;
    if (lines[0] != calprot::kHeaderLine1 || lines[2] != calprot::kHeaderLine3 || lines[4] != calprot::kHeaderLine5)
        return false;

    const std::vector<std::string_view> head = Pieces(lines[1], ";", 4);
    if (head.size() != 4) return false;
    r.strMeter = head[0];
    r.strSerNo = head[1];
    r.strUser = head[2];
    bool ph = false;
    if (!TryParseBool(head[3], ph)) return InvalidValue("PH", head[3], reason);
    r.kind = ph ? ProtocolKind::PH : ProtocolKind::Turbidity;

    const std::vector<std::string_view> cal = Pieces(lines[3], ";", 13);
    if (cal.size() != 13) return false;
    std::string* calTexts[] = {&r.strYear, &r.strMonth, &r.strDay, &r.strHour, &r.strMin, &r.strSec,
                               &r.strCalInterval_d, &r.strCalMode, &r.strSlope, &r.strAsy, &r.strSensQuality};
    for (size_t i = 0; i < std::size(calTexts); ++i) *calTexts[i] = cal[i];
    if (!TryParseBool(cal[11], r.fShowTempF)) return InvalidValue("SHOWF", cal[11], reason);
    if (!TryParseBool(cal[12], r.fShowSlopePC)) return InvalidValue("SHOWPC", cal[12], reason);

    const std::vector<std::string_view> points = Pieces(lines[5], ";", 10);
    if (points.size() != 10) return false;
    if (!TryParseInt16(points[0], r.nNumCalPoints)) return InvalidValue("CALPTS", points[0], reason);
    for (size_t i = 0; i < r.strPH.size(); ++i) {
        r.strPH[i] = points[1 + 3 * i];
        r.strVolt[i] = points[2 + 3 * i];
        r.strTemp[i] = points[3 + 3 * i];
    }

    std::vector<std::string_view> lot, turb;
    if (lines.size() > 6) {
        if (!ValueLine(lines, 8, 8, 6, lot, reason)) return false;
        r.lot.strLOTTotal = lot[0];
        r.lot.strExpiry = lot[1];
        r.lot.strManufacturer = lot[2];
        for (size_t i = 3; i < lot.size(); ++i) r.lot.strLOTStd[i - 3] = lot[i];
    }
    if (lines.size() > 8) {
        if (!ValueLine(lines, 10, 6, 5, turb, reason)) return false;
        if (!TryParseInt16(turb[0], r.nNumCalPoints)) return InvalidValue("CALPTS", turb[0], reason);
        for (size_t i = 0; i < r.strStd.size(); ++i) r.strStd[i] = turb[1 + i];
    } else if (r.kind == ProtocolKind::Turbidity) {
        // A file without its turbidity line holds the fixed three-point calibration.
        r.strCalMode = calprot::kPlainTurbidityMode;
        r.nNumCalPoints = static_cast<int16_t>(calprot::kPlainTurbidityStandards.size());
        for (size_t i = 0; i < calprot::kPlainTurbidityStandards.size(); ++i)
            r.strStd[i] = calprot::kPlainTurbidityStandards[i];
    }

    // More points than the record has slots, or a date that is none, make no protocol.
    const int16_t slots = r.kind == ProtocolKind::PH ? calprot::kMaxBufferPoints : calprot::kMaxStandards;
    if (r.nNumCalPoints < 0 || r.nNumCalPoints > slots) return false;
    DateTime when;
    if (!CalibrationDateTime(r, when)) return false;
    r.fValid = true;
    return true;
}

std::string ProposedProtocolFileName(const std::string& kind, int year, int month, int day)
{
    std::string name = "CalProt " + kind + " " + std::to_string(year) + FormatNumber(month, "00") + FormatNumber(day, "00");
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
    }
    return name;
}

}  // namespace kelvra
