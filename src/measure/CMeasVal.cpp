/*
 * Turns a data set into the text of a measurement data file and back. FileText writes the header
 * values, an empty line, the column line and the record lines without the meter's lead-in and
 * terminator; ParseFileText adds both again, so the text it gives reads like a fresh transfer for
 * RecordReader. SaveFile and OpenFile move that text through CCSVFile and report any exception in
 * an error box.
 */
#include "measure/CMeasVal.h"

#include <exception>
#include <string_view>
#include <vector>

#include "core/FileIO.h"
#include "core/Reporter.h"
#include "core/CCSVFile.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"

namespace kelvra {

namespace {


// A parse step that cannot go on: reported in an error box, like any error while parsing.
struct ParseError : std::exception {
    explicit ParseError(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

// Each part must fit an int16_t; a part that does not parse throws, naming the part by what and
// quoting its text.
long long WholePart(std::string_view text, const char* what)
{
    int16_t value = 0;
    if (!TryParseInt16(text, value))
        throw ParseError(ResFormat(txt::kInvalidFileField, {what, std::string(text)}));
    return value;
}

}  // namespace

std::string FileDateText(const DateTime& dt)
{
    // Month first: ParseFileText reads the date parts as month, day, year.
    return std::to_string(dt.month) + "/" + std::to_string(dt.day) + "/" + std::to_string(dt.year);
}

std::string FileTimeText(const DateTime& dt)
{
    return std::to_string(dt.hour) + ":" + std::to_string(dt.minute) + ":" + std::to_string(dt.second);
}

std::string HeaderFieldText(const std::string& value)
{
    std::string text = value;
    for (char& c : text) {
        // ParseFileText splits the values line at ';' and the file at CR LF, so either inside a
        // value would shift or cut the fields: "A;B" is written as "A.B".
        if (c == ';') c = '.';
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

std::string CMeasVal::FileText(const MeasurementDataSet& data) const
{
    const std::string& mvals = data.strMVals;
    std::string text;
    text.reserve(mvals.size() + 256);
    text += meas::kHeaderLine;
    text += "\r\n";
    text += HeaderFieldText(data.strMeter) + ";" + HeaderFieldText(data.strSerNo) + ";" + HeaderFieldText(data.strUser) +
            ";" + FileDateText(data.curDate) + ";" + FileTimeText(data.curDate) + "\r\n";
    text += "\r\n";
    text += catalogue::FileColumnLine(ColumnsOf(data, m_device));
    text += "\r\n";
    // The lead-in (2 characters) and the terminator (6) are not stored.
    if (mvals.size() >= 8) text.append(mvals, 2, mvals.size() - 8);
    return text;
}

bool CMeasVal::SaveFile(const MeasurementDataSet& data, const std::string& strFileName)
{
    try {
        CCSVFile file(m_reporter);
        return file.WriteFile(strFileName, FileText(data));
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool CMeasVal::ParseFileText(const std::string& text, MeasurementDataSet& data) const
{
    // Reset first, so a failed parse leaves an empty data set.
    data = MeasurementDataSet{};
    std::string& strMVals = data.strMVals;
    DateTime& curDate = data.curDate;
    try {
        const std::vector<std::string_view> parts = SplitLimited(text, "\r\n", 5);
        // A wrong first line or column line returns false without a message, since the file is
        // then not a data file; faults found later throw and are reported.
        if (parts[0] != meas::kHeaderLine) return false;
        if (parts.size() < 4) throw ParseError(ResText(txt::kFileEndsBeforeColumns));
        if (!catalogue::IsFileColumnLine(parts[3])) return false;

        const std::vector<std::string_view> fields = SplitLimited(parts[1], ";", 5);
        if (fields.size() < 5) throw ParseError(ResText(txt::kFileHeaderIncomplete));
        data.strMeter = std::string(fields[0]);
        data.strSerNo = std::string(fields[1]);
        data.strUser = std::string(fields[2]);
        const std::vector<std::string_view> date = SplitLimited(fields[3], "/", 3);
        const std::vector<std::string_view> time = SplitLimited(fields[4], ":", 3);
        if (date.size() < 3) throw ParseError(ResFormat(txt::kInvalidFileDate, {std::string(fields[3])}));
        if (time.size() < 3) throw ParseError(ResFormat(txt::kInvalidFileTime, {std::string(fields[4])}));
        DateTime dt;
        // Parts beyond their range roll over into the next unit, as a calendar does.
        if (!ComposeDateTime(WholePart(date[2], "Jahr"), WholePart(date[0], "Monat"), WholePart(date[1], "Tag"),
                             WholePart(time[0], "Stunde"), WholePart(time[1], "Minute"), WholePart(time[2], "Sekunde"),
                             dt))
            throw ParseError(ResFormat(txt::kInvalidFileDate, {std::string(fields[3])}));
        curDate = dt;
        if (parts.size() < 5) throw ParseError(ResText(txt::kFileEndsAfterColumns));
        strMVals.reserve(parts[4].size() + 10);
        // Rebuilds the lead-in and the terminator that FileText dropped.
        strMVals = "\r\n";
        strMVals += parts[4];
        strMVals += "\r\n!\r\n>";
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

int16_t CMeasVal::OpenFile(MeasurementDataSet& data, const std::string& strFileName)
{
    try {
        // Existence is checked apart from reading so a missing file (-2) is told from one that
        // cannot be read (-3).
        if (!FileExists(strFileName)) return -2;
        std::string text;
        CCSVFile file(m_reporter);
        if (!file.ReadFile(text, strFileName)) return -3;
        // -4 covers both a file that is not a data file and one whose parse error was already
        // reported.
        return ParseFileText(text, data) ? 0 : -4;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return -1;
    }
}

}  // namespace kelvra
