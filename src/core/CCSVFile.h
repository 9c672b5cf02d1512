#pragma once
// A whole text file written or read in one piece, as Windows-1252 bytes on disk and UTF-8 in
// the program. Used for measurement, program and protocol files.
#include <string>

namespace kelvra {

class Reporter;

class CCSVFile {
public:
    explicit CCSVFile(Reporter& reporter) : m_reporter(reporter) {}
    // Replaces the file with `strStream` exactly; the old file stays intact when writing fails.
    bool WriteFile(const std::string& strFileName, const std::string& strStream);
    // The whole content of an existing file; an empty file counts as a failure.
    bool ReadFile(std::string& strStream, const std::string& strFileName);

private:
    Reporter& m_reporter;
};

}  // namespace kelvra
