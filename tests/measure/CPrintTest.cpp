/*
 * Tests CPrint, which lays measurement lists and plain lines out on pages through the Printer
 * interface. PaperPrinter measures one unit per character and, at 11 points, one unit per line, so
 * positions in the expectations are counts of characters and lines; each page it receives is
 * stored as a vector of lines. PrintMVals prints eight header lines, the column titles and one
 * line per record, breaks lines wider than the page after a "; " separator, repeats the titles on
 * later pages and ends each page with an empty line and its page number. FixedTexts fixes the date
 * and time texts; the callback handed to CPrint counts events.
 */
#include "measure/CPrint.h"

#include <gtest/gtest.h>

#include "core/CodePage.h"
#include "core/Platform.h"
#include "core/Reporter.h"

namespace kelvra {
namespace {

// A page of a given number of lines, one unit per character, that keeps what is printed.
struct PaperPrinter : Printer {
    int printers = 1;
    double pageLines = 52;   // printable height in line heights: 50 lines per page after "minus 2"
    double width = 60;       // characters per line
    double fontSize = 0;
    bool begun = false, ended = false;
    int failAtLine = -1;     // the printer fails when this line is printed
    std::vector<std::vector<std::string>> pages;

    int PrinterCount() override { return printers; }
    std::string DefaultPrinterName() override { return "PDF"; }
    bool BeginDocument(std::string&) override
    {
        begun = true;
        // Each document starts over with one empty page, so a test that prints several times
        // inspects only the last job.
        pages.assign(1, {});
        return true;
    }
    void SetFontSize(double points) override { fontSize = points; }
    // Utf8Length counts characters rather than bytes, so an umlaut is one unit wide.
    double TextWidth(const std::string& text) override { return static_cast<double>(Utf8Length(text)); }
    // Only 11 points measure a full line; any other size measures half, so the line counts below
    // hold only once CPrint has set 11.
    double TextHeight(const std::string&) override { return fontSize == 11 ? 1.0 : 0.5; }
    double PrintableWidth() override { return width; }
    double PrintableHeight() override { return pageLines; }
    bool PrintLine(const std::string& text, std::string& error) override
    {
        // Printed counts lines already stored on all pages, so failAtLine 5 lets five lines
        // through and fails the sixth without storing it.
        if (failAtLine >= 0 && Printed() == failAtLine) {
            error = "Papierstau";
            return false;
        }
        pages.back().push_back(text);
        return true;
    }
    bool NewPage(std::string&) override
    {
        pages.emplace_back();
        return true;
    }
    bool EndDocument(std::string&) override
    {
        ended = true;
        return true;
    }
    int Printed() const
    {
        int n = 0;
        for (const auto& p : pages) n += static_cast<int>(p.size());
        return n;
    }
};

struct FixedTexts : DateTimeTexts {
    std::string ShortDate(const DateTime&) override { return "07.03.2024"; }
    std::string LongTime(const DateTime&) override { return "09:05:03"; }
};

// Builds a transfer text of n seven-field records between lead-in and terminator; extra is
// appended to each record's last field to widen it.
std::string Records(int n, const std::string& extra = "")
{
    std::string text = "\r\n";
    for (int i = 1; i <= n; ++i) text += std::to_string(i) + ";07.03.24;09:01;A;0.5;NTU;OK" + extra + "\r\n";
    return text + "!\r\n>";
}

class PrintTest : public ::testing::Test {
protected:
    PaperPrinter paper;
    FixedTexts texts;
    RecordingReporter reporter;
    int events = 0;
    // The callback counts every event CPrint raises.
    CPrint print{paper, reporter, texts, [this] { ++events; }};
};

// The indent in front of every printed line: 12 blanks.
const std::string in(12, ' ');
const std::string more(16, ' ');  // where a broken line continues

// The foot line of a page, indented like the text.
std::string Foot(int page, int pages) { return in + "Seite " + std::to_string(page) + " von " + std::to_string(pages); }

TEST_F(PrintTest, AMeasurementListAsThePrinterReceivesIt)
{
    // 200 characters keep every line whole.
    paper.width = 200;
    ASSERT_TRUE(print.PrintMVals({"Nebo 210 IR", "N21-7", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, Records(2)}));
    EXPECT_EQ(paper.fontSize, 11);
    EXPECT_TRUE(paper.ended);
    std::vector<std::string> expected = {
        "", "", in + "Messgerät: Nebo 210 IR", in + "Seriennummer: N21-7", in + "Benutzer: Meier",
        in + "Datum: 07.03.2024", in + "Zeit: 09:05:03", "",
        in + "Nr.; Datum; Zeit; ID; Wert; Einheit; Status; ",
        in + "1; 07.03.24; 09:01; A; 0.5; NTU; OK; ", in + "2; 07.03.24; 09:01; A; 0.5; NTU; OK; "};
    // The foot at the bottom of the page: an empty line and the page's number.
    expected.resize(48);
    // The eleven printed lines are padded with empty ones to 48; the empty line and the foot
    // complete the page's 50.
    expected.push_back("");
    expected.push_back(Foot(1, 1));
    ASSERT_EQ(paper.pages.size(), 1u);
    EXPECT_EQ(paper.pages[0], expected);
    // Two records and one page give 3 events.
    EXPECT_EQ(events, 3) << "events run after each record and each page";
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(PrintTest, EveryPageAfterTheFirstStartsWithTheColumnTitlesAndEveryPageEndsWithItsNumber)
{
    paper.width = 200;
    ASSERT_TRUE(print.PrintMVals({"Nebo 210 IR", "", "", DateTime{}, Records(100)}));
    // 52 units of height at one unit per line, minus 2, leave 50 lines per page.
    EXPECT_EQ(print.LinesPerPage(), 50);
    ASSERT_EQ(paper.pages.size(), 3u);
    // 48 lines above the foot: 9 header lines and 39 records; then 2 empty lines, the titles and
    // 45 records; then the same top and the last 16.
    const std::string titles = in + "Nr.; Datum; Zeit; ID; Wert; Einheit; Status; ";
    for (size_t p = 0; p < 3; ++p) {
        const auto& page = paper.pages[p];
        ASSERT_EQ(page.size(), 50u) << p;
        EXPECT_EQ(page[48], "");
        EXPECT_EQ(page[49], Foot(static_cast<int>(p) + 1, 3));
        if (p == 0) continue;
        EXPECT_EQ(page[0], "");
        EXPECT_EQ(page[1], "");
        EXPECT_EQ(page[2], titles) << p;
    }
    EXPECT_EQ(paper.pages[0][8], titles);
    // Worked numbers: records 1 to 39 fill indices 9 to 47 of page 1, records 40 to 84 start at
    // index 3 of page 2, and records 85 to 100 take indices 3 to 18 of page 3; substr(12, …) skips
    // the indent.
    EXPECT_EQ(paper.pages[0][47].substr(12, 4), "39; ");
    EXPECT_EQ(paper.pages[1][3].substr(12, 4), "40; ");
    EXPECT_EQ(paper.pages[2][3].substr(12, 4), "85; ");
    EXPECT_EQ(paper.pages[2][18].substr(12, 5), "100; ");
    EXPECT_EQ(paper.pages[2][19], "") << "the last page is filled up to its foot";
}

TEST_F(PrintTest, ALineWiderThanThePageContinuesAfterASeparatorAndOnlyAFieldWiderThanThePageIsCut)
{
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::string> printed;
    };
    // Traces at 40 characters: case 1's indent plus four fields makes 36 and the fifth would reach
    // 42, so it opens the continuation line; case 3's 40 x's are cut to the 28 left after the
    // indent; case 4's 12 + 12 + 16 characters reach exactly 40, each umlaut counting one.
    const std::vector<Case> cases = {
        {"broken after the last separator that fits", in + "aaaa; bbbb; cccc; dddd; eeee; ffff; ",
         {in + "aaaa; bbbb; cccc; dddd; ", more + "eeee; ffff; "}},
        {"the blank after the last separator may reach past the edge", in + std::string(27, 'a') + "; ",
         {in + std::string(27, 'a') + "; "}},
        {"a field wider than the page is cut, the next ones print whole", in + std::string(40, 'x') + "; b; c; ",
         {in + std::string(28, 'x'), more + "b; c; "}},
        {"a line without separators is cut in whole characters", in + "Hersteller: " + "Labor äöü Süd Nord Ost",
         {in + "Hersteller: " + "Labor äöü Süd No"}},
        {"each field goes whole to the line it starts on", in + "a; " + std::string(20, 'b') + "; " + std::string(20, 'c') + "; ",
         {in + "a; " + std::string(20, 'b') + "; ", more + std::string(20, 'c') + "; "}},
    };
    // 28 characters remain after the 12-blank indent, 24 after the 16-blank continuation indent.
    paper.width = 40;
    for (const Case& c : cases) {
        // PrintLines prints only the given lines, without the measurement header, so a page starts
        // with them.
        ASSERT_TRUE(print.PrintLines({c.line})) << c.what;
        ASSERT_EQ(paper.pages.size(), 1u) << c.what;
        const std::vector<std::string> printed(paper.pages[0].begin(), paper.pages[0].begin() + c.printed.size());
        EXPECT_EQ(printed, c.printed) << c.what;
        // The line after the expected ones is empty, so the input produced no further line.
        EXPECT_EQ(paper.pages[0][c.printed.size()], "") << c.what;
    }
}

TEST_F(PrintTest, BrokenLinesCountForPageBreaksAndARecordStaysOnOnePage)
{
    // Every record takes two lines on a page 48 characters wide, and so do the titles; 47 lines
    // above the foot leave one line on the first page after 18 records.
    paper.width = 48;
    // 51 units give 49 lines, 47 above the foot; header and two title lines fill indices 0 to 9,
    // 18 two-line records fill 10 to 45, and index 46 alone cannot hold record 19.
    paper.pageLines = 51;
    const std::string tail(20, 'z');
    ASSERT_TRUE(print.PrintMVals({"Nebo 210 IR", "", "", DateTime{}, Records(39, tail)}));
    const std::vector<std::string> titles = {in + "Nr.; Datum; Zeit; ID; Wert; Einheit; ", more + "Status; "};
    ASSERT_EQ(paper.pages.size(), 2u);
    EXPECT_EQ(paper.pages[0][8], titles[0]);
    EXPECT_EQ(paper.pages[0][9], titles[1]);
    EXPECT_EQ(paper.pages[0][44].substr(12, 4), "18; ");
    EXPECT_EQ(paper.pages[0][45], more + "OK" + tail + "; ");
    EXPECT_EQ(paper.pages[0][46], "") << "record 19 does not fit whole and goes to the next page";
    EXPECT_EQ(paper.pages[1][2], titles[0]);
    EXPECT_EQ(paper.pages[1][3], titles[1]);
    EXPECT_EQ(paper.pages[1][4].substr(12, 4), "19; ");
    // Every record printed whole, each of its lines within the page.
    std::string all;
    for (const auto& page : paper.pages)
        for (const std::string& line : page) {
            // The blank after a line's last "; " may reach past the edge.
            EXPECT_LE(Utf8Length(line.substr(0, line.find_last_not_of(' ') + 1)), 48u) << line;
            all += line + "\n";
        }
    for (int i = 1; i <= 39; ++i)
        EXPECT_NE(all.find(in + std::to_string(i) + "; 07.03.24; 09:01; A; 0.5; NTU; \n" + more + "OK" + tail + "; \n"),
                  std::string::npos) << i;
    EXPECT_EQ(paper.pages[1].back(), Foot(2, 2));
}

TEST_F(PrintTest, APageOfASingleLineStillPrintsEveryLine)
{
    paper.width = 200;
    // 5 units leave 3 lines: one printed line and the foot's two.
    paper.pageLines = 5;  // three lines: one for the printout, two for the foot
    ASSERT_TRUE(print.PrintMVals({"Nebo 210 IR", "", "", DateTime{}, Records(2)}));
    // 8 header lines, 1 title line and 2 records give 11 lines, one per page.
    ASSERT_EQ(paper.pages.size(), 11u) << "8 header lines, the titles, 2 records";
    EXPECT_EQ(paper.pages[10], (std::vector<std::string>{in + "2; 07.03.24; 09:01; A; 0.5; NTU; OK; ", "", Foot(11, 11)}));
}

TEST_F(PrintTest, AFailingPrinterFailsTheJobWithoutEndingIt)
{
    paper.failAtLine = 5;
    EXPECT_FALSE(print.PrintMVals({"Quantilux", "", "", DateTime{}, Records(3)}));
    // EndDocument is not called after the failure.
    EXPECT_FALSE(paper.ended);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    // The box joins a fixed text and the printer's error message with CRLF.
    EXPECT_EQ(reporter.boxes[0].text, "Fehler beim Drucken!\r\nPapierstau");
    EXPECT_TRUE(print.FailureReported());

    // PrinterAvailable follows PrinterCount, and PrinterName the default printer's name.
    paper.printers = 0;
    EXPECT_FALSE(print.PrinterAvailable());
    paper.printers = 2;
    EXPECT_TRUE(print.PrinterAvailable());
    EXPECT_EQ(print.PrinterName(), "PDF");

    paper.failAtLine = -1;
    // 4.4 units give two whole lines, both taken by the foot, so the job fails with its own
    // message.
    paper.pageLines = 4.4;  // the two lines the rule keeps free and the foot leave no line to print on
    EXPECT_FALSE(print.PrintMVals({"Quantilux", "", "", DateTime{}, Records(1)}));
    EXPECT_EQ(reporter.boxes.back().text, "Fehler beim Drucken!\r\nDer Drucker meldet keine nutzbare Seitengröße.");
}

}  // namespace
}  // namespace kelvra
