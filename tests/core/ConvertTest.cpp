/*
 * Tests the conversions in core/Convert.h, which must not depend on the locale: lenient reading of
 * a leading number, strict whole-text parsing, plain and integer parsing with half-to-even
 * rounding and range checks, calendar composition that carries overflowing fields, fixed patterns,
 * and shortest round-trip text. Most tests loop over a table of inputs and expected results,
 * streaming the input so a failure names its case. The last test repeats key checks under a German
 * C locale.
 */
#include "core/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/GermanLocale.h"

namespace kelvra {
namespace {

TEST(Convert, LeadingNumberReadsTheNumberAtTheStart)
{
    const struct { const char* text; double value; } cases[] = {
        {"12.5 mg/l", 12.5}, {"  -0.25", -0.25}, {"+3", 3}, {".5", 0.5}, {"5.", 5},
        {"1.8E-05x", 1.8e-05}, {"2e", 2}, {"2e+", 2}, {"abc", 0}, {"", 0}, {"-", 0}, {".", 0},
        {"1,5", 1},  // a comma is no decimal point
        {"\t7", 7}, {"0012", 12},
    };
    // Stops at the first character that cannot continue a number: "1,5" reads 1, "2e+" reads 2,
    // and text with no digits reads 0.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Convert, TryParseNumberWantsTheWholeText)
{
    double v = -1;
    EXPECT_TRUE(TryParseNumber(" 0.254 ", v));
    EXPECT_DOUBLE_EQ(v, 0.254);
    EXPECT_TRUE(TryParseNumber("-1.5E+02", v));
    EXPECT_DOUBLE_EQ(v, -150);
    // Anything left over, an overflow like "1e999" or hexadecimal fails, and v keeps its old value
    // of 42.
    for (const char* bad : {"<0.02", "----", "1,5", "OVR", "", " ", "1.5.2", "1e999", "0x10"}) {
        v = 42;
        EXPECT_FALSE(TryParseNumber(bad, v)) << bad;
        EXPECT_EQ(v, 42) << "untouched on failure: " << bad;
    }
}

TEST(Convert, PlainNumbersHaveNoExponent)
{
    // fraction allows a decimal point; an exponent is refused either way.
    const struct { const char* text; bool fraction; bool ok; double value; } cases[] = {
        {"12", false, true, 12}, {" -5 ", false, true, -5}, {"+7", false, true, 7}, {"12.5", false, false, 0},
        {"12.5", true, true, 12.5}, {".5", true, true, 0.5}, {"5.", true, true, 5}, {"1E2", true, false, 0},
        {"1e-3", true, false, 0}, {"A12", false, false, 0}, {"", true, false, 0}, {"-", true, false, 0},
        {"1,5", true, false, 0}, {"0x10", false, false, 0},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(TryParsePlainNumber(c.text, c.fraction, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Convert, WholeNumbersRoundHalvesToTheEvenNeighbour)
{
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. "32767.5" gives 32768, which
    // still fits in 32 bits.
    const struct { const char* text; bool ok; int32_t value; } cases[] = {
        {"2.5", true, 2}, {"3.5", true, 4}, {"-2.5", true, -2}, {"-3.5", true, -4}, {"2.6", true, 3},
        {" 901 ", true, 901}, {"0.5", true, 0}, {"1.5", true, 2}, {"A12", false, 0}, {"12a", false, 0},
        {"", false, 0}, {"32767", true, 32767}, {"32767.5", true, 32768},
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryParseInt32(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int16_t s = 0;
    EXPECT_TRUE(TryParseInt16("-32768", s));
    EXPECT_EQ(s, -32768);
    EXPECT_TRUE(TryParseInt16("32766.5", s));  // to the even neighbour, still in range
    EXPECT_EQ(s, 32766);
    // The same rounding comes first, then the range check: 32768 is above the 16-bit maximum of
    // 32767.
    EXPECT_FALSE(TryParseInt16("32767.5", s)) << "rounds to 32768, outside the 16-bit range";
    EXPECT_FALSE(TryParseInt16("40000", s));
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.5), 0);
    EXPECT_DOUBLE_EQ(RoundHalfEven(2.4999), 2);
}

TEST(Convert, NarrowingChecksTheRangeBeforeItCasts)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Bounds of ±1e9 are inclusive, and the whole part truncates toward zero (-3.7 gives -3).
    // Out-of-range, infinite and NaN values fail and leave whole at 77.
    const struct { double value; bool ok; long long whole; } cases[] = {
        {2024.9, true, 2024}, {-3.7, true, -3}, {1e9, true, 1'000'000'000}, {1e9 + 1, false, 0},
        {-1e9 - 1, false, 0}, {2.666e21, false, 0}, {-2.666e21, false, 0}, {inf, false, 0}, {-inf, false, 0},
        {std::nan(""), false, 0},
    };
    for (const auto& c : cases) {
        long long whole = 77;
        EXPECT_EQ(TryWholePart(c.value, -1'000'000'000, 1'000'000'000, whole), c.ok) << c.value;
        EXPECT_EQ(whole, c.ok ? c.whole : 77) << c.value;
    }
    long long whole = 0;
    // 9.3e18 is above the largest long long, so the range must be checked in double before any
    // cast.
    EXPECT_FALSE(TryWholePart(9.3e18, -1, std::numeric_limits<long long>::max(), whole)) << "2^63 and beyond";

    EXPECT_EQ(ToSingle(0.5), 0.5f);
    // Values beyond float's range become infinity with their sign.
    EXPECT_EQ(ToSingle(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ToSingle(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(ToSingle(std::nan(""))));
}

TEST(Convert, BooleansInAnyCaseOrAsNumbers)
{
    const struct { const char* text; bool ok; bool value; } cases[] = {
        {"True", true, true}, {"FALSE", true, false}, {"tRuE", true, true}, {" false ", true, false},
        {"1", true, true}, {"0", true, false}, {"-1", true, true}, {"0.0", true, false},
        {"yes", false, false}, {"", false, false}, {"Truee", false, false},
    };
    for (const auto& c : cases) {
        bool v = !c.value;
        EXPECT_EQ(TryParseBool(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Convert, CalendarCompositionCarriesOver)
{
    // Overflowing fields carry into the next larger field, and zero or negative ones borrow. For
    // example, minute 75 becomes 01:15, and day 0 of March 2024 becomes 29 February.
    const struct { int y, mo, d, h, mi, s; DateTime want; } cases[] = {
        {2024, 3, 15, 10, 42, 7, {2024, 3, 15, 10, 42, 7}},
        {2024, 13, 1, 0, 0, 0, {2025, 1, 1, 0, 0, 0}},       // month 13 is January of the next year
        {2024, 1, 32, 0, 0, 0, {2024, 2, 1, 0, 0, 0}},       // day 32 of January
        {2023, 2, 29, 0, 0, 0, {2023, 3, 1, 0, 0, 0}},       // no leap day in 2023
        {2024, 2, 29, 0, 0, 0, {2024, 2, 29, 0, 0, 0}},
        {2024, 1, 1, 0, 75, 0, {2024, 1, 1, 1, 15, 0}},      // minute 75
        {2024, 1, 1, 23, 59, 60, {2024, 1, 2, 0, 0, 0}},
        {2024, 1, 1, 0, 0, -1, {2023, 12, 31, 23, 59, 59}},
        {2024, 0, 10, 0, 0, 0, {2023, 12, 10, 0, 0, 0}},     // month 0 is December before
        {2024, 3, 0, 0, 0, 0, {2024, 2, 29, 0, 0, 0}},       // day 0 is the last of the month before
    };
    for (const auto& c : cases) {
        DateTime dt;
        ASSERT_TRUE(ComposeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, dt));
        EXPECT_EQ(dt, c.want) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
    DateTime dt;
    // A carry into year 10000, year 99 and a year beyond 32 bits are each refused.
    EXPECT_FALSE(ComposeDateTime(9999, 12, 32, 0, 0, 0, dt));
    EXPECT_FALSE(ComposeDateTime(99, 1, 1, 0, 0, 0, dt));
    EXPECT_FALSE(ComposeDateTime(4'000'000'000LL, 1, 1, 0, 0, 0, dt));
}

TEST(Convert, FixedFormats)
{
    // "0.000E+00" keeps four significant digits: 9.9996 rounds to 10.00 and becomes "1.000E+01".
    // "##0.0" prints a negative that rounds to zero without a sign. "00" pads to two digits but
    // never cuts, so 2024 stays "2024", and 2.5 gives "03".
    const struct { double value; const char* pattern; const char* text; } cases[] = {
        {0.0018, "0.000E+00", "1.800E-03"}, {0.1992, "0.000E+00", "1.992E-01"}, {12, "0.000E+00", "1.200E+01"},
        {0.199237, "0.000E+00", "1.992E-01"}, {1500.4, "0.000E+00", "1.500E+03"}, {0, "0.000E+00", "0.000E+00"},
        {-0.00012345, "0.000E+00", "-1.235E-04"}, {9.9996, "0.000E+00", "1.000E+01"}, {1e120, "0.000E+00", "1.000E+120"},
        {1.54458, "##0.0", "1.5"}, {12.34, "##0.0", "12.3"}, {0.25, "##0.0", "0.3"}, {0.04, "##0.0", "0.0"},
        {-0.04, "##0.0", "0.0"}, {1234.56, "##0.0", "1234.6"}, {-2.25, "0.0", "-2.3"}, {0.15, "0.0", "0.2"},
        {0.398, "0.000", "0.398"}, {2, "0.000", "2.000"}, {-0.1, "0.000", "-0.100"}, {0.0005, "0.000", "0.001"},
        {3, "00", "03"}, {15, "00", "15"}, {2024, "00", "2024"}, {2.5, "00", "03"}, {0, "00", "00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
    // A pattern outside the supported set gives an empty string.
    EXPECT_EQ(FormatNumber(1, "#,##0"), "");
}

// An axis label: a tick computed as 3 * 0.1 still reads "0.3", a tiny negative rounds to zero
// without a sign, and the decimals are held to what a double carries.
TEST(Convert, DecimalsOfAnAxisLabel)
{
    // Decimals are held between 0 and 15: -1 acts as 0, and 40 gives 15 digits.
    const struct { double value; int decimals; const char* text; } cases[] = {
        {3 * 0.1, 1, "0.3"}, {-1e-17, 2, "0.00"}, {1500, 0, "1500"}, {0.05, 2, "0.05"}, {-2.5, 0, "-3"},
        {1.25, -1, "1"}, {0.1, 40, "0.100000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDecimals(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(Convert, ShortestTextReadsBackExactly)
{
    EXPECT_EQ(ShortestNumberText(0.1992), "0.1992");
    EXPECT_EQ(ShortestNumberText(1500), "1500");
    EXPECT_EQ(ShortestNumberText(6500.0f), "6500");
    // The text must parse back to exactly the same double, not just to a close one.
    for (double v : {0.1, 1.0 / 3, -2.5e-17, 123456789.125}) {
        double back = 0;
        ASSERT_TRUE(TryParseNumber(ShortestNumberText(v), back));
        EXPECT_EQ(back, v);
    }
}

TEST(Convert, PlainNumbersNeverHaveAnExponent)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0018, "0.0018"}, {1.5, "1.5"}, {20, "20"}, {-0.5, "-0.5"}, {0.00002, "0.00002"}, {1.8e-5, "0.000018"},
        {2e21, "2000000000000000000000"}, {123456789.125, "123456789.125"}, {-0.0, "0"}, {0, "0"}, {1e-7, "0.0000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainNumberText(c.value), c.text) << c.value;
    for (double v : {0.1, 1.0 / 3, -2.5e-17, 6.02e23}) {
        double back = 0;
        ASSERT_TRUE(TryParseNumber(PlainNumberText(v), back));
        EXPECT_EQ(back, v);
    }
}

// A German system's C locale writes and reads "1,5": none of the conversions may follow it.
TEST(Convert, TheSystemsLocaleChangesNothing)
{
    test::GermanCLocale german;
    // Ok() reports whether the German locale could be set; without it the test is skipped with the
    // shared message.
    if (!german.Ok()) GTEST_SKIP() << "SKIP: " << test::kNoGermanLocale;
    double v = 0;
    EXPECT_TRUE(TryParseNumber("1.50", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(TryParseNumber("1,50", v));
    EXPECT_EQ(LeadingNumber("0.25 mg/l"), 0.25);
    EXPECT_EQ(FormatNumber(0.0018, "0.000E+00"), "1.800E-03");
    EXPECT_EQ(FormatNumber(1.54458, "##0.0"), "1.5");
    EXPECT_EQ(ShortestNumberText(0.1992), "0.1992");
    EXPECT_EQ(PlainNumberText(1.8e-5), "0.000018");
}

}  // namespace
}  // namespace kelvra
