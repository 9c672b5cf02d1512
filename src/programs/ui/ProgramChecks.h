#pragma once
// The checks a program passes before it goes to the meter, shared by the console and the editor.
#include <string>

namespace kelvra {

struct UserProgram;

// Exactly three digits from 900 to 999 ("9e2", "95", "1000" are refused).
bool ValidProgNum(const std::string& text);
// True when the whole text is one decimal number with a point ("1.5", "-2", ".5"; not "1,5").
bool IsPlainNumber(const std::string& text);
// The message id that refuses `program` for the meter, or 0 when it may be sent: 1114 for the
// number, 1159 for an empty element 0 to 10, a range value that is not a number or a separator.
int MeterRefusal(const UserProgram& program);

}  // namespace kelvra
