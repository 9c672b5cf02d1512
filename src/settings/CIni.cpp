/*
 * Looks up a key in INI text the way the Windows INI reader does, and wraps that lookup with file
 * reading, code-page conversion and truncation. GetIniString reads the file's bytes and converts
 * section and key from UTF-8 to Windows-1252 so they compare with those bytes. It then runs
 * FindIniValue, falls back to the default when nothing is found, cuts the result to nSize - 1
 * bytes and converts it back to UTF-8. Any exception is reported and yields "".
 */
#include "settings/CIni.h"

#include <exception>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Reporter.h"

namespace kelvra {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks go at both ends, a carriage return only at the end, so CRLF files read like LF files.
std::string Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// Case-insensitive for ASCII and for the letters of Windows-1252 (À..Þ against à..þ).
char FoldCase(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
    // In Windows-1252, 0xC0..0xDE holds capitals 32 below their small letters, except 0xD7, which
    // is no letter; 0xC4 becomes 0xE4.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
    return c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

}  // namespace

bool FindIniValue(const std::string& iniText, const std::string& section, const std::string& key,
                  std::string& value)
{
    std::string_view text(iniText);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark left by an editor
    bool inSection = false;
    size_t pos = 0;
    // The <= lets a last line without a line end be read; pos then passes the size and the loop
    // stops.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string::npos) continue;
            // Each header decides anew, so a later header with another name ends the match; an
            // unclosed bracket leaves the state unchanged.
            inSection = EqualsNoCase(Trim(std::string_view(line).substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (!EqualsNoCase(Trim(std::string_view(line).substr(0, eq)), key)) continue;
        std::string v = Trim(std::string_view(line).substr(eq + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        value = v;
        // The first matching key in the section wins; later duplicates are never reached.
        return true;
    }
    return false;
}

std::string CIni::GetIniString(const std::string& Sektion, const std::string& Titel, const std::string& Vorgabe,
                               const std::string& INIFile, int16_t nSize) const
{
    try {
        // A size of zero or less leaves no room even for the terminator, so nothing is returned.
        if (nSize <= 0) return "";
        std::string bytes;
        std::string error;
        std::string value;
        // A missing or unreadable file is no error: every key then yields its default.
        const bool found = ReadFileBytes(INIFile, bytes, error) &&
                           FindIniValue(bytes, Utf8ToCp1252(Sektion), Utf8ToCp1252(Titel), value);
        if (!found) {
            // The Windows reader drops trailing blanks of the default, not leading ones.
            value = Utf8ToCp1252(Vorgabe);
            while (!value.empty() && IsBlank(value.back())) value.pop_back();
        }
        // Windows-1252 has one byte per character, so with nSize 256 at most 255 characters
        // remain.
        if (value.size() > static_cast<size_t>(nSize - 1)) value.resize(static_cast<size_t>(nSize - 1));
        return Cp1252ToUtf8(value);
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return "";
    }
}

}  // namespace kelvra
