#pragma once
// A field of a CSV line as RFC 4180 writes it: quoted where it holds the separator, a quote or
// a line break, its quotes doubled. Every CSV the program writes goes through it.
#include <string>
#include <string_view>

namespace kelvra {

std::string CsvField(std::string_view text, char separator);

}  // namespace kelvra
