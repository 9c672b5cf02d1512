#include "measure/CImportMVal.h"

#include <exception>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "link/MeterConversation.h"

namespace kelvra {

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
        if (intNum < 0 || strMValRecSet.size() < static_cast<size_t>(intNum)) return false;
        const size_t crlf = strMVals.find("\r\n");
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

bool RecordReader::NextLine(std::string_view& line)
{
    m_rest.remove_prefix(std::min<size_t>(2, m_rest.size()));
    const size_t crlf = m_rest.find("\r\n");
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
