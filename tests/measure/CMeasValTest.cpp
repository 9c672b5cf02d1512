/*
 * Tests CMeasVal, which turns a measurement data set into a semicolon-separated data file and
 * reads such a file back. SaveFile writes what FileText builds: a header line, a line of meter,
 * serial number, user, date and time, an empty line, a column line chosen by meter name, and the
 * records without the transfer's lead-in and terminator. OpenFile restores lead-in and terminator
 * and fills a MeasurementDataSet. OpenFile returns 0 on success and negative codes on failure,
 * some with a message box on the fixture's reporter, which the tests check.
 */
#include "measure/CMeasVal.h"

#include <gtest/gtest.h>

#include "core/CodePage.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/FakeSerial.h"
#include "core/CCSVFile.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// The data file's column lines, as other programs expect them.
const std::string kColumns14 = "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2";
const std::string kColumns10 = "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME";
const std::string kColumns7 = "NO;DATE;TIME;ID;VALUE;UNIT;VALID";

// Builds a MeasurementDataSet in the order meter, serial, user, date, records; the defaults give
// empty strings and meas::kNoDate.
MeasurementDataSet Data(const std::string& mvals, const std::string& meter, const std::string& serial = "",
                        const std::string& user = "", const DateTime& date = meas::kNoDate)
{
    return {meter, serial, user, date, mvals};
}

// gtest builds a fresh fixture for each test, so every test gets its own CMeasVal, temporary
// folder and reporter boxes.
class MeasValTest : public ::testing::Test, protected test::FakeLink {
protected:
    MeasValTest() : measVal(reporter) {}
    // Writes any byte sequence to data.csv in the fixture's folder and reads it into read, so a
    // test can feed OpenFile input SaveFile would never produce.
    int16_t Open(const std::string& bytes)
    {
        const std::string path = dir.Write("data.csv", bytes);
        return measVal.OpenFile(read, path);
    }
    CMeasVal measVal;
    test::TempDir dir;
    MeasurementDataSet read;
};

// The records exactly as they stand in the file: lead-in and terminator dropped, and the text in
// the file's single-byte code page rather than the UTF-8 the data set holds, so one character
// differs from the source text of the test below.
const std::string kRecords = "1;3/7/2024;9:05:03;A1;901;Fe;AR;1:1;0.25;mg/l;OK;;;\r\n2;3/7/2024;9:06:00;;902;Cu;AR;;1.5;\xB5S/cm;OK;;;";

