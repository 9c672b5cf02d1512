// Protocol files on real temporary files: written byte for byte, read with every check.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "calprot/CalProtocolFixture.h"
#include "core/CodePage.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace kelvra {
namespace {

using test::CalProtocolTest;

const std::string kH1 = "METER;SERNO;USER;PH\r\n";
const std::string kH3 = "YEAR;MONTH;DAY;HOUR;MIN;SEC;INTERVAL;MODE;SLOPE;ASY;QUAL;SHOWF;SHOWPC\r\n";
const std::string kH5 = "CALPTS;PH1;VOLT1;TEMP1;PH2;VOLT2;TEMP2;PH3;VOLT3;TEMP3\r\n";
const std::string kH7 = "LOTTOTAL;EXPIRY;MANUF;STDLOW;STDMID;STDHIGH;STD4;STD5\r\n";
const std::string kH9 = "CALPTS;TURB1;TURB2;TURB3;TURB4;TURB5\r\n";

// Path names a file inside the fixture's temporary folder, the same folder that serves as
// documents and application data.
class ProtocolFileTest : public CalProtocolTest {
protected:
    std::string Path(const char* name) { return dir.File(name); }
};

TEST_F(ProtocolFileTest, APHProtocolOfTwoPointsIsWrittenByteForByteAndReadsBack)
{
    Connect("Quantilux pH");
    Answer("U.586", "P,2024,3,15,14,5,9,0,-58.9,3,4,7,0,1,2,4.01,172,25.0,7.00,-3,25.1");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    ASSERT_TRUE(protocol.SaveToFile(Path("ph.csv")));
    EXPECT_EQ(dir.Read("ph.csv"), kH1 + "Quantilux pH;S-1;Meier;True\r\n" + kH3 +
                                      "2024;3;15;14;5;9;7;Buffset TEC;-58.9;3;+++;False;True\r\n" + kH5 +
                                      "2;4.01;172;25.0;7.00;-3;25.1;;;\r\n" + kH7 + ";;;;;;;\r\n" + kH9 + "2;;;;;");

    const CalProtocolRecord saved = protocol.Protocol();
    // Loading a turbidity protocol first replaces the whole record, so the equality below shows
    // that the file restored every field rather than leaving the old ones in place.
    Answer("U.585", "T,2020,1,1,0,0,0,1");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    ASSERT_TRUE(protocol.ReadFromFile(Path("ph.csv")));
    EXPECT_EQ(protocol.Protocol(), saved);
}

TEST_F(ProtocolFileTest, ATurbidityProtocolOfFiveStandardsWithLotDataIsWrittenByteForByteAndReadsBack)
{
    Connect("Nebo 650 IR");
    Answer("U.587", "T,2024,3,14,8,30,0,90,5-P StdCAL,5,0.02,10.0,100,1000,4000");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, true));
    ASSERT_TRUE(protocol.SetChargeID({"SET-2403", "03/2026", "Hersteller AG", {"L1", "L2", "L3", "L4", "L5"}}));
    ASSERT_TRUE(protocol.SaveToFile(Path("turb.csv")));
    EXPECT_EQ(dir.Read("turb.csv"), kH1 + "Nebo 650 IR;S-1;Meier;False\r\n" + kH3 +
                                        "2024;3;14;8;30;0;90;5-P StdCAL;;;;False;False\r\n" + kH5 + "5;;;;;;;;;\r\n" +
                                        kH7 + "SET-2403;03/2026;Hersteller AG;L1;L2;L3;L4;L5\r\n" + kH9 +
                                        "5;0.02;10.0;100;1000;4000");

    const CalProtocolRecord saved = protocol.Protocol();
    ASSERT_TRUE(protocol.SetChargeID({"", "", "", {}}));
    ASSERT_TRUE(protocol.ReadFromFile(Path("turb.csv")));
    EXPECT_EQ(protocol.Protocol(), saved);
    EXPECT_EQ(protocol.GetChargeID().strLOTStd[4], "L5");
}

