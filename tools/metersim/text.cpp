/*
 * Converts text between UTF-8 and single Windows-1252 bytes, and renders line bytes readably.
 * Bytes below 0x80 and from 0xA0 up equal their code points, so only 0x80 to 0x9F go through the
 * table, in both directions. The UTF-8 writer and reader are private helpers shared by the three
 * public functions.
 */
#include "text.hpp"

#include <cstdint>
#include <cstdio>

namespace metersim {

namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr char32_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t codePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) return highControls[byte - 0x80];
    return byte;
}

// Reverse lookup is a linear search of the 32 table entries; a code point with no byte returns
// false, and the caller writes "?".
bool byteOf(char32_t cp, char& out)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<char>(cp);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (highControls[i] == cp) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// At most three bytes are needed: every caller passes a codePointOf result, which is always below
// 0x10000. Example: byte 0xB0 becomes 0xC2 0xB0.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `i`; false when the bytes there are not UTF-8.
bool decodeUtf8(const std::string& s, std::size_t& i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra;
    if (b0 < 0x80) {
        cp = b0;
        extra = 0;
    } else if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2) {
        cp = b0 & 0x1F;
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F;
        extra = 2;
    } else if ((b0 & 0xF8) == 0xF0 && b0 <= 0xF4) {
        cp = b0 & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // The sequence must fit in the string. Example: size 2, i 0, extra 2 gives 2 >= 2, so false.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong three- and four-byte forms and values above U+10FFFF are refused.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    i += extra + 1;
    return true;
}

}  // namespace

std::string utf8ToCp1252(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        // One bad sequence anywhere returns the whole input unchanged, never a partly converted
        // result.
        if (!decodeUtf8(text, i, cp)) return text;
        char b;
        out += byteOf(cp, b) ? b : '?';
    }
    return out;
}

std::string cp1252ToUtf8(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) appendUtf8(out, codePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string escapeForDisplay(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        } else if (b >= 0x80) {
            appendUtf8(out, codePointOf(b));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace metersim
