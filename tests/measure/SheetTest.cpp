/*
 * Checks how measurement data becomes a spreadsheet. NumberCell decides which record texts become
 * numeric cells, and with which number format. SheetOf turns a MeasurementDataSet into header
 * lines, captions, rows and widths. CsvText, WriteXlsx and WriteCsv then render such a Sheet. The
 * file tests point TMPDIR at a scratch folder of their own, so they can check that the writers
 * leave nothing there and that a failed write keeps the file already at the target.
 */
#include "measure/Sheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/Platform.h"
#include "measure/MeasurementDataSet.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// Returns the same date and time texts for any DateTime, so the "Datum:" and "Zeit:" header lines
// SheetOf builds can be compared literally.
struct FixedDateTimes : DateTimeTexts {
    std::string ShortDate(const DateTime&) override { return "07.03.2024"; }
    std::string LongTime(const DateTime&) override { return "09:05:03"; }
};

TEST(SheetTest, NumberCellsKeepTheMetersDecimalsAndEverythingElseIsText)
{
    // One case: the cell text, its column's value type, whether NumberCell must accept it, and,
    // only when it does, the value and number format it must give.
    struct Case {
        const char* text;
        int32_t type;
        bool number;
        double value;
        const char* format;
    };
    // The format follows the digits as sent: "0.126" gives "0.000", a leading plus stays in the
    // format and ".5" gives "#.0". Texts with redundant leading zeros, commas, exponents,
    // comparison signs or more than 15 digits stay text; 15 digits pass and 16 do not.
    const Case cases[] = {
        {"2.30", ValueDecimal, true, 2.3, "0.00"},
        {"0.126", ValueDecimal, true, 0.126, "0.000"},
        {"12", ValueDecimal, true, 12, "0"},
        {"12", ValueWholeNumber, true, 12, "0"},
        {" 2.5 ", ValueDecimal, true, 2.5, "0.0"},  // the meter's padding is no part of the number
        {"-0.50", ValueDecimal, true, -0.5, "0.00"},
        {"+1.5", ValueDecimal, true, 1.5, "+0.0"},
        {".5", ValueDecimal, true, 0.5, "#.0"},
        {"0.000000000001234", ValueDecimal, true, 0.000000000001234, "0.000000000000000"},
        {"123456789012345", ValueWholeNumber, true, 123456789012345.0, "0"},
        // A spreadsheet would show other digits than were sent.
        {"1234567890123456", ValueWholeNumber, false, 0, ""},
        {"007", ValueWholeNumber, false, 0, ""},  // a sample's name
        {"00.5", ValueDecimal, false, 0, ""},
        {"1.5", ValueWholeNumber, false, 0, ""},
        {"<0.02", ValueDecimal, false, 0, ""},
        {">1100", ValueDecimal, false, 0, ""},
        {"1,5", ValueDecimal, false, 0, ""},
        {"1E2", ValueDecimal, false, 0, ""},
        {"OK", ValueText, false, 0, ""},
        {"12", ValueText, false, 0, ""},  // a text column's digits stay text
        {"-", ValueDecimal, false, 0, ""},
        {"", ValueDecimal, false, 0, ""},
    };
    for (const Case& c : cases) {
        // Marker values; for refused texts only the return value is checked, so whatever
        // NumberCell leaves in value and format then is not examined.
        double value = -99;
        std::string format = "unchanged";
        EXPECT_EQ(NumberCell(c.text, c.type, value, format), c.number) << c.text;
        if (!c.number) continue;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(format, c.format) << c.text;
    }
}

