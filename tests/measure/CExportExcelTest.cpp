/*
 * Checks CExportExcel, which turns a measurement data set into a spreadsheet file through
 * SetMVals. The fixture fixes the date and time texts, wraps the records in the meter's lead-in
 * and terminator, and reads the file back, while the helpers build the expected cell records.
 * Cells start in row 9, under a header block in rows 2 to 6 and captions in row 8. Whole-number
 * and number columns become integer or number cells only where the field parses, and otherwise
 * keep their text. Each failed export must show exactly one error box, leave no file at the target
 * and leave a previous file untouched; over-long fields are skipped with one warning each, and
 * repaints are paced by the injected clock.
 */
#include "measure/CExportExcel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/Platform.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/FakeSerial.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// Fixed texts, so the header's date and time lines come out the same on every run.
struct FixedDateTimes : DateTimeTexts {
    std::string ShortDate(const DateTime&) override { return "07.03.2024"; }
    std::string LongTime(const DateTime&) override { return "09:05:03"; }
};

using test::Bytes;
// Short name for the expected bytes of a double in a number cell or a margin record.
std::string D(double v) { return test::DoubleBytes(v); }
// A cell record's first bytes: number, length, row and column (0-based), attributes.
std::string Cell(int number, int length, int row, int col, int alignment)
{
    // Row and column arrive 1-based, like the rows named in the tests: row 9 becomes 8, 0 and row
    // 65536 becomes 0xFF, 0xFF. The column gets a single byte with a zero beside it, so this
    // helper covers columns 1 to 256.
    return Bytes({number, 0x00, length, 0x00, (row - 1) & 0xFF, (row - 1) >> 8, col - 1, 0, 0, 0, alignment});
}
std::string Text(int row, int col, const std::string& latin1)
{
    // The length field is 8 plus the text, and one length byte precedes the text, so latin1 must
    // be at most 255 bytes and already in the file's single-byte form.
    return Cell(0x04, static_cast<int>(8 + latin1.size()), row, col, 1) + static_cast<char>(latin1.size()) + latin1;
}
// Two bytes, low byte first, so only 0 to 65535 come out as themselves; -5 would give the bytes of
// 65531.
std::string Int(int row, int col, int v) { return Cell(0x02, 0x09, row, col, 3) + Bytes({v & 0xFF, (v >> 8) & 0xFF}); }
std::string Num(int row, int col, double v) { return Cell(0x03, 0x0F, row, col, 3) + D(v); }

// A data set with an empty serial number and user, for tests that only look at the records or at
// the failure.
MeasurementDataSet Data(const std::string& mvals, const std::string& meter)
{
    return {meter, "", "", DateTime{}, mvals};
}

// FakeLink provides the reporter whose boxes the tests read and the clock that is handed to the
// exporter.
class ExportTest : public ::testing::Test, protected test::FakeLink {
protected:
    // Base classes are built before members, and dates is declared before exporter, so both exist
    // when the exporter receives them.
    ExportTest() : exporter(reporter, dates, clock) {}
    std::string Export(const std::string& meter, const std::string& records)
    {
        // Records get the same lead-in and terminator as a meter's answer; Export expects SetMVals
        // to succeed and returns the bytes of the written file.
        const std::string text = "\r\n" + records + "\r\n!\r\n>";
        EXPECT_TRUE(exporter.SetMVals({meter, "N65-1", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, text}, dir.File("x.xls")));
        return dir.Read("x.xls");
    }
    FixedDateTimes dates;
    CExportExcel exporter;
    test::TempDir dir;
};

// The same records as the CExcelFile cases for the start record, gridlines off, the 1.5 top margin
// and the Arial font, with three further 1.5 records among them.
const std::string kStart =
    Bytes({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x0A, 0x00}) + Bytes({0x2B, 0x00, 0x02, 0x00, 0x00, 0x00}) +
    Bytes({0x28, 0x00, 0x08, 0x00}) + D(1.5) + Bytes({0x26, 0x00, 0x08, 0x00}) + D(1.5) + Bytes({0x27, 0x00, 0x08, 0x00}) +
    D(1.5) + Bytes({0x29, 0x00, 0x08, 0x00}) + D(1.5) + Bytes({0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x05}) + "Arial";
