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
        pages.assign(1, {});
        return true;
    }
    void SetFontSize(double points) override { fontSize = points; }
    double TextWidth(const std::string& text) override { return static_cast<double>(Utf8Length(text)); }
    double TextHeight(const std::string&) override { return fontSize == 11 ? 1.0 : 0.5; }
    double PrintableWidth() override { return width; }
    double PrintableHeight() override { return pageLines; }
    bool PrintLine(const std::string& text, std::string& error) override
    {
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
    CPrint print{paper, reporter, texts, [this] { ++events; }};
};

TEST_F(PrintTest, AMeasurementListAsThePrinterReceivesIt)
{
    paper.width = 200;
    ASSERT_TRUE(print.PrintMVals("Nebo 210 IR", "N21-7", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, Records(2)));
    EXPECT_EQ(paper.fontSize, 11);
    EXPECT_TRUE(paper.ended);
    const std::string in(12, ' ');
    const std::vector<std::string> expected = {
        "", "", in + "Messgerät: Nebo 210 IR", in + "Seriennummer: N21-7", in + "Benutzer: Meier",
        in + "Datum: 07.03.2024", in + "Zeit: 09:05:03", "",
        in + "Nr.; Datum; Zeit; ID; Wert; Einheit; Status; ",
        in + "1; 07.03.24; 09:01; A; 0.5; NTU; OK; ", in + "2; 07.03.24; 09:01; A; 0.5; NTU; OK; "};
    ASSERT_EQ(paper.pages.size(), 1u);
    EXPECT_EQ(paper.pages[0], expected);
    EXPECT_EQ(events, 2) << "events run after each record";
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(PrintTest, PagesOfFiftyLinesStartWithTwoEmptyLines)
{
    paper.width = 200;
    ASSERT_TRUE(print.PrintMVals("Nebo 210 IR", "", "", DateTime{}, Records(100)));
    EXPECT_EQ(print.LinesPerPage(), 50);
    ASSERT_EQ(paper.pages.size(), 3u);
    // 9 header lines and 41 records; then 2 empty lines and 48 records; then 2 and 11.
    EXPECT_EQ(paper.pages[0].size(), 50u);
    EXPECT_EQ(paper.pages[1].size(), 50u);
    EXPECT_EQ(paper.pages[1][0], "");
    EXPECT_EQ(paper.pages[1][1], "");
    EXPECT_EQ(paper.pages[1][2].substr(12, 4), "42; ");
    EXPECT_EQ(paper.pages[2].size(), 13u);
    EXPECT_EQ(paper.pages[2].back().substr(12, 5), "100; ");
}

TEST_F(PrintTest, ALineWiderThanThePageIsCutNotWrapped)
{
    paper.width = 48;  // the cut falls inside "OKäöü": whole characters go, never half of one
    ASSERT_TRUE(print.PrintMVals("Nebo 210 IR", "", "", DateTime{}, Records(1, "äöü")));
    const std::string& record = paper.pages[0].back();
    EXPECT_EQ(Utf8Length(record), 48u);
    EXPECT_EQ(record, std::string(12, ' ') + "1; 07.03.24; 09:01; A; 0.5; NTU; OKä");
    EXPECT_EQ(paper.Printed(), 10) << "no line was wrapped onto another";
}

TEST_F(PrintTest, AFailingPrinterFailsTheJobWithoutEndingIt)
{
    paper.failAtLine = 5;
    EXPECT_FALSE(print.PrintMVals("Quantilux", "", "", DateTime{}, Records(3)));
    EXPECT_FALSE(paper.ended);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "Fehler beim Drucken!\r\nPapierstau");
    EXPECT_TRUE(print.FailureReported());

    paper.printers = 0;
    EXPECT_FALSE(print.PrinterAvailable());
    paper.printers = 2;
    EXPECT_TRUE(print.PrinterAvailable());
    EXPECT_EQ(print.PrinterName(), "PDF");

    paper.failAtLine = -1;
    paper.pageLines = 2.4;  // no line left on the page after the two the rule keeps free
    EXPECT_FALSE(print.PrintMVals("Quantilux", "", "", DateTime{}, Records(1)));
}

}  // namespace
}  // namespace kelvra
