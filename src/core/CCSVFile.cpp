/*
 * Reads and writes whole files, keeping UTF-8 in memory and Windows-1252 on disk. Both methods
 * report a failure through the reporter and return false, including an exception thrown along the
 * way.
 */
#include "core/CCSVFile.h"

#include <exception>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

bool CCSVFile::WriteFile(const std::string& strFileName, const std::string& strStream)
{
    try {
        std::string error;
        // Characters with no Windows-1252 byte are written as '?', so writing does not fail
        // because of them.
        if (!WriteFileReplacing(strFileName, Utf8ToCp1252(strStream), error)) {
            m_reporter.Error(error);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool CCSVFile::ReadFile(std::string& strStream, const std::string& strFileName)
{
    try {
        std::string bytes;
        std::string error;
        if (!ReadFileBytes(strFileName, bytes, error)) {
            m_reporter.Error(error);
            return false;
        }
        // An empty file is reported with its name and treated as a failure, so callers never get
        // an empty stream with true.
        if (bytes.empty()) {
            m_reporter.Error(ResFormat(txt::kFileEmpty, {strFileName}));
            return false;
        }
        strStream = Cp1252ToUtf8(bytes);
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

}  // namespace kelvra
