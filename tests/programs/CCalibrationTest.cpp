// The calibration line and its figures, the range check in single precision, and the array
// arithmetic under them.
#include "programs/CCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "programs/CMath.h"

namespace kelvra {
namespace {

// The eight figures Calculate writes, each starting at -1, so a figure left unwritten cannot pass
// where 0 is expected.
struct Line {
    double a0 = -1, a1 = -1, ym = -1, xm = -1, sx0 = -1, vx0 = -1, xn = -1, xb = -1;
};

class Calibration : public ::testing::Test {
protected:
    // Passes the shorter array's length as the count, as int16_t, so callers give only the two
    // arrays.
    bool Calculate(const std::vector<double>& x, const std::vector<double>& y, Line& l)
    {
        return calibration.Calculate(l.a0, l.a1, l.ym, l.xm, l.sx0, l.vx0, l.xn, l.xb, x, y,
                                     static_cast<int16_t>(std::min(x.size(), y.size())));
    }
    CMath math;
    RecordingReporter reporter;
    // Declared after math and reporter, which it is built from, so both exist first.
    CCalibration calibration{math, reporter};
};

TEST_F(Calibration, TheWorkedExamplesToThePrintedDigits)
{
    // Each figure to the digits printed for it: half a unit of the last digit.
    const struct {
        std::vector<double> x, y;
        Line expected, tolerance;
    } examples[] = {
        {{0, 0.5, 1.0, 1.5, 2.0}, {0.002, 0.101, 0.199, 0.305, 0.398},
         {0.0018, 0.1992, 0.201, 1.0, 0.0154458, 1.54458, 0.122532, 0.182927},
         {5e-12, 5e-12, 5e-12, 5e-12, 5e-8, 5e-6, 5e-7, 5e-7}},
        {{1, 2, 3, 4}, {0.11, 0.19, 0.32, 0.39},
         {0.01, 0.097, 0.2525, 2.5, 0.182972, 7.31886, 1.96902, 2.86839},
         {5e-12, 5e-12, 5e-12, 5e-12, 5e-7, 5e-6, 5e-6, 5e-6}},
        // Points exactly on a line: no spread, no limits.
        {{1, 2, 3}, {2, 4, 6}, {0, 2, 4, 2, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Traced for the third row: y = 2x over x 1, 2, 3 gives means xm 2 and ym 4, intercept a0 0
    // and slope a1 2, and with no spread sx0, vx0, xn and xb are all 0. In the first row, xm is
    // (0+0.5+1+1.5+2)/5 = 1.0.
    for (const auto& e : examples) {
        Line l;
        ASSERT_TRUE(Calculate(e.x, e.y, l)) << e.x.size();
        EXPECT_NEAR(l.a0, e.expected.a0, e.tolerance.a0) << e.x.size();
        EXPECT_NEAR(l.a1, e.expected.a1, e.tolerance.a1) << e.x.size();
        EXPECT_NEAR(l.ym, e.expected.ym, e.tolerance.ym) << e.x.size();
        EXPECT_NEAR(l.xm, e.expected.xm, e.tolerance.xm) << e.x.size();
        EXPECT_NEAR(l.sx0, e.expected.sx0, e.tolerance.sx0) << e.x.size();
        EXPECT_NEAR(l.vx0, e.expected.vx0, e.tolerance.vx0) << e.x.size();
        EXPECT_NEAR(l.xn, e.expected.xn, e.tolerance.xn) << e.x.size();
        EXPECT_NEAR(l.xb, e.expected.xb, e.tolerance.xb) << e.x.size();
    }
    // None of the valid examples may open a message box.
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(Calibration, TFactorForThePairCountsOfTheEditor)
{
    const double expected[] = {12.7065, 4.3005, 3.1842, 2.7777, 2.5713, 2.4472, 2.3646, 2.3059};
    // TFactor is checked for f from 1 to 8 against the expected values, within 5e-5.
    for (int f = 1; f <= 8; ++f) {
        double t = 0;
        ASSERT_TRUE(calibration.TFactor(f, t));
        EXPECT_NEAR(t, expected[f - 1], 5e-5) << "f = " << f;
    }
}

TEST_F(Calibration, AFallingLineGivesTheSamePositiveLimitsAsItsMirrorImage)
{
    const std::vector<double> x = {0, 0.5, 1.0, 1.5, 2.0};
    const std::vector<double> rising = {0.002, 0.101, 0.199, 0.305, 0.398};
    std::vector<double> falling;
    // The mirror image 1 - y has the negated slope and the same spread, so its limits must match
    // the rising line's and stay positive.
    for (double y : rising) falling.push_back(1.0 - y);
    Line up, down;
    ASSERT_TRUE(Calculate(x, rising, up));
    ASSERT_TRUE(Calculate(x, falling, down));
    EXPECT_NEAR(down.a1, -0.1992, 1e-12);
    EXPECT_NEAR(down.sx0, up.sx0, 1e-12);
    EXPECT_NEAR(down.vx0, up.vx0, 1e-10);
    EXPECT_NEAR(down.xn, up.xn, 1e-12);
    EXPECT_NEAR(down.xb, up.xb, 1e-12);
    EXPECT_GT(down.xn, 0);
    EXPECT_GT(down.xb, down.xn);
}

TEST_F(Calibration, NoNonsenseReportedAsALine)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<double> x, y;
        bool box;
    } cases[] = {
        {"two pairs", {1, 2}, {0.1, 0.2}, false},
        {"all X equal", {0.1, 0.1, 0.1}, {0.1, 0.2, 0.3}, false},
        {"all X zero", {0, 0, 0}, {0.1, 0.2, 0.3}, false},
        {"all Y equal", {1, 2, 3}, {0.1, 0.1, 0.1}, false},
        {"no trend", {1, 2, 3, 4}, {0.1, 0.2, 0.2, 0.1}, false},
        {"mean X zero", {-1, 0, 1}, {0.1, 0.2, 0.3}, true},
        {"mean X zero but for rounding", {-0.1, -0.2, 0.3}, {0.1, 0.2, 0.3}, true},
        {"X not a number", {1, nan, 3}, {0.1, 0.2, 0.3}, false},
        {"Y endless", {1, 2, 3}, {0.1, std::numeric_limits<double>::infinity(), 0.3}, false},
    };
    for (const auto& c : cases) {
        // The boxes are cleared for each case, so each count belongs to one case.
        reporter.boxes.clear();
        Line l;
        EXPECT_FALSE(Calculate(c.x, c.y, l)) << c.name;
        // Only a mean X of zero is reported with a box, as a division by zero; every other refusal
        // is silent. In the rounding case, -0.1 - 0.2 + 0.3 is not exactly zero in double, yet it
        // is still reported as zero.
        ASSERT_EQ(reporter.boxes.size(), c.box ? 1u : 0u) << c.name;
        if (c.box) {
            EXPECT_EQ(reporter.boxes[0].text, ResText(txt::kDivisionByZero)) << c.name;
        }
    }
    Line l;
    // The count of 3 exceeds the second array's 2 elements, so the call is refused rather than
    // read past the end.
    EXPECT_FALSE(calibration.Calculate(l.a0, l.a1, l.ym, l.xm, l.sx0, l.vx0, l.xn, l.xb, {1, 2, 3}, {1, 2}, 3))
        << "an array shorter than the count";
}

TEST_F(Calibration, MeasuringRangeInSinglePrecision)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float mrb, mre, e0, slope;
        bool inside;
    } cases[] = {
        {0, 4.0f, 0, 0.5f, true},
        {-0.4f, 4.0f, 0, 0.5f, true},
        {0, 4.1f, 0, 0.5f, false},
        {-0.5f, 1, 0, 0.5f, false},
        {0, 10, 0, 0.5f, false},
        // A falling line reverses the range: -3.8 to 0.6. In double, (-0.2 - 0.1) / -0.5 lies
        // below 0.6f; in single precision the bound is 0.6f itself, and passes.
        {-3.8f, 0.6f, 0.1f, -0.5f, true},
        {-3.8f, std::nextafter(0.6f, 1.0f), 0.1f, -0.5f, false},
        {std::nextafter(-3.8f, -4.0f), 0.6f, 0.1f, -0.5f, false},
        {0, 1, 0, 0, false},
        {nan, 1, 0, 0.5f, false},
        {0, nan, 0, 0.5f, false},
        {0, 1, nan, 0.5f, false},
        {0, 1, 0, nan, false},
        {0, 1, 0, std::numeric_limits<float>::infinity(), false},
    };
    // A range passes only within its bounds, and the bounds are compared in float: one float step
    // beyond either end fails. A zero, NaN or infinite slope fails, and so does any NaN input.
    for (const auto& c : cases)
        EXPECT_EQ(calibration.CheckMeasRange(c.mrb, c.mre, c.e0, c.slope), c.inside)
            << c.mrb << ".." << c.mre << " E0 " << c.e0 << " slope " << c.slope;
}

TEST(Math, ArraysStartValuesAndShortArrays)
{
    CMath math;
    double v = 7;
    // The start value takes part: the maximum of -3, -1 and -2 from start 0 is 0.
    EXPECT_TRUE(math.ArrayMax(v, {-3, -1, -2}, 3, 0));
    EXPECT_EQ(v, 0);
    // Only the first count elements are read: with count 2 the 5 is in, and in the ArrayMin call
    // below the third element, -9, is left out.
    EXPECT_TRUE(math.ArrayMax(v, {-3, 5, -2}, 2, 0));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(math.ArrayMin(v, {101, 150}, 2, 100.0));
    EXPECT_EQ(v, 100);
    EXPECT_TRUE(math.ArrayMin(v, {101, -4, -9}, 2, 100.0));
    EXPECT_EQ(v, -4);
    EXPECT_TRUE(math.ArraySum(v, {1, 2, 3}, 0));
    EXPECT_EQ(v, 0);
    // The offset is subtracted first: (1-2)² + (2-2)² + (3-2)² = 2.
    EXPECT_TRUE(math.ArraySquareSumOffs(v, {1, 2, 3}, 2, 3));
    EXPECT_EQ(v, 2);
    // Both offsets apply: (1-2)(2-5) + (2-2)(4-5) + (3-2)(9-5) = 3 + 0 + 4.
    EXPECT_TRUE(math.ArrayProductSumOffs(v, {1, 2, 3}, {2, 4, 9}, 2, 5, 3));
    EXPECT_EQ(v, 3 + 0 + 4);
    // The coefficients run from the constant term up: 1 + 2·2 + 3·2² = 17, and an empty polynomial
    // gives 0.
    EXPECT_TRUE(math.PolynomValue(v, 2, {1, 2, 3}, 3));
    EXPECT_EQ(v, 1 + 4 + 12);
    EXPECT_TRUE(math.PolynomValue(v, 2, {}, 0));
    EXPECT_EQ(v, 0);
    v = 7;
    // A count beyond an array's length is refused, and v keeps its 7.
    EXPECT_FALSE(math.ArrayMax(v, {1, 2}, 3, 0));
    EXPECT_FALSE(math.ArraySum(v, {1, 2}, 3));
    EXPECT_FALSE(math.ArrayProductSumOffs(v, {1, 2, 3}, {1, 2}, 0, 0, 3));
    EXPECT_FALSE(math.PolynomValue(v, 1, {1, 2}, 3));
    EXPECT_EQ(v, 7) << "a refused operation writes nothing";
}

}  // namespace
}  // namespace kelvra
