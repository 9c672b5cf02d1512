// Program files in real temporary folders: the exact bytes written, reading back, every refusal,
// the listing and deleting into the trash.
#include "programs/ProgramFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Reporter.h"
#include "programs/ProgramMeter.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using Lines = std::vector<std::string>;

// The full header names fifteen columns; kShort below names the same first twelve, without the
// three flag columns BLANKREQ, CALPSB and CALREQ.
const std::string kHeader = "NO;MODEL;CUV;LAMBDA;MRB;MRE;E0;SLOPE;RES;FORM;UNIT;USER;BLANKREQ;CALPSB;CALREQ";
const std::string kShort = "NO;MODEL;CUV;LAMBDA;MRB;MRE;E0;SLOPE;RES;FORM;UNIT;USER";
// Eight pair lines of ";" each. The example fills two pairs, so two plus eight makes the ten pair
// lines a file holds, and the file ends with no line end after the last ";".
const std::string kEmptyPairs = "\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;";
// The example of program 901 with the user "lab" and two pairs, byte for byte.
const std::string kExample = kHeader + "\r\n901;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;lab;0;1;0\r\nPAIRS_OF_VARIATES"
                             "\r\n0;0.002\r\n0.5;0.101" + kEmptyPairs;

// The sample program from ProgramMeter.h, so the file tests and the meter tests start from the
// same values.
UserProgram Example() { return test::SampleProgram(); }

// Every test gets a fresh temporary folder, a reporter that records each box instead of showing
// it, and a trash that records the paths moved into it.
class ProgramFilesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    RecordingReporter reporter;
    test::TrashList trash;
    // Declared after dir, reporter and trash, so those three exist before ProgramFiles is built on
    // them.
    ProgramFiles files{dir.Path(), reporter, trash};

    // Runs the listing and turns its two parallel vectors into "file=number" strings in listing
    // order; the count goes to `count` when one is given.
    Lines Listed(int16_t* count = nullptr)
    {
        // A hundred slots each: ListPC refuses a numbers list of 99 (see the listing test), so
        // these sizes are the smallest it takes.
        Lines numbers(100), names(100);
        // Starts at -1 so the test can tell whether ListPC set the count at all.
        int16_t n = -1;
        EXPECT_TRUE(files.ListPC(numbers, names, n));
        if (count) *count = n;
        Lines out;
        // Only the first n slots are filled; the rest of the hundred stay empty.
        for (int16_t i = 0; i < n; ++i) out.push_back(names[i] + "=" + numbers[i]);
        return out;
    }
};

// The save dialogs propose "PROG " and the number in the working directory where it exists; the
// file saved under any name ends in ".csv", the only ending the listing takes.
TEST_F(ProgramFilesTest, TheProposedNameAndItsExtension)
{
    const std::string folder = dir.Path();
    EXPECT_EQ(ProgramFiles::ProposedPath(folder, "905"), (std::filesystem::path(folder) / "PROG 905").string());
    EXPECT_EQ(ProgramFiles::ProposedPath(dir.File("missing"), "905"), "PROG 905") << "no such folder: the name alone";
    EXPECT_EQ(ProgramFiles::ProposedPath("", "905"), "PROG 905");
    const struct { const char* given; const char* saved; } cases[] = {
        {"PROG 905", "PROG 905.csv"}, {"PROG 905.csv", "PROG 905.csv"}, {"a.CSV", "a.CSV"},
        {"a.Csv", "a.Csv"}, {"a.txt", "a.txt.csv"}, {"csv", "csv.csv"}, {"", ".csv"},
    };
    // ".csv" is added unless the name already ends in it, in any letter case. So "a.txt" becomes
    // "a.txt.csv", and "csv" has no dot and becomes "csv.csv".
    for (const auto& c : cases) EXPECT_EQ(ProgramFiles::WithExtension(c.given), c.saved) << c.given;
    // Saved under the proposal, the file is listed under its number.
    ASSERT_TRUE(files.SaveToFile(Example(), ProgramFiles::WithExtension(ProgramFiles::ProposedPath(folder, "901"))));
    EXPECT_EQ(Listed(), (Lines{"PROG 901.csv=901"}));
}

