#pragma once
// The edge between the program's UTF-8 text and the Windows-1252 bytes of files and the serial
// line. Bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same number, so every byte value survives a decode and encode.
#include <string>
#include <string_view>

namespace kelvra {

// Windows-1252 bytes to UTF-8 text.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 text to Windows-1252 bytes. A character the code page cannot represent, and a byte
// that is not valid UTF-8, becomes "?".
std::string Utf8ToCp1252(std::string_view text);

// True when every character of `text` has a Windows-1252 byte.
bool IsCp1252Representable(std::string_view text);

// Number of characters (code points) in UTF-8 text; invalid bytes count one each.
size_t Utf8Length(std::string_view text);

// The first `count` characters of UTF-8 text.
std::string Utf8Left(std::string_view text, size_t count);

}  // namespace kelvra