// Files of 6 to 10 lines and the ways a file can be wrong. Every failure keeps the protocol held.
TEST_F(ProtocolFileTest, ReadsFilesOfSixToTenLinesAndRefusesMalformedOnes)
{
    const std::string line2 = "Nebo 210 IR;N21;Anna;False\r\n";
    const std::string line4 = "2024;3;15;14;5;9;90;eigener Typ;;;;False;False\r\n";
    // Nine slots follow the count, and none need be numbers, since the read keeps them as text.
    const std::string line6 = "2;a1;b1;c1;a2;b2;c2;;;";
    const std::string six = kH1 + line2 + kH3 + line4 + kH5 + line6;
    // six ends without CR LF, so each longer file adds the break before its next header.
    const std::string eight = six + "\r\n" + kH7 + "SET;12/25;Maker;l1;l2;l3;l4;l5";
    const std::string ten = eight + "\r\n" + kH9 + "4;s1;s2;s3;s4;s5";
    // Replaces only the first occurrence of from. Each from must occur in the text, or find gives
    // npos and replace throws std::out_of_range.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    using Check = std::function<void(const CalProtocolRecord&)>;
    const Check turbidityDefaults = [](const CalProtocolRecord& r) {
        EXPECT_EQ(r.strCalMode, "3-P StdCAL");
        EXPECT_EQ(r.nNumCalPoints, 3);
        EXPECT_EQ(r.strStd, (std::array<std::string, 5>{"0.02", "10.0", "1000", "", ""}));
    };
    // Each case gives the file text, whether the read succeeds, and whether exactly one message
    // box is shown. Its check runs only after a successful read.
    const struct {
        const char* name;
        std::string text;
        bool ok;
        bool box;  // the failure is told in a box of its own
        Check check;
    } cases[] = {
        {"6 lines, turbidity", six, true, false,
         [&](const CalProtocolRecord& r) {
             turbidityDefaults(r);
             EXPECT_EQ(r.lot, CalProtocolLot{});
             EXPECT_EQ(r.strMeter, "Nebo 210 IR");
             EXPECT_EQ(r.strUser, "Anna");
         }},
        {"6 lines, pH", replace(six, ";False\r\n", ";True\r\n"), true, false,
         [](const CalProtocolRecord& r) {
             EXPECT_EQ(r.strCalMode, "eigener Typ");
             EXPECT_EQ(r.nNumCalPoints, 2);
             EXPECT_EQ(r.strTemp[1], "c2");
             EXPECT_EQ(r.strStd[0], "");
         }},
        {"7 lines", six + "\r\n" + kH7.substr(0, kH7.size() - 2), false, true, {}},
        {"8 lines", eight, true, false,
         [&](const CalProtocolRecord& r) {
             turbidityDefaults(r);
             EXPECT_EQ(r.lot, (CalProtocolLot{"SET", "12/25", "Maker", {"l1", "l2", "l3", "l4", "l5"}}));
         }},
        {"LOT line of 6 pieces", replace(eight, ";l4;l5", ""), true, false,
         [](const CalProtocolRecord& r) { EXPECT_EQ(r.lot.strLOTStd, (std::array<std::string, 5>{"l1", "l2", "l3", "", ""})); }},
        {"LOT line of 7 pieces", replace(eight, ";l5", ""), false, true, {}},
        {"LOT line of 5 pieces", replace(eight, ";l3;l4;l5", ""), false, false, {}},
        {"9 lines", eight + "\r\n" + kH9.substr(0, kH9.size() - 2), false, true, {}},
        {"10 lines", ten, true, false,
         [](const CalProtocolRecord& r) {
             EXPECT_EQ(r.nNumCalPoints, 4) << "the count of line 10 replaces that of line 6";
             EXPECT_EQ(r.strCalMode, "eigener Typ");
             EXPECT_EQ(r.strStd, (std::array<std::string, 5>{"s1", "s2", "s3", "s4", "s5"}));
         }},
        {"trailing CR LF", ten + "\r\n", true, false,
         [](const CalProtocolRecord& r) { EXPECT_EQ(r.strStd[4], "s5"); }},
        {"6 lines and a CR LF", six + "\r\n", true, false, turbidityDefaults},
        {"count above the slots", replace(ten, "\r\n4;s1", "\r\n7;s1"), false, false, {}},
        {"pH count above the slots", replace(replace(six, ";False\r\n", ";True\r\n"), "\r\n2;a1", "\r\n4;a1"), false, false, {}},
        {"negative count", replace(ten, "\r\n4;s1", "\r\n-1;s1"), false, false, {}},
        {"turbidity line of 5 pieces", replace(ten, ";s5", ""), false, true, {}},
        {"turbidity line of 4 pieces", replace(ten, ";s4;s5", ""), false, false, {}},
        {"count not a number", replace(ten, "\r\n4;s1", "\r\nvier;s1"), false, true, {}},
        {"5 lines", kH1 + line2 + kH3 + line4 + kH5, false, false, {}},
        {"lower-case header", replace(six, "YEAR;MONTH", "year;month"), false, false, {}},
        {"line 2 of 3 fields", replace(six, "N21;Anna;False", "N21;False"), false, false, {}},
        {"line 2 of 5 fields", replace(six, "Anna;False", "Anna;False;x"), false, true, {}},
        {"line 4 of 12 fields", replace(six, ";False;False", ";False"), false, false, {}},
        {"flag no flag", replace(six, ";False;False", ";vielleicht;False"), false, true, {}},
        {"line 6 of 9 fields", replace(six, "c2;;;", "c2;;"), false, false, {}},
        {"line 6 of 11 fields", six + ";x", true, false,
         [](const CalProtocolRecord& r) { EXPECT_EQ(r.strTemp[2], ";x"); }},
        {"month 13", replace(six, "2024;3;15", "2024;13;1"), false, false, {}},
        {"no year", replace(six, "2024;3;15", ";3;15"), false, false, {}},
        {"year of 22 digits", replace(six, "2024;3;15", "2666666666666666666024;3;15"), false, false, {}},
        {"month of 20 digits", replace(six, "2024;3;15", "2024;66666666666666666666;15"), false, false, {}},
        {"a measurement file", "METER;S/N;USER;DATE;TIME\r\nx;y;z;1/1/2024;0:0:0\r\n\r\nNO\r\n1\r\n2", false, false, {}},
    };

    // The held protocol is a pH record with LOT total "held", so any failed read that touched the
    // record shows in the comparison.
    Connect("Quantilux pH");
    Answer("U.586", "P,2024,3,15,14,5,9,0,-58.9,3,4,7,0,1,0,x");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    ASSERT_TRUE(protocol.SetChargeID({"held", "", "", {}}));
    const CalProtocolRecord held = protocol.Protocol();
    for (const auto& c : cases) {
        // Boxes are counted per case, so the list is emptied before each read.
        reporter.boxes.clear();
        const std::string path = dir.Write("case.csv", c.text);
        const bool ok = protocol.ReadFromFile(path);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(reporter.boxes.size(), c.box ? 1u : 0u) << c.name;
        // Only a successful read is checked for validity and content, and the record it leaves is
        // then replaced.
        if (ok) {
            EXPECT_TRUE(protocol.IsProtocolValid());
            c.check(protocol.Protocol());
            // Back to the held protocol for the next case.
            ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
            ASSERT_TRUE(protocol.SetChargeID({"held", "", "", {}}));
        } else {
            EXPECT_EQ(protocol.Protocol(), held) << c.name << ": a failed read keeps the protocol held";
        }
    }
    // A missing file and an empty file both fail as well, and both leave the held record.
    EXPECT_FALSE(protocol.ReadFromFile(Path("missing.csv")));
    EXPECT_FALSE(protocol.ReadFromFile(dir.Write("empty.csv", "")));
    EXPECT_EQ(protocol.Protocol(), held);
}