TEST_F(ProgramFilesTest, WritesTheExampleByteForByteAndReadsItBack)
{
    ASSERT_TRUE(files.SaveToFile(Example(), dir.File("PROG 901.csv")));
    EXPECT_EQ(dir.Read("PROG 901.csv"), kExample);
    UserProgram back;
    ASSERT_TRUE(files.ReadFromFile(back, "PROG 901.csv"));
    EXPECT_EQ(back.strProgram, Example().strProgram);

    // Every element distinct, non-ASCII text included (written as Windows-1252).
    UserProgram all;
    // Index 10 is UNIT in header order, so the unit column carries µ and °.
    for (size_t i = 0; i < prog::kElements; ++i) all[i] = prog::ElementName(i) + "-" + std::to_string(i) + (i == 10 ? "µg/l°" : "");
    ASSERT_TRUE(files.SaveToFile(all, dir.File("all.csv")));
    // This looks for the single bytes B5 and B0. A UTF-8 file would put C2 before the °, and the
    // search would fail.
    EXPECT_NE(dir.Read("all.csv").find("\xB5g/l\xB0"), std::string::npos);
    ASSERT_TRUE(files.ReadFromFile(back, "all.csv"));
    EXPECT_EQ(back.strProgram, all.strProgram);

    // Ten empty pairs: ten lines ";".
    UserProgram empty = Example();
    // Clears all ten pairs, the two filled ones included.
    for (size_t i = 0; i < prog::kPairs; ++i) empty[prog::PairX(i)] = empty[prog::PairY(i)] = "";
    ASSERT_TRUE(files.SaveToFile(empty, dir.File("empty.csv")));
    // Two pair lines of ";" plus the eight in kEmptyPairs: all ten pairs are written even when
    // every one is empty.
    EXPECT_TRUE(dir.Read("empty.csv").ends_with("PAIRS_OF_VARIATES\r\n;\r\n;" + kEmptyPairs));
    ASSERT_TRUE(files.ReadFromFile(back, "empty.csv"));
    EXPECT_EQ(back.strProgram, empty.strProgram);
    // No box at all: saving and reading report success only through their return values.
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(ProgramFilesTest, AProgramWithASeparatorIsNotWritten)
{
    dir.Write("PROG 901.csv", kExample);
    for (const char* separator : {",", ";", "\r", "\n"}) {
        UserProgram p = Example();
        // Pair 3 is empty in the example, so the separator is the only thing that changes.
        p[prog::PairY(3)] = std::string("1") + separator + "2";
        // The character is printed as a number, because CR and LF would not show in the message.
        EXPECT_FALSE(files.SaveToFile(p, dir.File("PROG 901.csv"))) << int(separator[0]);
        // The separator is refused before the file is opened: the earlier content survives a
        // failed save.
        EXPECT_EQ(dir.Read("PROG 901.csv"), kExample) << "the previous file stays";
        EXPECT_FALSE(files.SaveToFile(p, dir.File("new.csv")));
        // No file is created either, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(dir.File("new.csv")));
    }
}

TEST_F(ProgramFilesTest, ReadsTheShortFormAndWhatOtherProgramsWrite)
{
    UserProgram p;
    // Short form: twelve names, twelve values, the marker line and ten ";" lines (eight in
    // kEmptyPairs plus two).
    dir.Write("short.csv", kShort + "\r\n901;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;lab\r\nPAIRS_OF_VARIATES" + kEmptyPairs + "\r\n;\r\n;");
    ASSERT_TRUE(files.ReadFromFile(p, "short.csv"));
    EXPECT_EQ(p[prog::USER], "lab");
    // Each of the three columns the short form leaves out is read as "0".
    EXPECT_EQ(p[prog::BLANKREQ] + p[prog::CALPSB] + p[prog::CALREQ], "000");

    // A third field in a pair line stays with Y; the final line end an editor adds is dropped,
    // so the program can be stored again.
    std::string text = kExample;
    // Replaces the nine characters of "0.5;0.101" with "0.5;0.1;9". The line is split at its first
    // ';' only, so Y gets "0.1;9".
    text.replace(text.find("0.5;0.101"), 9, "0.5;0.1;9");
    dir.Write("extra.csv", text + "\r\n");
    ASSERT_TRUE(files.ReadFromFile(p, "extra.csv"));
    EXPECT_EQ(p[prog::PairY(1)], "0.1;9");
    EXPECT_EQ(p[prog::PairY(9)], "");

    // Drops the last "\r\n;", puts a filled tenth pair "4;0.8" in its place and adds an empty line
    // after it.
    std::string full = kExample.substr(0, kExample.rfind("\r\n")) + "\r\n4;0.8\r\n\r\n";
    dir.Write("full.csv", full);
    ASSERT_TRUE(files.ReadFromFile(p, "full.csv"));
    EXPECT_EQ(p[prog::PairX(9)] + "|" + p[prog::PairY(9)], "4|0.8");
    // No CR or LF from the added line ends up in a value, which is why the program can be saved
    // again on the next line.
    EXPECT_FALSE(p.HasSeparator());
    EXPECT_TRUE(files.SaveToFile(p, dir.File("again.csv")));
}

TEST_F(ProgramFilesTest, RefusesWhatIsNotAProgramFile)
{
    const std::string values15 = "\r\n901;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;lab;0;1;0";
    const std::string values12 = "\r\n901;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;lab";
    const std::string pairs = "\r\nPAIRS_OF_VARIATES\r\n0;0.002\r\n0.5;0.101" + kEmptyPairs;
    std::string lfOnly = kExample;
    // Removes the CR of every CR LF, leaving lines ended by LF alone.
    for (size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"short header with 15 values", kShort + values15 + pairs},
        {"full header with 12 values", kHeader + values12 + pairs},
        {"full header with 14 values", kHeader + values12 + ";0;1" + pairs},
        {"header in lower case", "no" + kHeader.substr(2) + values15 + pairs},
        {"third line with a blank after it", kHeader + values15 + "\r\nPAIRS_OF_VARIATES \r\n0;0.002\r\n0.5;0.101" + kEmptyPairs},
        {"lines ended by LF alone", lfOnly},
        {"nine pair lines", kHeader + values15 + "\r\nPAIRS_OF_VARIATES\r\n0;0.002" + kEmptyPairs},
        {"pair line without semicolon", kHeader + values15 + "\r\nPAIRS_OF_VARIATES\r\n0;0.002\r\n0.5" + kEmptyPairs},
        {"only three lines", kHeader + values15 + "\r\nPAIRS_OF_VARIATES"},
        {"empty", ""},
    };
    // Every case starts from the example, so a refused read can be checked to leave the program
    // untouched: nothing is written into it unless the whole file passes.
    for (const auto& c : cases) {
        dir.Write("bad.csv", c.text);
        UserProgram p = Example();
        EXPECT_FALSE(files.ReadFromFile(p, "bad.csv")) << c.name;
        EXPECT_EQ(p.strProgram, Example().strProgram) << c.name << ": the program stays as it was";
    }
    UserProgram p;
    // A file that does not exist is also refused, without a box.
    EXPECT_FALSE(files.ReadFromFile(p, "missing.csv"));
}