// Header lines sit in rows 2 to 6 of the first column, and "Gerät" is written with its umlaut as
// one byte.
const std::string kHeader = Text(2, 1, "Messger\xE4t: Nebo 650 IR") + Text(3, 1, "Seriennummer: N65-1") +
                            Text(4, 1, "Benutzer: Meier") + Text(5, 1, "Datum: 07.03.2024") + Text(6, 1, "Zeit: 09:05:03");

TEST_F(ExportTest, ANebo650DataSetByteForByte)
{
    // Record 1 has all ten fields; record 2 stops after seven and leaves its value empty.
    const std::string file = Export("Nebo 650 IR", "1;07.03.24;09:01;17;0.52;NTU;OK;AQS;01.03.24;08:00\r\n2;07.03.24;09:02;18;;NTU;OK");
    // A column-width record of the form shown by the CExcelFile column-width case, here reaching
    // 0-based column 9, so it spans all ten caption columns.
    std::string want = kStart + Bytes({0x24, 0x00, 0x04, 0x00, 0x00, 0x09, 0x00, 0x0A}) + kHeader;
    const char* captions[] = {"Nr.", "Datum", "Zeit", "ID", "Wert", "Einheit", "Status", "AQS/Kal", "Kal.-datum", "Kal.-zeit"};
    for (int c = 0; c < 10; ++c) want += Text(8, c + 1, captions[c]);
    // Nr. and ID become integer cells, the value a number cell, and everything else text; record 1
    // is row 9.
    want += Int(9, 1, 1) + Text(9, 2, "07.03.24") + Text(9, 3, "09:01") + Int(9, 4, 17) + Num(9, 5, 0.52) + Text(9, 6, "NTU") +
            Text(9, 7, "OK") + Text(9, 8, "AQS") + Text(9, 9, "01.03.24") + Text(9, 10, "08:00");
    // The empty value of record 2 has no cell.
    want += Int(10, 1, 2) + Text(10, 2, "07.03.24") + Text(10, 3, "09:02") + Int(10, 4, 18) + Text(10, 6, "NTU") + Text(10, 7, "OK");
    want += Bytes({0x0A, 0x00, 0x00, 0x00});
    EXPECT_EQ(file, want);
    // A clean export shows no box at all.
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(ExportTest, FieldsThatAreNotWhatTheirColumnExpectsKeepTheirText)
{
    // Photometer: NO 0, ID 3, PROG 4 whole numbers; VALUE1 8 and VALUE2 11 numbers.
    const std::string file = Export("Quantilux", "-5;d;t;A12;40000;Fe;AR;1:2;<0.02;mg/l;OK;1,5;x;y\r\n7;d;t;12.5;901;;;;----;;;OVR;;\r\n"
                                                 "8;d;t;1E2;5E1;;;;1e-3;;;-0.5;;");
    // Only the presence of each record is checked, not the whole file.
    auto has = [&](const std::string& record) { return file.find(record) != std::string::npos; };
    EXPECT_TRUE(has(Num(9, 1, -5))) << "a negative whole number is a number cell, not 65531";
    EXPECT_TRUE(has(Text(9, 4, "A12")));
    // 40000 is a whole number above 32767, so it takes a number cell.
    EXPECT_TRUE(has(Num(9, 5, 40000)));
    // A comparison sign keeps the value as text.
    EXPECT_TRUE(has(Text(9, 9, "<0.02")));
    // A decimal comma does not count as a number.
    EXPECT_TRUE(has(Text(9, 12, "1,5")));
    EXPECT_TRUE(has(Int(10, 1, 7)));
    // A fraction in a whole-number column stays text.
    EXPECT_TRUE(has(Text(10, 4, "12.5")));
    EXPECT_TRUE(has(Int(10, 5, 901)));
    EXPECT_TRUE(has(Text(10, 9, "----")));
    EXPECT_TRUE(has(Text(10, 12, "OVR")));
    // Exponent forms are names rather than numbers here.
    EXPECT_TRUE(has(Text(11, 4, "1E2")));
    EXPECT_TRUE(has(Text(11, 5, "5E1")));
    EXPECT_TRUE(has(Text(11, 9, "1e-3")));
    // In a number column, a plain negative fraction is still a number.
    EXPECT_TRUE(has(Num(11, 12, -0.5)));
    EXPECT_TRUE(reporter.boxes.empty()) << "no box per field";
}

TEST_F(ExportTest, NoRecordsAndFailures)
{
    // Lead-in and terminator only: the header block and the captions.
    const std::string file = Export("Nebo 210 T", "");
    // The file still ends with the end record.
    EXPECT_EQ(file.substr(file.size() - 4), Bytes({0x0A, 0x00, 0x00, 0x00}));
    EXPECT_NE(file.find(Text(8, 7, "Status")), std::string::npos);
    // Searches for a text record head with row byte 8, that is, row 9.
    EXPECT_EQ(file.find(Bytes({0x04, 0x00, 0x0A, 0x00, 0x08, 0x00})), std::string::npos) << "nothing in row 9";

    const std::string path = dir.Write("keep.xls", "previous export");
    // The failed export leaves the earlier file as it was.
    EXPECT_FALSE(exporter.SetMVals(Data("", "Quantilux"), path)) << "no measurement text";
    EXPECT_EQ(dir.Read("keep.xls"), "previous export");
    EXPECT_FALSE(exporter.SetMVals(Data("\r\n1\r\n!\r\n>", "Quantilux"), dir.File("no/folder.xls")));
}

TEST_F(ExportTest, EveryFailureIsOneBoxWithItsReason)
{
    // The box says that the export failed and why; the caller adds nothing of its own.
    struct Case {
        const char* what;
        MeasurementDataSet data;
        std::string path;
        std::string reason;
    };
    const std::string records = "\r\n1;a;b;c;0.5;NTU;OK\r\n!\r\n>";
    // The long user text is reported under its header label, because 300 characters exceed the 255
    // that a text cell takes.
    const Case cases[] = {
        {"no folder", {"Nebo 210 T", "N2", "Meier", DateTime{}, records}, dir.File("no/folder.xls"),
         "Die Datei kann nicht geschrieben werden: " + dir.File("no/folder.xls")},
        {"a header text too long for a cell", {"Nebo 210 T", "N2", std::string(300, 'M'), DateTime{}, records},
         dir.File("long.xls"), "Die Angabe „Benutzer:“ im Kopf hat mehr als 255 Zeichen; das Format .xls fasst so lange Texte nicht."},
        {"no records", {"Nebo 210 T", "N2", "Meier", DateTime{}, ""}, dir.File("empty.xls"), "Keine Datensätze importiert!"},
    };
    for (const Case& c : cases) {
        reporter.boxes.clear();
        // The box list is cleared for each case, so exactly one box per failed call is counted.
        EXPECT_FALSE(exporter.SetMVals(c.data, c.path)) << c.what;
        ASSERT_EQ(reporter.boxes.size(), 1u) << c.what;
        EXPECT_EQ(reporter.boxes[0].kind, MsgKind::Error);
        EXPECT_EQ(reporter.boxes[0].text, "Fehler beim Exportieren!\r\n" + c.reason) << c.what;
        // FailureReported tells the caller that the box has already been shown.
        EXPECT_TRUE(exporter.FailureReported()) << c.what;
        // No file is left at the target, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.what;
    }

    // An unexpected error inside is said in the same one box.
    struct FailingDates : DateTimeTexts {
        // The message of the thrown error becomes the reason after the same first line.
        std::string ShortDate(const DateTime&) override { throw std::runtime_error("Datumsformat nicht lesbar"); }
        std::string LongTime(const DateTime&) override { return ""; }
    } failingDates;
    // A second exporter on the same reporter and clock that differs only in its date texts.
    CExportExcel failing(reporter, failingDates, clock);
    reporter.boxes.clear();
    EXPECT_FALSE(failing.SetMVals({"Nebo 210 T", "N2", "Meier", DateTime{}, records}, dir.File("dates.xls")));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "Fehler beim Exportieren!\r\nDatumsformat nicht lesbar");
    EXPECT_TRUE(failing.FailureReported());
    EXPECT_FALSE(std::filesystem::exists(dir.File("dates.xls")));
}

