/*
 * Checks a program for the meter: the number's form and range, text in the first eleven elements,
 * the four range fields as plain numbers, and no separator in any element. MeterRefusal returns
 * the first failing message id, or 0.
 */
#include "programs/ui/ProgramChecks.h"

#include <QComboBox>

#include <cctype>

#include "programs/UserProgram.h"

namespace kelvra {

bool ValidProgNum(const std::string& text)
{
    if (text.size() != 3) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // stoi sees exactly three digits here, so it cannot throw or overflow.
    const int n = std::stoi(text);
    return n >= 900 && n <= 999;
}

bool IsPlainNumber(const std::string& text)
{
    size_t i = 0;
    // One leading sign is allowed; a sign with no digits after it is refused.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // The cast to unsigned char keeps isdigit defined for chars with negative values.
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

int MeterRefusal(const UserProgram& program)
{
    if (!ValidProgNum(program[prog::NO])) return 1114;
    for (size_t i = prog::NO; i <= prog::UNIT; ++i)
        if (program[i].empty()) return 1159;
    for (size_t i : {prog::MRB, prog::MRE, prog::E0, prog::SLOPE})
        if (!IsPlainNumber(program[i])) return 1159;
    // The separator test covers all 35 elements.
    if (program.HasSeparator()) return 1159;
    return 0;
}

}  // namespace kelvra
