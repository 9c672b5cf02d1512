// The answer to the record request "U.581" as CImportMVal::GetMVals takes it from a scripted
// meter on simulated time: the input is what the meter sends, in one piece. Property: what is
// taken as the meter's records starts with the answer's lead-in, CR LF.
#include <string>

#include "FuzzTarget.h"
#include "link/FakeSerial.h"
#include "measure/CImportMVal.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string answer(fuzz::Text(data, size));
    test::FakeLink f;
    f.world.ports[1].meter = [&answer](const std::string& command) -> std::vector<test::Reply> {
        if (command == "U.581\r\n") return {{20, answer}};
        if (command == "U.400\r\n" || command == "U.999\r\n") return {{20, "\r\n!\r\n>"}};
        return {{20, "\r\n?\r\n>"}};
    };
    CImportMVal import(f.communication, f.link, f.reporter);
    std::string records;
    // With a listener, as the windows and the command line import: it counts the lines arriving.
    if (!import.GetMVals(records, [](size_t) {})) return 0;
    fuzz::Expect(records.compare(0, 2, "\r\n") == 0, "imported records start with the lead-in");
    RecordReader reader(records);
    std::vector<std::string_view> fields;
    while (reader.Next(14, fields)) {
    }
    return 0;
}
