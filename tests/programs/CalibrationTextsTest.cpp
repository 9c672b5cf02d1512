// The calibration section's texts without a window: pair fields read and tidied, the figures as
// the labels show them, the transferred values, and the reasons a line cannot be computed.
#include "programs/CalibrationTexts.h"

#include <gtest/gtest.h>

#include "core/Reporter.h"
#include "programs/CMath.h"
#include "support/GermanLocale.h"

namespace kelvra {
namespace {

class CalibrationTexts : public ::testing::Test {
protected:
    // Reads the pairs as the editor does and computes the line; the message shown, or "".
    std::string Compute(const std::vector<std::string>& xs, const std::vector<std::string>& ys, CalLine& line)
    {
        std::vector<double> x, y;
        std::string message;
        if (!ReadCalPairs(xs, ys, x, y, message)) return message;
        CalculateLine(calibration, x, y, line, message);
        return message;
    }
    CMath math;
    RecordingReporter reporter;
    CCalibration calibration{math, reporter};
};

TEST_F(CalibrationTexts, PairFieldsAreTidiedAndTypingIsKept)
{
    const struct {
        const char* typed;
        const char* left;
    } cases[] = {
        {"0,25", "0.25"}, {"1.50", "1.5"},  {"2e1", "20"},    {"-.5", "-0.5"}, {" 3 ", "3"},     {"0.00001", "0.00001"},
        {"abc", "abc"},   {"1.5x", "1.5x"}, {"1,5,0", "1,5,0"}, {"  ", ""},      {"", ""},       {"-0", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalisedPairText(c.typed), c.left) << c.typed;
}

TEST_F(CalibrationTexts, TheWorkedExampleAsTheLabelsAndTheTransferShowIt)
{
    CalLine line;
    EXPECT_EQ(Compute({"0", "0.5", "1", "1,5", "2"}, {"0.002", "0.101", "0.199", "0.305", "0.398"}, line), "");
    const std::array<std::string, 9> shown = CalFigureTexts(line, "mg/l");
    EXPECT_EQ(shown[0], "1.800E-03");
    EXPECT_EQ(shown[1], "1.992E-01  1/(mg/l)");
    EXPECT_EQ(shown[2], "2.010E-01");
    EXPECT_EQ(shown[3], "1.000E+00  mg/l");
    EXPECT_EQ(shown[4], "5");
    EXPECT_EQ(shown[6], "1.5  %");
    for (int i : {5, 7, 8}) EXPECT_TRUE(shown[i].size() == 15 && shown[i].ends_with("  mg/l")) << shown[i];
    EXPECT_EQ(CalTransferText(line.a0), "0.0018");
    EXPECT_EQ(CalTransferText(line.a1), "0.1992");
    // Four digits, plain decimals, never an exponent; rounding noise shows no minus sign.
    EXPECT_EQ(CalTransferText(0.000019996), "0.00002");
    EXPECT_EQ(CalTransferText(-1234.56), "-1235");
    EXPECT_EQ(CalTransferText(123456), "123500");
    EXPECT_EQ(CalFigureTexts(CalLine{0, 1, 0, 1, 0, -0.04, 0, 0, 3}, "mg/l")[6], "0.0  %");
}

TEST_F(CalibrationTexts, EveryRefusalSaysWhy)
{
    const struct {
        std::vector<std::string> x, y;
        std::string message;
    } cases[] = {
        {{"0", "1", "2"}, {"0.1", "abc", "0.3"}, "Wertepaar 2: „abc“ ist keine Zahl."},
        // A wrong field after the pairs taken is refused too: it was typed to be used.
        {{"0", "1", "2", "", "4x"}, {"0.1", "0.2", "0.3", "", "0.5"}, "Wertepaar 5: „4x“ ist keine Zahl."},
        {{"0", "1"}, {"0.1", "0.2"}, "Bitte mindestens 3 Wertepaare eingeben!"},
        {{"0", "1", "2", "3"}, {"0.1", "", "0.3", "0.4"},
         "Bitte mindestens 3 Wertepaare eingeben!\r\n"
         "Wertepaar 2 hat nur einen Wert; berechnet werden nur die vollständigen Wertepaare davor."},
        {{"0.1", "0.1", "0.1"}, {"1", "2", "3"},
         "Fehler bei der Berechnung!\r\nAlle Konzentrationen sind gleich; durch diese Wertepaare geht keine Gerade."},
        {{"1", "2", "3"}, {"0.5", "0.5", "0.5"},
         "Fehler bei der Berechnung!\r\nDie Steigung ist null: die Extinktion ändert sich nicht mit der Konzentration."},
    };
    for (const auto& c : cases) {
        CalLine line;
        EXPECT_EQ(Compute(c.x, c.y, line), c.message) << c.message;
    }
    EXPECT_TRUE(reporter.boxes.empty());
    // A reason the calculation has reported itself is not repeated.
    CalLine line;
    EXPECT_EQ(Compute({"-1", "0", "1"}, {"0.1", "0.2", "0.3"}, line), "");
    ASSERT_EQ(reporter.boxes.size(), 1u);
    std::string message;
    EXPECT_FALSE(CalculateLine(calibration, {1, 2}, {0.1, 0.2}, line, message));
    EXPECT_EQ(message, "Fehler bei der Berechnung!\r\nWeniger als drei Wertepaare haben beide Werte.");
}

// The texts are the same on a German system, whose C library writes "1,5".
TEST_F(CalibrationTexts, AGermanSystemChangesNoText)
{
    test::GermanCLocale german;
    if (!german.Ok()) GTEST_SKIP() << "SKIP: " << test::kNoGermanLocale;
    EXPECT_EQ(NormalisedPairText("1.50"), "1.5");
    EXPECT_EQ(NormalisedPairText("0,25"), "0.25");
    CalLine line;
    EXPECT_EQ(Compute({"0", "0.5", "1", "1.5", "2"}, {"0.002", "0.101", "0.199", "0.305", "0.398"}, line), "");
    EXPECT_EQ(CalFigureTexts(line, "mg/l")[1], "1.992E-01  1/(mg/l)");
    EXPECT_EQ(CalTransferText(line.a1), "0.1992");
}

}  // namespace
}  // namespace kelvra
