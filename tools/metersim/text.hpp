// Conversion between the UTF-8 of terminals and files and the Windows-1252 bytes on the line.
#pragma once

#include <string>

namespace metersim {

// Text that is not valid UTF-8 is taken to be 8-bit already and returned unchanged, so
// "--name $'\xb0'" and "--name °" both put the single byte 0xB0 on the line. Characters
// that Windows-1252 lacks become "?".
std::string utf8ToCp1252(const std::string& text);

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined map to the
// C1 control of the same value, so every byte survives the trip back.
std::string cp1252ToUtf8(const std::string& bytes);

// Shows control characters as \r, \n or \xHH, for logs a person reads.
std::string escapeForDisplay(const std::string& bytes);

}  // namespace metersim
