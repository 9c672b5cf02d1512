/*
 * Checks a user program in three stages: the number and the required fields, the plain-number form
 * of the range and line fields, then whether the meter's calibration accepts the range.
 * ProgramRefusal runs them in that order and turns the first refusal into message text.
 * MeterRefusal gives only a message id and never touches the calibration.
 */
#include "programs/ProgramRules.h"

#include <limits>

#include "core/Convert.h"
#include "core/StringTable.h"
#include "programs/CCalibration.h"
#include "programs/UserProgram.h"

namespace kelvra {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ValidProgNum(const std::string& text)
{
    if (text.size() != 3) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    // The digit test above has already run, so this arithmetic only sees '0' to '9': "950" gives
    // 9*100 + 5*10 + 0 = 950.
    const int n = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
    return n >= 900 && n <= 999;
}

bool IsPlainNumber(const std::string& text)
{
    size_t i = 0;
    // At most one leading sign is taken. A sign alone, "+" or "-", leaves digits false and is
    // refused.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

int MeterRefusal(const UserProgram& program)
{
    if (!ValidProgNum(program[prog::NO])) return 1114;
    // Elements NO to UNIT (0 to 10) must hold text. USER, the pairs and the switches may be empty.
    for (size_t i = prog::NO; i <= prog::UNIT; ++i)
        if (program[i].empty()) return 1159;
    for (size_t i : {prog::MRB, prog::MRE, prog::E0, prog::SLOPE})
        if (!IsPlainNumber(program[i])) return 1159;
    // The separator test covers all 35 elements, pairs and switches included, not only the ones
    // checked above.
    if (program.HasSeparator()) return 1159;
    return 0;
}

bool RangeFitsMeter(const UserProgram& program, const CCalibration& calibration)
{
    auto value = [&](size_t i) {
        double v = 0;
        // A field that does not parse becomes NaN and is passed on to CheckMeasRange rather than
        // refused here.
        return TryParseNumber(program[i], v) ? ToSingle(v) : std::numeric_limits<float>::quiet_NaN();
    };
    return calibration.CheckMeasRange(value(prog::MRB), value(prog::MRE), value(prog::E0), value(prog::SLOPE));
}

std::string ProgramRefusal(const UserProgram& program, const CCalibration& calibration)
{
    if (const int id = MeterRefusal(program)) return ResText(id);
    // This runs only after MeterRefusal passed, so by now the four fields are plain numbers.
    if (!RangeFitsMeter(program, calibration)) return ResText(1212) + "\r\n" + ResText(1213);
    return "";
}

}  // namespace kelvra