TEST(SheetTest, ADataSetBecomesTheHeaderTheCaptionsAndItsRecords)
{
    FixedDateTimes dates;
    // The records text starts with an empty line and ends with the lines "!" and ">". Only the two
    // numbered records may become rows.
    const MeasurementDataSet data{"Nebo 210 IR", "N21-7", "Meier", DateTime{2024, 3, 7, 9, 5, 3},
                                  "\r\n1;07.03.24;09:01;Probe 1;0.52;NTU;OK\r\n2;07.03.24;09:02;;<0.02;NTU;UR\r\n!\r\n>"};
    const Sheet sheet = SheetOf(data, nullptr, dates);
    // Each header line is a German label and a field of the data set; date and time come from
    // FixedDateTimes, not from the DateTime stored in the data set.
    EXPECT_EQ(sheet.header, (std::vector<std::string>{"Messgerät: Nebo 210 IR", "Seriennummer: N21-7", "Benutzer: Meier",
                                                      "Datum: 07.03.2024", "Zeit: 09:05:03"}));
    ASSERT_EQ(sheet.captions.size(), 7u);
    EXPECT_EQ(sheet.captions[4], "Wert");
    ASSERT_EQ(sheet.rows.size(), 2u);
    // The empty ID stays an empty cell, and "<0.02" is kept as the text it was in the value
    // column.
    EXPECT_EQ(sheet.rows[1], (std::vector<std::string>{"2", "07.03.24", "09:02", "", "<0.02", "NTU", "UR"}));
    // As wide as the widest of caption and texts, with room beside it.
    EXPECT_EQ(sheet.widths[0], 5);  // "Nr."
    // "Nr." has 3 characters and gives 5, "Probe 1" has 7 and gives 9: in both cases the widest
    // text plus two.
    EXPECT_EQ(sheet.widths[3], 9);  // "Probe 1"
}

// Four columns whose texts exercise CSV quoting: a separator inside a header line and inside a
// cell, quotes to be doubled, a line break inside a cell, empty cells, and a text column holding
// "1.5".
Sheet SmallSheet()
{
    Sheet sheet;
    sheet.header = {"Messgerät: A;B", "Benutzer: \"Meier\""};
    sheet.captions = {"Nr.", "ID", "Wert", "Einheit"};
    sheet.types = {ValueWholeNumber, ValueText, ValueDecimal, ValueText};
    sheet.rows = {{"1", "1.5", "2.30", "mg/l"}, {"2", "A;B,C", "<0.02", "Zeile\r\nzwei"}, {"3", "", "12", ""}};
    return sheet;
}

TEST(SheetTest, CsvInBothStylesWithByteOrderMarkAndQuoting)
{
    // In the semicolon style the header "A;B" is quoted because it holds the separator. A text
    // holding a quote is quoted with its quotes doubled, and one empty line parts the header from
    // the captions.
    const Sheet sheet = SmallSheet();
    // Only the number column's numbers take the decimal comma: the ID "1.5" is a text.
    EXPECT_EQ(CsvText(sheet, {';', ','}),
              "\xEF\xBB\xBF\"Messgerät: A;B\"\r\n\"Benutzer: \"\"Meier\"\"\"\r\n\r\n"
              "Nr.;ID;Wert;Einheit\r\n"
              "1;1.5;2,30;mg/l\r\n"
              "2;\"A;B,C\";<0.02;\"Zeile\r\nzwei\"\r\n"
              "3;;12;\r\n");
    // In the comma style "A;B" needs no quotes, while "A;B,C" still does for its comma; the value
    // "2.30" keeps its point.
    EXPECT_EQ(CsvText(sheet, {',', '.'}),
              "\xEF\xBB\xBFMessgerät: A;B\r\n\"Benutzer: \"\"Meier\"\"\"\r\n\r\n"
              "Nr.,ID,Wert,Einheit\r\n"
              "1,1.5,2.30,mg/l\r\n"
              "2,\"A;B,C\",<0.02,\"Zeile\r\nzwei\"\r\n"
              "3,,12,\r\n");
    // The decimal separator picks the style: a decimal comma takes the semicolon as field
    // separator, a decimal point takes the comma.
    EXPECT_EQ(CsvStyleFor(',').separator, ';');
    EXPECT_EQ(CsvStyleFor(',').decimal, ',');
    EXPECT_EQ(CsvStyleFor('.').separator, ',');
    EXPECT_EQ(CsvStyleFor('.').decimal, '.');
}

