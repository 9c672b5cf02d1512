/*
 * Fetches the meter's stored records and takes the measurement text apart. GetMVals runs one
 * conversation, feeding each arriving piece through a RecordLineCounter for progress, and returns
 * the text with its lead-in CR LF and terminator. RecordReader and ExtractNextRecSet then walk
 * that text one CR LF-delimited line at a time, each treating the CR LF in front of a line as
 * already consumed.
 */
#include "measure/CImportMVal.h"

#include <exception>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "link/MeterConversation.h"

namespace kelvra {

// The length of the current line carries over between calls, so a line split across two pieces is
// counted once, at its LF. Example: "\r\n12;3\r\n!\r\n>" counts 1, because the lead-in line (0)
// and "!" (1) are too short and ">" has no LF yet.
size_t RecordLineCounter::Feed(std::string_view received)
{
    for (char c : received) {
        if (c == '\n') {
            if (m_lineLength >= 2) ++m_records;
            m_lineLength = 0;
        } else if (c != '\r') {
            ++m_lineLength;
        }
    }
    return m_records;
}

MeterResult CImportMVal::GetMVals(std::string& strMVals, const std::function<void(size_t records)>& progress)
{
    if (!progress) return GetMVals(strMVals, std::function<void(const TransferProgress&)>());
    // shown keeps the last count heard, even when it was 0, so a count is reported again after a
    // reset: 3, 0, 3 calls progress(3) twice.
    size_t shown = 0;
    return GetMVals(strMVals, [&](const TransferProgress& p) {
        // A repetition starts again from nothing; the count is shown again once records come.
        if (p.records != shown && p.records != 0) progress(p.records);
        shown = p.records;
    });
}

MeterResult CImportMVal::GetMVals(std::string& strMVals, const std::function<void(const TransferProgress&)>& progress)
{
    MeterReasons reasons(m_link);
    try {
        // Cleared first so every early return leaves the text empty.
        strMVals.clear();
        MeterConversation talk(m_link, m_communication, 4);
        const MeterAnswer greeting = talk.Open();
        if (!greeting.Complete()) return reasons.Result(false, greeting.outcome);
        talk.ChangeAnswerTime(600);
        RecordLineCounter counter;
        TransferProgress so_far;
        CSerialLink::Progress heard;
        if (progress) {
            heard = [&](std::string_view received) {
                // An empty piece starts the count over, as a repetition of the transfer begins
                // again from nothing.
                if (received.empty()) {
                    counter.Reset();
                    so_far = {};
                }
                so_far.records = counter.Feed(received);
                so_far.bytes += received.size();
                progress(so_far);
            };
        }
        MeterAnswer transfer = talk.Ask("U.581", heard, AnswerSpan::Transfer);
        // A meter that refuses to send its records has not said that it holds none.
        if (transfer.outcome == AskOutcome::Refused) {
            reasons.Add(ResText(txt::kTransferRefused));
            return reasons.Result(false, transfer.outcome);
        }
        if (transfer.Complete()) {
            // Every answer starts with CR LF. Bytes in front of it are noise that cannot be told
            // apart from the records, and the first record would be a torn one.
            if (transfer.text.compare(0, 2, "\r\n") != 0) {
                reasons.Add(ResText(txt::kAnswerWithoutLeadIn));
                return reasons.Result(false, transfer.outcome);
            }
            strMVals = std::move(transfer.text);
            return reasons.Result(true, transfer.outcome);
        }
        // Failed, stopped in the middle or cancelled: tell the meter to stop sending.
        talk.Continue();
        talk.ChangeAnswerTime(4);
        talk.Ask("U.999");
        return reasons.Result(false, transfer.outcome);
    } catch (const std::exception& e) {
        strMVals.clear();
        reasons.Add(e.what());
        return reasons.Result(false);
    }
}

// Once no ';' is left, the rest becomes the field and the line an empty view, so every later field
// is empty: "1;2" with count 4 gives "1", "2", "", "".
void SplitRecord(std::string_view line, size_t count, std::vector<std::string_view>& fields)
{
    fields.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) {
            fields[i] = line;
            line = line.substr(line.size());
        } else {
            fields[i] = line.substr(0, semicolon);
            line.remove_prefix(semicolon + 1);
        }
    }
}

