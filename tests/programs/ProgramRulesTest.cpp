// The rules a program passes before it is stored: number, plain numbers, separators and the
// measuring range, as the editor, the console and kelvra-cli apply them.
#include "programs/ProgramRules.h"

#include <gtest/gtest.h>

#include <array>

#include "core/Reporter.h"
#include "programs/CCalibration.h"
#include "programs/CMath.h"
#include "programs/UserProgram.h"

namespace kelvra {
namespace {

UserProgram Iron(const std::string& no)
{
    UserProgram p;
    const std::array<std::string, 11> head = {no, "Fe", "16", "436", "0.0", "2.0", "0.0", "1.0", "0.01", "Fe", "mg/l"};
    for (size_t i = 0; i < head.size(); ++i) p[i] = head[i];
    return p;
}

TEST(ProgramRules, TheProgramNumber)
{
    for (const char* good : {"900", "950", "999"}) EXPECT_TRUE(ValidProgNum(good)) << good;
    for (const char* bad : {"9e2", "95", "1000", "899", " 95", "95 ", "+95", "9.5", "", "abc", "0950"})
        EXPECT_FALSE(ValidProgNum(bad)) << bad;
}

TEST(ProgramRules, WhatTheMeterRefuses)
{
    const struct {
        const char* no;
        const char* mre;
        int refusal;
    } cases[] = {
        {"950", "2.0", 0},     {"9e2", "2.0", 1114}, {"95", "2.0", 1114},  {"1000", "2.0", 1114},
        {"899", "2.0", 1114},  {"950", "1,5", 1159}, {"950", "abc", 1159}, {"950", "2x", 1159},
        {"950", ".", 1159},    {"950", "1e1", 1159}, {"950", "", 1159},    {"950", "-.5", 0},
        {"9e2", "", 1114},  // the number is named first, as the editor does
    };
    for (const auto& c : cases) {
        UserProgram p = Iron(c.no);
        p[prog::MRE] = c.mre;
        EXPECT_EQ(MeterRefusal(p), c.refusal) << c.no << " " << c.mre;
    }
    UserProgram separator = Iron("950");
    separator[prog::PairX(3)] = "1;2";
    EXPECT_EQ(MeterRefusal(separator), 1159);
}

TEST(ProgramRules, TheMeasuringRangeAndTheWholeCheck)
{
    CMath math;
    RecordingReporter reporter;
    const CCalibration calibration(math, reporter);
    EXPECT_EQ(ProgramRefusal(Iron("950"), calibration), "");
    // Slope 0.5 reaches 4 mg/l at an absorbance of 2.0: 10 mg/l is out of reach.
    UserProgram wide = Iron("950");
    wide[prog::MRE] = "10";
    wide[prog::SLOPE] = "0.5";
    EXPECT_FALSE(RangeFitsMeter(wide, calibration));
    EXPECT_EQ(ProgramRefusal(wide, calibration),
              "Der Messbereich des Quantilux-Geräts (-0,2 E bis 2,0 E) wird überschritten!\r\n"
              "Bitte MBA, MBE, A0 und Steigung überprüfen!");
    // The decimals count: 1.5 is not read as 1 (the range 0 to 3.5 fits a slope of 0.6 only
    // when the slope is read whole).
    UserProgram fine = Iron("950");
    fine[prog::MRE] = "3.3";
    fine[prog::SLOPE] = "0.6";
    EXPECT_TRUE(RangeFitsMeter(fine, calibration));
    EXPECT_EQ(ProgramRefusal(Iron("9e2"), calibration), "Bitte eine Nummer zwischen 900 und 999 eingeben!");
    EXPECT_TRUE(reporter.boxes.empty());
}

}  // namespace
}  // namespace kelvra
