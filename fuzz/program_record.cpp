// One program as the meter sends it, the answer to "U.513" (CUsrDefProg::ParseProgramRecord);
// byte 0 frames the answer (FuzzTarget.h). Property: a record that parses has a number of at
// most three characters and its switch "0" or "1".
#include "FuzzTarget.h"
#include "programs/CUsrDefProg.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeterProgram entry;
    if (!CUsrDefProg::ParseProgramRecord(fuzz::MeterAnswerText(data, size), entry)) return 0;
    fuzz::Expect(Utf8Length(entry.No()) <= 3, "the program number has at most three characters");
    fuzz::Expect(entry.fields[13] == "0" || entry.fields[13] == "1", "the last switch is 0 or 1");
    // What the console makes of it: the store command of the same values.
    UserProgram program;
    for (size_t i = 0; i < prog::kMeterElements.size(); ++i) program[prog::kMeterElements[i]] = entry.fields[i];
    CUsrDefProg::StoreCommand("U.502#14,", program);
    return 0;
}