TEST_F(ExportTest, SignOfZeroAndTheIntegerCellBound)
{
    // Photometer: NO 0, ID 3, PROG 4 whole numbers; VALUE1 8 and VALUE2 11 numbers.
    const std::string file = Export("Quantilux", "-0;d;t;32767;32768;;;;-0;;;-0.000;;\r\n0;d;t;+0;-1;;;;0;;;");
    auto has = [&](const std::string& record) { return file.find(record) != std::string::npos; };
    EXPECT_TRUE(has(Num(9, 1, -0.0))) << "-0 keeps its sign bit, an integer cell cannot";
    EXPECT_TRUE(has(Int(9, 4, 32767)));
    EXPECT_TRUE(has(Num(9, 5, 32768))) << "above the integer cell's range: a number cell";
    EXPECT_TRUE(has(Num(9, 9, -0.0)));
    EXPECT_TRUE(has(Num(9, 12, -0.0)));
    // 0 and +0 in whole-number columns become integer cells holding 0.
    EXPECT_TRUE(has(Int(10, 1, 0)));
    EXPECT_TRUE(has(Int(10, 4, 0)));
    // A negative whole number again takes a number cell.
    EXPECT_TRUE(has(Num(10, 5, -1)));
    EXPECT_TRUE(has(Num(10, 9, 0.0)));
    // Plain 0 must come out as positive zero.
    EXPECT_FALSE(has(Num(10, 9, -0.0)));
}