// Texts that hold the file's separators are written so that no field shifts on reading back.
TEST_F(ProtocolFileTest, SemicolonsAndLineBreaksInValuesDoNotShiftTheFields)
{
    Connect("Nebo 650 IR");
    // The meter's answer splits fields at commas, so "Typ;A\rB" is one calibration type and
    // "0.02;x" is one standard.
    Answer("U.587", "T,2024,3,14,8,30,0,90,Typ;A\rB,2,0.02;x,10.0");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, true));
    ASSERT_TRUE(protocol.SetChargeID({"SET;1", "03/2026\r\n", "Firma;GmbH", {"a;b", "c\nd", "", "", ";"}}));
    ASSERT_TRUE(protocol.SaveToFile(Path("sep.csv")));
    ASSERT_TRUE(protocol.ReadFromFile(Path("sep.csv")));
    const CalProtocolRecord& r = protocol.Protocol();
    // On reading back each semicolon has become a comma and each CR or LF a space, so no line
    // gains fields. This is why "03/2026\r\n" comes back ending in two spaces.
    EXPECT_EQ(r.strCalMode, "Typ,A B");
    EXPECT_EQ(r.nNumCalPoints, 2);
    EXPECT_EQ(r.strStd, (std::array<std::string, 5>{"0.02,x", "10.0", "", "", ""}));
    EXPECT_EQ(r.lot, (CalProtocolLot{"SET,1", "03/2026  ", "Firma,GmbH", {"a,b", "c d", "", "", ","}}));
}

