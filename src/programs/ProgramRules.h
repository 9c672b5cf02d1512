#pragma once
// What a user program must satisfy before it is stored in the meter or a file: the rules the
// editor, the program console and kelvra-cli apply alike.
#include <string>

namespace kelvra {

class CCalibration;
struct UserProgram;

// Exactly three digits from 900 to 999 ("9e2", "95", "1000", " 950" are refused). The range holds
// for every meter, also for one with reduced user methods.
bool ValidProgNum(const std::string& text);

// True when the whole text is one decimal number with a point ("1.5", "-2", ".5"; not "1,5",
// "1e2" or " 1"): the meter reads nothing else in a range or line field.
bool IsPlainNumber(const std::string& text);

// The message id that refuses `program` for the meter, or 0 when it may be sent: 1114 for the
// number, 1159 for an empty element 0 to 10, a range value that is not a plain number or a
// separator in any element.
int MeterRefusal(const UserProgram& program);

// Whether the measuring range MRB to MRE lies within what the meter can measure with the line
// E0/SLOPE (absorbance -0.2 to 2.0). The fields are read with "." whatever the locale.
bool RangeFitsMeter(const UserProgram& program, const CCalibration& calibration);

// Everything the editor checks before it stores a program, in its order: the message that
// refuses `program` (lines separated by "\r\n"), or "" when it may be stored.
std::string ProgramRefusal(const UserProgram& program, const CCalibration& calibration);

}  // namespace kelvra
