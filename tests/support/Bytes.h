#pragma once
// Byte strings for comparing files byte for byte.
#include <cstring>
#include <initializer_list>
#include <string>

namespace kelvra::test {

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// The 8 bytes of an IEEE 754 double as a little-endian machine stores it.
inline std::string DoubleBytes(double v)
{
    char b[8];
    std::memcpy(b, &v, 8);
    return std::string(b, 8);
}

}  // namespace kelvra::test