// Degrees and umlauts are one byte each in the file, read and written unchanged.
TEST_F(ProtocolFileTest, WindowsCodePageBytesReadAndWriteBackUnchanged)
{
    // The single bytes \xE4 and \xB0 come out as the ä and ° of the expectations below. Reading
    // therefore converts each byte into the record's text, and saving converts it back to the same
    // single byte.
    const std::string bytes = kH1 + "Quantilux pH;Q1;M\xE4ller;True\r\n" + kH3 +
                              "2024;3;15;14;5;9;7;Buffset TEC;-58.9;3;+++;True;False\r\n" + kH5 +
                              "1;4.01;172;25.0 \xB0" "C;;;;;;\r\n" + kH7 + "\xB0;;;;;;;\r\n" + kH9 + "1;;;;;";
    ASSERT_TRUE(protocol.ReadFromFile(dir.Write("in.csv", bytes)));
    EXPECT_EQ(protocol.Protocol().strUser, "Mäller");
    EXPECT_EQ(protocol.Protocol().strTemp[0], "25.0 °C");
    EXPECT_EQ(protocol.Protocol().lot.strLOTTotal, "°");
    ASSERT_TRUE(protocol.SaveToFile(Path("out.csv")));
    EXPECT_EQ(dir.Read("out.csv"), bytes);
}

TEST_F(ProtocolFileTest, NothingIsWrittenWithoutAProtocol)
{
    // Without a protocol the save fails silently: no file is created and no box is shown.
    EXPECT_FALSE(protocol.SaveToFile(Path("none.csv")));
    EXPECT_FALSE(std::filesystem::exists(Path("none.csv")));
    EXPECT_TRUE(reporter.boxes.empty());
    std::string name = "unchanged";
    // ProposedFileName fails as well and leaves its argument as it was.
    EXPECT_FALSE(protocol.ProposedFileName(name));
    EXPECT_EQ(name, "unchanged");
}

TEST_F(ProtocolFileTest, ProposedFileNames)
{
    Connect("Quantilux Turb");
    Answer("U.586", "P,2024,3,5,14,5,9,0,-58.9,3,4,7,0,1,0,x");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    std::string name;
    ASSERT_TRUE(protocol.ProposedFileName(name));
    // The meter's name contains Turb, but the kind comes from the protocol and gives pH. The date
    // follows as year, month and day, with month and day padded to two digits, so March 5 gives
    // 0305.
    EXPECT_EQ(name, "CalProt pH 20240305");
    Answer("U.585", "T,2024,3,15,8,30,0,90");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    ASSERT_TRUE(protocol.ProposedFileName(name));
    // The answer names no calibration type, yet "3-P StdCAL" appears between kind and date, the
    // same type the turbidity defaults hold.
    EXPECT_EQ(name, "CalProt Turb 3-P StdCAL 20240315");
    // Whatever the meter calls its calibration type, the name stays one file name.
    Answer("U.585", "T,2024,12,1,8,30,0,90,a/b\\c:d*e?f\"g<h>i|j\tk,0");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    ASSERT_TRUE(protocol.ProposedFileName(name));
    EXPECT_EQ(name, "CalProt Turb a_b_c_d_e_f_g_h_i_j_k 20241201");
    // The year is written unpadded, so 999 gives three digits, followed by 01 and 31.
    EXPECT_EQ(ProposedProtocolFileName("Turb", 999, 1, 31), "CalProt Turb 9990131");
}