TEST_F(ExportTest, UndefinedCodePageBytesBecomeQuestionMarks)
{
    // U+0081, U+008D, U+008F, U+0090 and U+009D have no Windows-1252 byte; U+20AC maps to 0x80 and
    // U+00FF to 0xFF.
    const std::string file = Export("Nebo 210 T", "1;\u0081\u008D;\u008F\u0090\u009D;;;mg\u0081l;\u20AC\u00FF");
    const std::string want = Text(9, 2, "??") + Text(9, 3, "???");
    // The date and time fields still get their cells, just with question marks.
    EXPECT_NE(file.find(want), std::string::npos);
    // "mg?l" shows a replacement inside a field, while U+20AC and U+00FF stay single bytes.
    EXPECT_NE(file.find(Text(9, 6, "mg?l") + Text(9, 7, "\x80\xFF")), std::string::npos);
}

TEST_F(ExportTest, AFieldTooLongForACellIsLeftOutWithAWarning)
{
    // A 400-digit number is beyond a number cell and, as text, beyond a text cell; 255 nines still
    // make a number.
    const std::string nines(255, '9');
    // Record 1 has 400 sevens in column 5 and 256 dashes in column 9; record 2 has 300 x's in
    // column 2.
    const std::string file = Export("Quantilux", "1;d;t;;" + std::string(400, '7') + ";Fe;;;" + std::string(256, '-') +
                                                     ";mg/l\r\n2;" + std::string(300, 'x') + ";t;;" + nines + ";Cu");
    // The expected run skips the three long cells, while 255 nines still parse and take a number
    // cell.
    EXPECT_NE(file.find(Int(9, 1, 1) + Text(9, 2, "d") + Text(9, 3, "t") + Text(9, 6, "Fe") + Text(9, 10, "mg/l") +
                        Int(10, 1, 2) + Text(10, 3, "t") + Num(10, 5, std::stod(nines)) + Text(10, 6, "Cu") +
                        Bytes({0x0A, 0x00, 0x00, 0x00})),
              std::string::npos)
        << "the cells around the long fields are written, the long ones are not";
    const char* where[] = {"Zeile 9, Spalte E (PROG)", "Zeile 9, Spalte I (Wert 1)", "Zeile 10, Spalte B (Datum)"};
    // One warning per left-out field, in the order in which the fields appear.
    ASSERT_EQ(reporter.boxes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reporter.boxes[i].kind, MsgKind::Warning);
        EXPECT_NE(reporter.boxes[i].text.find(where[i]), std::string::npos) << reporter.boxes[i].text;
    }
}

