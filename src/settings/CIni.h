#pragma once
// Reads values from INI files the way the Windows INI reader does, on every platform: section
// and key names compared without regard to case, blanks around a value dropped, a value in
// matching quotes unquoted, the default when the file, section or key is missing, and the value
// cut to nSize - 1 characters. The file is read afresh at every call.
#include <cstdint>
#include <string>

namespace kelvra {

class Reporter;

class CIni {
public:
    explicit CIni(Reporter& reporter) : m_reporter(reporter) {}

    std::string GetIniString(const std::string& Sektion, const std::string& Titel, const std::string& Vorgabe,
                             const std::string& INIFile, int16_t nSize) const;

private:
    Reporter& m_reporter;
};

// The INI lookup itself on the file's text (Windows-1252 bytes); true when the key was found.
bool FindIniValue(const std::string& iniText, const std::string& section, const std::string& key,
                  std::string& value);

}  // namespace kelvra
