#include "measure/CImportMVal.h"

#include <exception>

#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"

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
    // The progress of the transfer only, and never beyond this call.
    struct ProgressScope {
        CSerialLink& link;
        ~ProgressScope() { link.SetProgressCallback(nullptr); }
    };
    try {
        strMVals.clear();
        if (!m_link.COMInit(m_communication.COMPort(), m_communication.Baudrate(), 4)) return false;
        std::string answer;
        if (!m_link.COMSendAndReceive("U.400\r\n", answer)) {
            m_link.COMDeinit();
            return false;
        }
        m_link.COMChangeAnswerTime(600);
        ProgressScope scope{m_link};
        RecordLineCounter counter;
        if (progress) {
            m_link.SetProgressCallback([&](std::string_view received) {
                if (received.empty()) counter.Reset();
                const size_t before = counter.Records();
                if (counter.Feed(received) != before) progress(counter.Records());
            });
        }
        const bool transferred = m_link.COMSendAndReceive("U.581\r\n", strMVals);
        m_link.SetProgressCallback(nullptr);
        if (transferred) {
            m_link.COMDeinit();
            return true;
        }
        // Failed or cancelled: tell the meter to stop sending.
        m_link.COMContinue();
        m_link.COMChangeAnswerTime(4);
        m_link.COMSendAndReceive("U.999\r\n", answer);
        m_link.COMDeinit();
        strMVals.clear();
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
