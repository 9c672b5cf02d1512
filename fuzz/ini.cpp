// The INI lookup (FindIniValue) on a file's text. The input holds the section name, the key and
// the file's text, cut at 0x1E; without cuts the whole input is the text and "Settings"/"Port"
// is looked up, as the program reads its port.
#include <string>

#include "FuzzTarget.h"
#include "settings/CIni.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view parts[3];
    const size_t given = fuzz::Parts(fuzz::Text(data, size), parts);
    std::string section = "Settings", key = "Port", text;
    if (given == 3) {
        section = parts[0];
        key = parts[1];
        text = parts[2];
    } else {
        text = parts[given - 1];
    }
    std::string value;
    if (FindIniValue(text, section, key, value))
        fuzz::Expect(value.size() <= text.size(), "a value comes from the file's text");
    return 0;
}
