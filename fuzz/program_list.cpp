// The meter's program list, the answer to "U.512" (CUsrDefProg::ParseProgramList); byte 0 frames
// the answer (FuzzTarget.h). Property: every number of a list that parses is a user program
// number (three digits, 900 to 999), since each one becomes a "U.513#1,<number>" command.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "programs/CUsrDefProg.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> numbers;
    const ListParse parsed = CUsrDefProg::ParseProgramList(fuzz::MeterAnswerText(data, size), numbers);
    if (parsed != ListParse::Ok) return 0;
    fuzz::Expect(numbers.size() <= static_cast<size_t>(CUsrDefProg::kCacheSize), "a list fits the cache");
    for (const std::string& n : numbers) {
        const bool digits = n.size() == 3 && n[0] == '9' && n[1] >= '0' && n[1] <= '9' && n[2] >= '0' && n[2] <= '9';
        fuzz::Expect(digits, "a listed program number is 900 to 999");
    }
    return 0;
}