#ifndef _WIN32
// A write the file system refuses half-way leaves the previous file as it was.
TEST_F(ProtocolFileTest, AFailedWriteLeavesTheOldFileByteIdentical)
{
    Connect("Quantilux pH");
    Answer("U.586", "P,2024,3,15,14,5,9,0,-58.9,3,4,7,0,1,2,4.01,172,25.0,7.00,-3,25.1");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    const std::string old = "METER;SERNO;USER;PH\r\nalt";
    const std::string path = dir.Write("alt.csv", old);
    // The save runs in a child process, so the file size limit and the ignored signal end with it
    // and never reach the test process.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The file size limit lets the first 64 bytes through and refuses the rest.
        rlimit limit{64, 64};
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // child, so the save itself can report the failure.
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        // Exit code 0 means the save failed as wanted, 1 that it succeeded, and 2 that the limit
        // could not be set.
        _exit(protocol.SaveToFile(path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reports its failure";
    EXPECT_EQ(dir.Read("alt.csv"), old);
    // Only alt.csv remains in the folder, so whatever the save wrote before failing has been
    // removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file left";
}
#endif

// A window that shows one kind takes no file of the other: the protocol it shows stays held.
TEST_F(ProtocolFileTest, AFileOfTheOtherKindIsNotTakenByAReaderOfOneKind)
{
    Connect("Nebo 650 IR");
    Answer("U.587", "T,2024,3,14,8,30,0,90,5-P StdCAL,2,0.02,10.0");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, true));
    ASSERT_TRUE(protocol.SaveToFile(Path("turb.csv")));
    Connect("Quantilux pH");
    Answer("U.586", "P,2024,3,15,14,5,9,0,-58.9,3,4,7,0,1,1,4.01,172,25.0");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    const CalProtocolRecord ph = protocol.Protocol();

    bool otherKind = false;
    // This overload refuses a turbidity file for a pH reader, sets otherKind and keeps the pH
    // record.
    EXPECT_FALSE(protocol.ReadFromFile(Path("turb.csv"), ProtocolKind::PH, otherKind));
    EXPECT_TRUE(otherKind);
    EXPECT_EQ(protocol.Protocol(), ph);
    // otherKind is set afresh on each call, so a missing file reports false, a failure for another
    // cause.
    EXPECT_FALSE(protocol.ReadFromFile(Path("missing.csv"), ProtocolKind::PH, otherKind));
    EXPECT_FALSE(otherKind);
    // With the matching kind the read succeeds and replaces the pH record by the turbidity one.
    EXPECT_TRUE(protocol.ReadFromFile(Path("turb.csv"), ProtocolKind::Turbidity, otherKind));
    EXPECT_FALSE(otherKind);
    EXPECT_FALSE(protocol.IsProtocolPH());
    // None of these reads raises a box, neither the refusal of the other kind nor the missing
    // file.
    EXPECT_TRUE(reporter.boxes.empty());
}

// LOT data the user set are a change of the protocol until it is saved or replaced.
TEST_F(ProtocolFileTest, ChangedLotDataCountUntilSavedOrReplaced)
{
    Connect("Nebo 650 IR");
    Answer("U.587", "T,2024,3,14,8,30,0,90,5-P StdCAL,2,0.02,10.0");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, true));
    // A protocol fresh from the meter starts with its LOT data unchanged.
    EXPECT_FALSE(protocol.LotChanged());
    ASSERT_TRUE(protocol.SetChargeID({"", "", "", {}}));
    EXPECT_FALSE(protocol.LotChanged()) << "the same (empty) data are no change";
    ASSERT_TRUE(protocol.SetChargeID({"SET-1", "", "", {}}));
    EXPECT_TRUE(protocol.LotChanged());
    // A save into a folder that does not exist fails and keeps the change pending.
    EXPECT_FALSE(protocol.SaveToFile(dir.File("no-such-folder/x.csv")));
    EXPECT_TRUE(protocol.LotChanged()) << "a failed save keeps them unsaved";
    reporter.boxes.clear();
    ASSERT_TRUE(protocol.SaveToFile(Path("t.csv")));
    EXPECT_FALSE(protocol.LotChanged());

    ASSERT_TRUE(protocol.SetChargeID({"SET-2", "", "", {}}));
    EXPECT_FALSE(protocol.ReadFromFile(Path("missing.csv")));
    EXPECT_TRUE(protocol.LotChanged()) << "a failed reading keeps them";
    // A successful read replaces the unsaved SET-2 data with the file's, so nothing counts as
    // changed.
    ASSERT_TRUE(protocol.ReadFromFile(Path("t.csv")));
    EXPECT_FALSE(protocol.LotChanged());
    ASSERT_TRUE(protocol.SetChargeID({"SET-3", "", "", {}}));
    // Reloading from the meter replaces the record, and with it the unsaved SET-3 data.
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, true));
    EXPECT_FALSE(protocol.LotChanged());
}

}  // namespace
}  // namespace kelvra