TEST_F(ProgramFilesTest, ListsProgramFilesInNameOrderAndSkipsTheRest)
{
    dir.Write("PROG 901.csv", kExample);
    dir.Write("copy.csv", kExample);
    // The listing skips this upper-case ending (see the expected list), although WithExtension
    // accepts ".CSV" when saving.
    dir.Write("PROG 902.CSV", kExample);  // upper-case ending
    dir.Write("PROG 903.txt", kExample);
    dir.Write("notes.csv", "Einkauf;Menge\r\nKüvetten;3");
    dir.Write("empty.csv", "");
    std::string shortForm = kExample;
    shortForm.replace(0, kHeader.size(), kShort);
    // Drops the three flag values after "lab" to match the twelve-column header.
    shortForm.replace(shortForm.find("lab;0;1;0"), 9, "lab");
    dir.Write("a short.csv", shortForm);
    // A program file's first line, then far more than a program file can hold.
    dir.Write("huge.csv", kExample + std::string(ProgramFiles::kMaxFileSize, ';'));
    // A folder whose name ends in ".csv" is not a file and is skipped.
    std::filesystem::create_directory(dir.File("folder.csv"));
    // Sorted by file name in byte order: upper-case 'P' (0x50) comes before 'a' (0x61), so "PROG
    // 901.csv" comes before "a short.csv" and "copy.csv".
    EXPECT_EQ(Listed(), (Lines{"PROG 901.csv=901", "a short.csv=901", "copy.csv=901"}));
    EXPECT_TRUE(reporter.boxes.empty()) << "the listing runs on a timer and never shows a box";

    Lines numbers(99), names(100);
    int16_t n = 0;
    // A numbers list with only 99 slots is refused.
    EXPECT_FALSE(files.ListPC(numbers, names, n));
    files.SetFolder(dir.File("missing"));
    numbers.resize(100);
    // With 100 slots again, a folder that does not exist is refused.
    EXPECT_FALSE(files.ListPC(numbers, names, n));
}

