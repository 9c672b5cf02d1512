// The program file (ParseProgramFile). Property: a program that reads and holds no separator
// saves a text that reads back to the same program.
#include "FuzzTarget.h"
#include "programs/UserProgram.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::FileText(data, size);
    StartsLikeProgramFile(text);
    UserProgram program;
    if (!ParseProgramFile(text, program) || program.HasSeparator()) return 0;
    UserProgram again;
    fuzz::Expect(ParseProgramFile(ProgramFileText(program), again), "a saved program reads again");
    fuzz::Expect(again.strProgram == program.strProgram, "a saved program reads back unchanged");
    return 0;
}
