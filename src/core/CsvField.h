#pragma once
// A field of a CSV line as RFC 4180 writes it: quoted where it holds the separator, a quote or
// a line break, its quotes doubled. Every CSV the program writes goes through it.
//
// A spreadsheet runs a field that begins with "=", "+", "-", "@", a tab or a CR as a formula, so
// such a text (a sample ID "=1+2") gets an apostrophe before it and arrives as text. A number
// with its sign ("-1.5", "+3", with the point or the CSV's own decimal mark) stays a number.
#include <string>
#include <string_view>

namespace kelvra {

std::string CsvField(std::string_view text, char separator, char decimal = '.');

}  // namespace kelvra
