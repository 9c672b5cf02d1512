/*
 * Converts between Windows-1252 and UTF-8 and counts or cuts UTF-8 by code point. kHigh gives the
 * code points for bytes 0x80 to 0x9F; every other byte maps to the code point of the same number.
 * Reading UTF-8 never fails outright: an invalid byte is skipped as one unit and becomes '?' or a
 * single counted character.
 */
#include "core/CodePage.h"

#include <array>

namespace kelvra {

namespace {

// Unicode code points of the bytes 0x80 to 0x9F; the undefined ones keep their own number.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one to four bytes depending on size. For example, 0xE4 gives 0xC3 (0xC0 | 0xE4>>6) and
// 0xA4 (0x80 | 0xE4&0x3F).
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads one code point at `i` and advances `i`; returns false (and skips one byte) when the
// bytes there are not valid UTF-8.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return false;
    }
    // A sequence cut off by the end of the text is treated as invalid, and only its first byte is
    // skipped.
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    // Every following byte must have the form 10xxxxxx. Each one adds six bits to the code point.
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return true;
}

// The Windows-1252 byte of a code point, or -1.
int ByteOf(char32_t cp)
{
    // ASCII and 0xA0 to 0xFF are their own bytes. Only the 32 table entries reach 0x80 to 0x9F,
    // found by a linear search.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == cp) return static_cast<int>(0x80 + k);
    return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Reserves an extra eighth for bytes that grow to two or three in UTF-8.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            AppendUtf8(out, kHigh[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {  // the common case, kept cheap for large files
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        // An invalid byte and an unrepresentable code point both become one '?'. A code point
        // above 0xFF that is not in the table, such as 0x4E2D, is one example.
        const int byte = NextCodePoint(text, i, cp) ? ByteOf(cp) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

// Stops at the first invalid or unrepresentable code point. Empty text is true.
bool IsCp1252Representable(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(text, i, cp) || ByteOf(cp) < 0) return false;
    }
    return true;
}

size_t Utf8Length(std::string_view text)
{
    size_t n = 0;
    size_t i = 0;
    char32_t cp = 0;
    while (i < text.size()) {
        // An invalid byte counts as one character.
        NextCodePoint(text, i, cp);
        ++n;
    }
    return n;
}

std::string Utf8Left(std::string_view text, size_t count)
{
    size_t i = 0;
    char32_t cp = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n) NextCodePoint(text, i, cp);
    // Cuts only at code point boundaries. A count of 0 gives "", and a count past the end gives
    // the whole text.
    return std::string(text.substr(0, i));
}

}  // namespace kelvra