bool CImportMVal::ExtractNextRecSet(std::vector<std::string>& strMValRecSet, std::string& strMVals,
                                    int16_t intNum) const
{
    try {
        // Only the first intNum entries are overwritten; later ones keep their earlier text. The
        // CR LF in front of the record must already be dropped.
        if (intNum < 0 || strMValRecSet.size() < static_cast<size_t>(intNum)) return false;
        const size_t crlf = strMVals.find("\r\n");
        // A line end at position 0 or 1 means an empty line or the terminator's "!", where the
        // records end.
        if (crlf == std::string::npos || crlf < 2) return false;
        std::vector<std::string_view> fields;
        SplitRecord(std::string_view(strMVals).substr(0, crlf), static_cast<size_t>(intNum), fields);
        for (size_t i = 0; i < fields.size(); ++i) strMValRecSet[i] = std::string(fields[i]);
        strMVals.erase(0, crlf);
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool IsIncompleteRecord(std::string_view line, size_t count)
{
    auto blank = [](std::string_view field) { return field.find_first_not_of(' ') == std::string_view::npos; };
    // The number is the first field and the date the second; a line without ';' has an empty date
    // and is always incomplete.
    std::string_view number = line, date;
    size_t fields = 1;
    if (const size_t first = line.find(';'); first != std::string_view::npos) {
        number = line.substr(0, first);
        date = line.substr(first + 1);
        date = date.substr(0, date.find(';'));
        // Counts fields by their ';', stopping once count is reached: "7;3/1;5" has 3 fields, so
        // it is incomplete for count 4.
        for (size_t at = first; at != std::string_view::npos && fields < count; at = line.find(';', at + 1)) ++fields;
    }
    return fields < count || blank(number) || blank(date);
}

std::vector<size_t> IncompleteRecords(std::string_view text, size_t count)
{
    std::vector<size_t> incomplete;
    RecordReader reader(text);
    std::string_view line;
    for (size_t position = 1; reader.NextLine(line); ++position)
        if (IsIncompleteRecord(line, count)) incomplete.push_back(position);
    return incomplete;
}

std::string IncompleteRecordsNotice(std::string_view text, size_t count)
{
    const std::vector<size_t> incomplete = IncompleteRecords(text, count);
    if (incomplete.empty()) return "";
    // A file of thousands of torn lines is named by its first few.
    constexpr size_t kNamed = 10;
    std::string lines;
    for (size_t i = 0; i < incomplete.size() && i < kNamed; ++i)
        lines += (i ? ", " : "") + ResFormat(txt::kLineNumber, {std::to_string(incomplete[i] + kDataFileFirstRecordLine - 1)});
    if (incomplete.size() > kNamed) lines += " " + ResFormat(txt::kAndMore, {std::to_string(incomplete.size() - kNamed)});
    return ResFormat(txt::kIncompleteRecords, {lines});
}

bool RecordReader::NextLine(std::string_view& line)
{
    // Drops the CR LF in front of each line: the lead-in for the first line, the previous line's
    // end otherwise; min keeps a shorter rest from being overrun.
    m_rest.remove_prefix(std::min<size_t>(2, m_rest.size()));
    const size_t crlf = m_rest.find("\r\n");
    // A line of under 2 characters ends the reading, so records after an empty line are neither
    // read nor checked.
    if (crlf == std::string_view::npos || crlf < 2) return false;
    line = m_rest.substr(0, crlf);
    m_rest.remove_prefix(crlf);
    return true;
}

bool RecordReader::Next(size_t count, std::vector<std::string_view>& fields)
{
    std::string_view line;
    if (!NextLine(line)) return false;
    SplitRecord(line, count, fields);
    return true;
}

}  // namespace kelvra
