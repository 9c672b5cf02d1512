#pragma once
// The program's string table: German texts by 16-bit id (1000 to 1245, with gaps).
#include <string>
#include <vector>

namespace kelvra {

// Puts the text of `id` into `text`; false (text untouched) when the table has no such id.
bool LoadResString(int id, std::string& text);

// The text of `id`, or "" when the table has no such id.
std::string ResText(int id);

// Every id in the table, ascending.
std::vector<int> ResIds();

}  // namespace kelvra