TEST_F(ProgramFilesTest, ListsTheFirstHundredByName)
{
    for (int i = 0; i < 150; ++i) {
        std::string text = kExample;
        // Writes the number 999 - i % 100 into a file named P(149 - i). Tracing it: P000 is i =
        // 149, which gives 950; P099 is i = 50, which gives 949.
        text.replace(text.find("901;"), 3, std::to_string(999 - i % 100));
        char name[32];
        std::snprintf(name, sizeof name, "P%03d.csv", 149 - i);
        dir.Write(name, text);
    }
    int16_t count = 0;
    const Lines listed = Listed(&count);
    // The 150 files are cut to the first hundred by file name; the program numbers play no part in
    // the order.
    ASSERT_EQ(count, 100);
    EXPECT_EQ(listed.front(), "P000.csv=950");
    EXPECT_EQ(listed.back(), "P099.csv=949");
}

TEST_F(ProgramFilesTest, DeletesOnlyListedProgramFilesIntoTheTrash)
{
    // An empty folder: deleting all succeeds without a question and moves nothing.
    EXPECT_TRUE(files.DeleteFileAll()) << "no program files: nothing to delete";
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_TRUE(trash.moved.empty());

    dir.Write("PROG 901.csv", kExample);
    dir.Write("PROG 902.csv", kExample);
    dir.Write("notes.csv", "x");
    ASSERT_TRUE(files.DeleteFileAll());
    // Only the two listed program files go to the trash; notes.csv, which is not a program file,
    // stays.
    EXPECT_EQ(trash.moved, (Lines{dir.File("PROG 901.csv"), dir.File("PROG 902.csv")}));
    ASSERT_EQ(reporter.boxes.size(), 1u) << "one question for all";

    trash.moved.clear();
    // DeleteFile takes any existing file by name, not only a listed program file.
    EXPECT_TRUE(files.DeleteFile("notes.csv"));
    EXPECT_EQ(trash.moved, Lines{dir.File("notes.csv")});
    EXPECT_FALSE(files.DeleteFile("missing.csv"));

    reporter.answers = {MsgAnswer::No};
    // The reporter answers No: the call still succeeds, and nothing is moved.
    EXPECT_TRUE(files.DeleteFile("PROG 901.csv")) << "declining is the user's choice";
    trash.refuse = true;
    // With the trash refusing, the same call now fails.
    EXPECT_FALSE(files.DeleteFile("PROG 901.csv")) << "a file that could not be moved is a failure";
}

}  // namespace
}  // namespace kelvra