TEST_F(ExportTest, MoreRecordsThanTheSheetHasRowsWritesNothing)
{
    // Records start in row 9, the format's last row is 65536: 65528 records fit.
    std::string records;
    // 65528 records fill rows 9 through 65536, that is, 65536 - 9 + 1 rows.
    for (int k = 0; k < 65528; ++k) records += "5;\r\n";
    // Drops the last line break, since Export adds its own before the terminator.
    records.resize(records.size() - 2);
    const std::string full = Export("Nebo 210 T", records);
    // The last 17 bytes are the 13-byte integer cell of the last record followed by the 4-byte end
    // record.
    EXPECT_EQ(full.substr(full.size() - 17), Int(65536, 1, 5) + Bytes({0x0A, 0x00, 0x00, 0x00})) << "the last row is used";
    EXPECT_TRUE(reporter.boxes.empty());

    const std::string keep = dir.Write("keep.xls", "previous export");
    // One record more than fits: 65529.
    const std::string tooMany = "\r\n" + records + "\r\n5;\r\n!\r\n>";
    // Refused before anything is written, whether or not the target exists.
    EXPECT_FALSE(exporter.SetMVals(Data(tooMany, "Nebo 210 T"), keep));
    EXPECT_FALSE(exporter.SetMVals(Data(tooMany, "Nebo 210 T"), dir.File("new.xls")));
    EXPECT_EQ(dir.Read("keep.xls"), "previous export");
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.xls")));
    // One box for each refused call.
    ASSERT_EQ(reporter.boxes.size(), 2u);
    EXPECT_EQ(reporter.boxes[0].kind, MsgKind::Error);
    EXPECT_EQ(reporter.boxes[0].text,
              "Fehler beim Exportieren!\r\nDas Format .xls fasst höchstens 65528 Datensätze; die Messdaten haben 65529.");
    EXPECT_TRUE(exporter.FailureReported()) << "the caller adds no second box";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "x.xls and keep.xls only";
}

// The windows repaint during a long export as often as the injected clock says, never on a
// clock of the export's own.
TEST_F(ExportTest, TheRepaintsArePacedOnTheClock)
{
    // Each reading advances the time by step, so with step 0 no time ever passes.
    struct StepClock : Clock {
        int64_t step = 0;
        int64_t now = 0;
        int64_t NowMs() override { return now += step; }
        DateTime Now() override { return {}; }
    };
    const std::string records = "\r\n1;a\r\n2;b\r\n3;c\r\n4;d\r\n!\r\n>";
    // Four records are exported for each step; the expected repaint counts are 0, 2 and 4 for
    // steps 0, 30 and 60.
    for (const int64_t step : {0, 30, 60}) {
        StepClock stepping;
        stepping.step = step;
        int repaints = 0;
        // The fourth argument is the repaint callback, and it is the only thing that raises the
        // count.
        CExportExcel paced(reporter, dates, stepping, [&] { ++repaints; });
        ASSERT_TRUE(paced.SetMVals(Data(records, "Nebo 210 T"), dir.File("p.xls")));
        // Two readings 30 ms apart are not more than 50 ms apart; 60 ms are.
        EXPECT_EQ(repaints, step == 60 ? 4 : step == 30 ? 2 : 0) << step;
    }
}

}  // namespace
}  // namespace kelvra