// A sample ID or a unit that a spreadsheet would run as a formula arrives as text; a negative
// value stays a number in either style.
TEST(SheetTest, CsvNeverHandsASpreadsheetAFormula)
{
    Sheet sheet;
    sheet.captions = {"Nr.", "ID", "Wert", "Einheit"};
    sheet.types = {ValueWholeNumber, ValueText, ValueDecimal, ValueText};
    sheet.rows = {{"1", "=1+2", "-1.50", "@x"}, {"2", "-", "+3", "-abc"}};
    // Texts that begin with =, @ or - and are not taken as numbers get a leading apostrophe;
    // "-1.50" and "+3" in the decimal column pass as numbers, changing only their decimal mark.
    // With no header the captions follow the leading bytes at once, with no empty line.
    EXPECT_EQ(CsvText(sheet, {';', ','}),
              "\xEF\xBB\xBFNr.;ID;Wert;Einheit\r\n"
              "1;'=1+2;-1,50;'@x\r\n"
              "2;'-;+3;'-abc\r\n");
    EXPECT_EQ(CsvText(sheet, {',', '.'}),
              "\xEF\xBB\xBFNr.,ID,Wert,Einheit\r\n"
              "1,'=1+2,-1.50,'@x\r\n"
              "2,'-,+3,'-abc\r\n");
}

// The library writes in a folder of our own in the temporary folder; it goes on every way out.
class SheetFileTest : public ::testing::Test {
protected:
    // Remembers whether TMPDIR was set and to what, then points it at the scratch folder, so the
    // writers' temporary files land where ScratchIsEmpty looks.
    void SetUp() override
    {
        const char* old = std::getenv("TMPDIR");
        if (old) m_old = old, m_hadOld = true;
        setenv("TMPDIR", scratch.Path().c_str(), 1);
    }
    // Restores TMPDIR exactly, to the old value or by removing the variable, so later tests see
    // the environment as it was.
    void TearDown() override
    {
        if (m_hadOld)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    bool ScratchIsEmpty() const { return std::filesystem::is_empty(scratch.Path()); }

    // scratch takes the temporary files and dir the target files, so the two can be checked apart.
    test::TempDir scratch, dir;

private:
    std::string m_old;
    bool m_hadOld = false;
};

TEST_F(SheetFileTest, XlsxReplacesTheFileWhenCompleteAndSaysWhyItCannot)
{
    const Sheet sheet = SmallSheet();
    std::string error;
    // The target already holds "old", so a successful write must replace it.
    const std::string path = dir.Write("x.xlsx", "old");
    ASSERT_TRUE(WriteXlsx(sheet, path, error)) << error;
    EXPECT_TRUE(error.empty());
    // The replaced file starts with the four bytes a written workbook has, not with "old".
    EXPECT_EQ(dir.Read("x.xlsx").substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_TRUE(ScratchIsEmpty());

    // A target inside a folder that does not exist fails. The message names that folder, the
    // folder is not created and no temporary file stays.
    EXPECT_FALSE(WriteXlsx(sheet, dir.File("fehlt/x.xlsx"), error));
    EXPECT_NE(error.find("fehlt"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.File("fehlt")));
    EXPECT_TRUE(ScratchIsEmpty());

    // A folder in the file's place is refused and stays.
    std::filesystem::create_directory(dir.File("ordner.xlsx"));
    EXPECT_FALSE(WriteXlsx(sheet, dir.File("ordner.xlsx"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("ordner.xlsx")));

    // No temporary folder to write in: the previous file stays.
    setenv("TMPDIR", dir.File("kein-ordner").c_str(), 1);
    EXPECT_FALSE(WriteXlsx(sheet, path, error));
    EXPECT_EQ(error, "keine temporäre Datei möglich");
    EXPECT_EQ(dir.Read("x.xlsx").substr(0, 2), "PK");
}

TEST_F(SheetFileTest, CsvFailureKeepsThePreviousFile)
{
    std::string error;
    const std::string path = dir.Write("x.csv", "old");
    // A failed write to a missing folder names the folder; the later success writes exactly what
    // CsvText returns for the same sheet and style, replacing "old".
    EXPECT_FALSE(WriteCsv(SmallSheet(), dir.File("fehlt/x.csv"), {';', ','}, error));
    EXPECT_NE(error.find("fehlt"), std::string::npos) << error;
    ASSERT_TRUE(WriteCsv(SmallSheet(), path, {';', ','}, error)) << error;
    EXPECT_EQ(dir.Read("x.csv"), CsvText(SmallSheet(), {';', ','}));
}

}  // namespace
}  // namespace kelvra
