/*
 * Tests GetIniString on a Settings.ini written to a temporary directory. It checks how sections
 * and keys are matched, how blanks and quotes are handled, Windows-1252 input and defaults, and
 * how the result is cut to the buffer size. The recording reporter shows that none of these cases
 * raises an error box.
 */
#include "settings/CIni.h"

#include <gtest/gtest.h>

#include "core/Reporter.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// The sample mixes CRLF with one bare-LF line, and includes a comment line, padded names, quoted
// values and Windows-1252 bytes. A second section repeats a key with another value, so a lookup
// must stay within its section.
const std::string kIni =
    "; installation settings\r\n"
    "[General]\r\n"
    "OnlyNebo650=True\r\n"
    "  manufacturer =  3  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Unmatched=\"open\r\n"
    "Empty=\r\n"
    "Equals=a=b\r\n"
    "Umlaut=Gr\xF6\xDF" "e\r\n"
    "[ about ]\r\n"
    "AppName=Kelvra Lab\n"
    "[Other]\r\n"
    "OnlyNebo650=False\r\n";

TEST(CIni, ReadsValuesTheWayTheWindowsReaderDoes)
{
    test::TempDir dir;
    const std::string file = dir.Write("Settings.ini", kIni);
    RecordingReporter reporter;
    const CIni ini(reporter);
    const struct { const char* section; const char* key; const char* def; const char* want; } cases[] = {
        {"General", "OnlyNebo650", "False", "True"},
        {"GENERAL", "onlynebo650", "False", "True"},   // names without regard to case
        {"General", "Manufacturer", "0", "3"},         // blanks around name and value dropped
        {"General", "Quoted", "", "  spaced  "},       // matching quotes removed, inside kept
        {"General", "Single", "", "x"},
        {"General", "Unmatched", "", "\"open"},
        {"General", "Empty", "dflt", ""},              // present but empty is not missing
        {"General", "Equals", "", "a=b"},
        {"General", "Umlaut", "", "Größe"},            // Windows-1252 file, UTF-8 inside
        {"About", "AppName", "Kelvra", "Kelvra Lab"},  // blanks inside the brackets, LF line ends
        {"Other", "OnlyNebo650", "", "False"},
        {"General", "Missing", "dflt", "dflt"},
        {"Nowhere", "OnlyNebo650", "False", "False"},
        {"Nowhere", "Key", "  padded  ", "  padded"},    // trailing blanks of a default dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.GetIniString(c.section, c.key, c.def, file, 256), c.want) << c.section << "/" << c.key;
    // A file that does not exist gives the default without an error box.
    EXPECT_EQ(ini.GetIniString("General", "x", "d", dir.File("absent.ini"), 256), "d") << "missing file";
    EXPECT_TRUE(reporter.boxes.empty()) << "nothing of this is an error";
}

TEST(CIni, CutsTheValueToTheBufferLessOne)
{
    test::TempDir dir;
    const std::string longValue(300, 'v');
    const std::string file = dir.Write("Settings.ini", "[About]\r\nDisclaimer=" + longValue + "\r\n");
    RecordingReporter reporter;
    const CIni ini(reporter);
    // The buffer size counts a terminator, so the result has at most size−1 characters: 256 gives
    // 255, 4 gives "vvv", and 1 gives an empty string. A default is cut the same way.
    EXPECT_EQ(ini.GetIniString("About", "Disclaimer", "", file, 256), std::string(255, 'v'));
    EXPECT_EQ(ini.GetIniString("About", "Disclaimer", "", file, 4), "vvv");
    EXPECT_EQ(ini.GetIniString("About", "Missing", "default", file, 4), "def") << "the default is cut too";
    EXPECT_EQ(ini.GetIniString("About", "Disclaimer", "", file, 1), "");
    // 255 characters, not bytes: every ä is one character in the file.
    const std::string umlauts(300, '\xE4');
    const std::string file2 = dir.Write("u.ini", "[A]\r\nK=" + umlauts + "\r\n");
    const std::string got = ini.GetIniString("A", "K", "", file2, 256);
    // Each ä is one byte in the file and two in UTF-8, so 255 characters come back as 510 bytes.
    EXPECT_EQ(got.size(), 255u * 2) << "255 two-byte characters in UTF-8";
}

}  // namespace
}  // namespace kelvra