TEST_F(MeasValTest, WritesTheFileByteForByteAndReadsItBack)
{
    // strMVals as the meter sends it: lead-in line end, two records, terminator "\r\n!\r\n>";
    // OpenFile must return this same string.
    const std::string text = "\r\n" + std::string("1;3/7/2024;9:05:03;A1;901;Fe;AR;1:1;0.25;mg/l;OK;;;\r\n"
                                                  "2;3/7/2024;9:06:00;;902;Cu;AR;;1.5;µS/cm;OK;;;") + "\r\n!\r\n>";
    const DateTime when{2024, 3, 7, 9, 5, 3};
    const std::string path = dir.File("Quantilux pH.csv");
    ASSERT_TRUE(measVal.SaveFile(Data(text, "Quantilux pH", "QP1", "Meier", when), path));
    // The date is written as month/day/year and the time without zero padding, so 9:05:03 becomes
    // 9:5:3; the second record's empty ID field stays empty.
    EXPECT_EQ(dir.Read("Quantilux pH.csv"),
              "METER;S/N;USER;DATE;TIME\r\nQuantilux pH;QP1;Meier;3/7/2024;9:5:3\r\n\r\n"
              "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2\r\n" + kRecords);
    ASSERT_EQ(measVal.OpenFile(read, path), 0);
    EXPECT_EQ(read.strMVals, text);
    EXPECT_EQ(read.strMeter, "Quantilux pH");
    EXPECT_EQ(read.strSerNo, "QP1");
    EXPECT_EQ(read.strUser, "Meier");
    EXPECT_EQ(read.curDate, when);
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(MeasValTest, TheColumnHeaderFollowsTheMeter)
{
    // The seven-column meters write the ten-column line.
    const struct { const char* meter; std::string columns; } cases[] = {
        {"Nebo 210 IR", kColumns10}, {"Nebo 650 T", kColumns10}, {"Quantilux", kColumns14},
        {"", kColumns14},  // nothing recognised online
        {"Irgendwas", kColumns14},
    };
    // An empty or unrecognised meter name falls back to the fourteen-column line; of these cases
    // only the two listed names get the ten-column one.
    for (const auto& c : cases) {
        // "\r\n1;2\r\n!\r\n>" is the smallest transfer with a record; searching for the empty
        // line, column line and first record joined together fixes their order.
        const std::string file = measVal.FileText(Data("\r\n1;2\r\n!\r\n>", c.meter));
        EXPECT_NE(file.find(std::string("\r\n\r\n") + c.columns + "\r\n1;2"), std::string::npos) << c.meter;
    }
    // Without records: the file ends with the column header and its line end; read back as
    // lead-in, line end and terminator.
    ASSERT_TRUE(measVal.SaveFile(Data("\r\n!\r\n>", "Nebo 210 IR", "N1", "---"), dir.File("e.csv")));
    const std::string written = dir.Read("e.csv");
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
    ASSERT_EQ(measVal.OpenFile(read, dir.File("e.csv")), 0);
    // The second line end read back is the column line's own, placed between lead-in and
    // terminator.
    EXPECT_EQ(read.strMVals, "\r\n\r\n!\r\n>");
    // A text too short to hold a lead-in still yields a file starting with the 24-character header
    // line.
    EXPECT_EQ(measVal.FileText(Data("", "X")).substr(0, 24), meas::kHeaderLine) << "short text: no records";
}

TEST_F(MeasValTest, ReadingResults)
{
    // A valid header and value line, so each case changes only one thing.
    const std::string head = "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N1;Meier;12/31/2023;23:59:59\r\n\r\n";
    const struct { const char* name; std::string bytes; int16_t result; bool box; } cases[] = {
        {"7-field header", head + kColumns7 + "\r\n1;a", 0, false},
        {"no records, line end", head + kColumns10 + "\r\n", 0, false},
        {"no line end after columns", head + kColumns10, -4, true},
        {"header in other case", "meter;s/n;user;date;time\r\nX;1;U;1/1/2024;0:0:0\r\n\r\n" + kColumns7 + "\r\n", -4, false},
        {"LF only", "METER;S/N;USER;DATE;TIME\nX;1;U;1/1/2024;0:0:0\n\n" + kColumns7 + "\n1;a", -4, false},
        {"unknown columns", head + "NO;DATE\r\n1;a", -4, false},
        {"two-part time", "METER;S/N;USER;DATE;TIME\r\nX;1;U;1/1/2024;9:05\r\n\r\n" + kColumns7 + "\r\n", -4, true},
        {"four header fields", "METER;S/N;USER;DATE;TIME\r\nX;1;1/1/2024;9:05:00\r\n\r\n" + kColumns7 + "\r\n", -4, true},
        {"date not a number", "METER;S/N;USER;DATE;TIME\r\nX;1;U;1/x/2024;9:5:0\r\n\r\n" + kColumns7 + "\r\n", -4, true},
        {"three lines", "METER;S/N;USER;DATE;TIME\r\nX;1;U;1/1/2024;9:5:0\r\n", -4, true},
        {"zero length", "", -3, true},
    };
    // Failures of header, values or columns give -4, an empty file -3 and a missing file -2; only
    // some -4 cases raise a box, and every box raised carries the same title id.
    for (const auto& c : cases) {
        reporter.boxes.clear();
        EXPECT_EQ(Open(c.bytes), c.result) << c.name;
        EXPECT_EQ(!reporter.boxes.empty(), c.box) << c.name;
        for (const auto& b : reporter.boxes) EXPECT_EQ(b.titleId, 1033) << c.name;
    }
    EXPECT_EQ(measVal.OpenFile(read, dir.File("missing.csv")), -2);
}

TEST_F(MeasValTest, HeaderValuesAndDates)
{
    // The time field "7:8:9;extra" is no valid time, so the read fails with -4 although 2/29/2024
    // is a valid date.
    ASSERT_EQ(Open("METER;S/N;USER;DATE;TIME\r\nM;S;U;2/29/2024;7:8:9;extra\r\n\r\n" + kColumns14 + "\r\n"), -4)
        << "the time field takes everything after the fourth \";\"";
    EXPECT_EQ(read.strMeter, "M") << "what was read before the failure stays";

    // Out-of-range parts roll over like a calendar.
    ASSERT_EQ(Open("METER;S/N;USER;DATE;TIME\r\nM;S;U;13/32/2023; 7 :75:0\r\n\r\n" + kColumns14 + "\r\n1;x"), 0);
    EXPECT_EQ(read.curDate, (DateTime{2024, 2, 1, 8, 15, 0}));

    // Header values that would break the header line are written so that the file reads back.
    const MeasurementDataSet noisy{"A;B", "N650-1001\r\n!\r\n>\r\nN650-1001", "anna\r\nx", DateTime{2024, 1, 2, 3, 4, 5},
                                   "\r\n1;x\r\n!\r\n>"};
    ASSERT_TRUE(measVal.SaveFile(noisy, dir.File("s.csv")));
    MeasurementDataSet back;
    ASSERT_EQ(measVal.OpenFile(back, dir.File("s.csv")), 0);
    // Each ";" becomes "." and each CR or LF one blank, so the serial's three "\r\n" pairs become
    // three pairs of blanks.
    EXPECT_EQ(back.strMeter, "A.B");
    EXPECT_EQ(back.strSerNo, "N650-1001  !  >  N650-1001");
    EXPECT_EQ(back.strUser, "anna  x");
    // Records and date pass through unchanged.
    EXPECT_EQ(back.strMVals, noisy.strMVals);
    EXPECT_EQ(back.curDate, noisy.curDate);
}

TEST_F(MeasValTest, AFailedSaveKeepsTheOldFile)
{
    // Written first so a failed save elsewhere can be shown to leave it alone.
    const std::string path = dir.Write("keep.csv", "old content");
    // A folder where the temporary file would go cannot be written: the target stays.
    ASSERT_FALSE(measVal.SaveFile(Data("\r\n1\r\n!\r\n>", "X"), dir.File("nofolder/x.csv")));
    EXPECT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(dir.Read("keep.csv"), "old content");
    // Saving over an existing file replaces "old content".
    ASSERT_TRUE(measVal.SaveFile(Data("\r\n1;a\r\n!\r\n>", "X"), path));
    EXPECT_NE(dir.Read("keep.csv").find("1;a"), std::string::npos);
}

TEST_F(MeasValTest, BytesTheCodePageLeavesUndefinedStayInTheDataFile)
{
    // The worksheet export writes them as "?"; the data file keeps every byte as it came.
    const std::string undefinedBytes = "\x81\x8D\x8F\x90\x9D";
    const std::string path = dir.File("u.csv");
    // The bytes enter the data set as UTF-8, are written back to the file as the original single
    // bytes, and read back to the same UTF-8, so a save and open round trip loses none of them.
    ASSERT_TRUE(measVal.SaveFile(Data("\r\n1;" + Cp1252ToUtf8(undefinedBytes) + "\r\n!\r\n>", "Quantilux"), path));
    EXPECT_NE(dir.Read("u.csv").find("\r\n1;" + undefinedBytes), std::string::npos);
    ASSERT_EQ(measVal.OpenFile(read, path), 0);
    EXPECT_NE(read.strMVals.find("1;" + Cp1252ToUtf8(undefinedBytes)), std::string::npos);
}

}  // namespace
}  // namespace kelvra
