/*
 * Checks the printed form of a calibration protocol. CalProtocolPrintLines turns the record held
 * by the fixture's CCalProtocol into text lines, each indented by twelve spaces, with German
 * labels and with dates, times and decimal separator taken from GermanDateTimes. Two tests compare
 * a pH and a turbidity protocol with what the meter answered, and a third hands PrintCalProtocol a
 * stub printer to show that no print job begins without a protocol.
 */
#include "calprot/CalProtocolPrint.h"

#include "calprot/CalProtocolFixture.h"
#include "measure/CPrint.h"

namespace kelvra {
namespace {

using test::CalProtocolTest;

// The indent of every text line. "Typ:" is checked as the first 16 characters: twelve of indent
// and four of label.
const std::string in(12, ' ');
// The printing time, which shows as 12.12.2026 16:45:00 through the German formats.
const DateTime kNow{2026, 12, 12, 16, 45, 0};

TEST_F(CalProtocolTest, APHProtocolOfTwoPointsAsPrinted)
{
    Connect("Quantilux pH");
    Answer("U.586", "P,2024,3,15,14,5,9,0,-59.16,3,4,7,0,1,2,4.01,172,25.0,7.00,-3,25.1");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    std::vector<std::string> lines;
    ASSERT_TRUE(CalProtocolPrintLines(protocol, dateTimes, kNow, lines));
    const std::vector<std::string> head = {"", "", in + "Kalibrierprotokoll - pH", in + "12.12.2026 16:45:00", "",
                                           in + "Messgerät: Quantilux pH", in + "Seriennummer: S-1", in + "Benutzer: Meier",
                                           "", in + "Datum: 15.03.2024", in + "Zeit: 14:05:09", in + "Intervall: 7 Tag(e)"};
    ASSERT_GE(lines.size(), head.size() + 8);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), head);
    EXPECT_EQ(lines[12].substr(0, 16), in + "Typ:");
    // The meter shows this slope in per cent: 100,0 % with the user's separator.
    std::string slopeLine;
    for (const std::string& l : lines)
        if (l.rfind(in + "Steigung: ", 0) == 0) slopeLine = l;
    EXPECT_EQ(slopeLine, in + "Steigung: 100,0 %");
    // Each calibration point is one line of number, value, mV and °C, parted by tabs. A count of 2
    // prints #1 and #2 only.
    EXPECT_NE(std::find(lines.begin(), lines.end(), in + "#1\t4.01\t172 mV\t25.0 °C"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), in + "#2\t7.00\t-3 mV\t25.1 °C"), lines.end());
    for (const std::string& l : lines) EXPECT_EQ(l.find("#3"), std::string::npos);
}

TEST_F(CalProtocolTest, ATurbidityProtocolOfThreeStandardsAsPrinted)
{
    Connect("Nebo 650 IR");
    Answer("U.587", "T,2024,3,14,8,30,0,90,3-P StdCAL,3,0.02,10.0,100");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, true));
    ASSERT_TRUE(protocol.SetChargeID({"SET-1", "03/2026", "Hersteller AG", {"L1", "L2", "L3", "", ""}}));
    std::vector<std::string> lines;
    ASSERT_TRUE(CalProtocolPrintLines(protocol, dateTimes, kNow, lines));
    EXPECT_EQ(lines[2], in + "Kalibrierprotokoll - Trübung");
    // Only the three standards in use get a lot line, each led by its standard and FNU/NTU. The
    // empty fourth and fifth print none, and a blank line ends the text.
    const std::vector<std::string> tail = {"", in + "Set-Charge: SET-1", in + "Ablaufdatum: 03/2026",
                                           in + "Hersteller: Hersteller AG", in + "0.02 FNU/NTU: L1 OK",
                                           in + "10.0 FNU/NTU: L2 OK", in + "100 FNU/NTU: L3 OK", ""};
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
}

// A stub printer on which every call succeeds; jobs counts the documents begun.
struct CountingPrinter : Printer {
    int jobs = 0;
    int PrinterCount() override { return 1; }
    std::string DefaultPrinterName() override { return "P"; }
    bool BeginDocument(std::string&) override { return ++jobs, true; }
    void SetFontSize(double) override {}
    double TextWidth(const std::string&) override { return 1; }
    double TextHeight(const std::string&) override { return 1; }
    double PrintableWidth() override { return 100; }
    double PrintableHeight() override { return 60; }
    bool PrintLine(const std::string&, std::string&) override { return true; }
    bool NewPage(std::string&) override { return true; }
    bool EndDocument(std::string&) override { return true; }
};

TEST_F(CalProtocolTest, WithoutAProtocolNothingGoesToThePrinter)
{
    CountingPrinter printer;
    CPrint print(printer, reporter, dateTimes);
    // Without a protocol the print fails before any document is begun.
    EXPECT_FALSE(PrintCalProtocol(print, protocol, dateTimes, kNow));
    EXPECT_EQ(printer.jobs, 0);
}

}  // namespace
}  // namespace kelvra
