#include "measure/CImportMVal.h"

#include <exception>

#include "core/Reporter.h"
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

bool CImportMVal::GetMVals(std::string& strMVals, const std::function<void(size_t records)>& progress)
{
    try {
        strMVals.clear();
        MeterConversation talk(m_link, m_communication, 4);
        if (!talk.Open().Complete()) return false;
        talk.ChangeAnswerTime(600);
        RecordLineCounter counter;
        CSerialLink::Progress heard;
        if (progress) {
            heard = [&](std::string_view received) {
                if (received.empty()) counter.Reset();
                const size_t before = counter.Records();
                if (counter.Feed(received) != before) progress(counter.Records());
            };
        }
        MeterAnswer transfer = talk.Ask("U.581", heard);
        if (transfer.Complete()) {
            strMVals = std::move(transfer.text);
            return true;
        }
        // Failed or cancelled: tell the meter to stop sending.
        talk.Continue();
        talk.ChangeAnswerTime(4);
        talk.Ask("U.999");
        return false;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        strMVals.clear();
        return false;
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
