// Reading the meter's last calibration and handing it out as the windows show it.
#include "calprot/CCalProtocol.h"

#include <gtest/gtest.h>

#include "calprot/CalProtocolFixture.h"
#include "core/StringTable.h"

namespace kelvra {
namespace {

using test::CalProtocolTest;

// This is a 21-field pH answer: the date, buffer code 0, slope, asy, quality code 4, interval 7,
// then 0 and 1 (read back as fShowTempF false and fShowSlopePC true), then point count 2 and two
// triples of pH, mV and temperature.
const std::string kPH21 = "P,2024,3,15,14,5,9,0,-58.9,3,4,7,0,1,2,4.01,172,25.0,7.00,-3,25.1";

TEST_F(CalProtocolTest, ReadsAPHProtocolOfTwoBufferPoints)
{
    // Serial "S-1" and user "Meier" are not in the answer; they come from the fixture's
    // connection.
    Connect("Quantilux pH");
    Answer("U.586", kPH21);
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    // The greeting U.400 goes out before the pH command U.586, each ended by CRLF.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.586\r\n"}));
    EXPECT_FALSE(link.IsActive()) << "the conversation ends with COMDeinit";

    const CalProtocolRecord& r = protocol.Protocol();
    EXPECT_TRUE(r.fValid);
    EXPECT_EQ(r.kind, ProtocolKind::PH);
    EXPECT_EQ(r.strMeter, "Quantilux pH");
    EXPECT_EQ(r.strSerNo, "S-1");
    EXPECT_EQ(r.strUser, "Meier");
    EXPECT_EQ((std::vector<std::string>{r.strYear, r.strMonth, r.strDay, r.strHour, r.strMin, r.strSec}),
              (std::vector<std::string>{"2024", "3", "15", "14", "5", "9"}));
    EXPECT_EQ(r.strCalMode, "Buffset TEC");
    EXPECT_EQ(r.strSlope, "-58.9");
    EXPECT_EQ(r.strAsy, "3");
    EXPECT_EQ(r.strSensQuality, "+++");
    EXPECT_EQ(r.strCalInterval_d, "7");
    EXPECT_FALSE(r.fShowTempF);
    EXPECT_TRUE(r.fShowSlopePC);
    EXPECT_EQ(r.nNumCalPoints, 2);
    EXPECT_EQ(r.strPH, (std::array<std::string, 3>{"4.01", "7.00", ""}));
    EXPECT_EQ(r.strVolt, (std::array<std::string, 3>{"172", "-3", ""}));
    EXPECT_EQ(r.strTemp, (std::array<std::string, 3>{"25.0", "25.1", ""}));

    // Buffer set 1 and quality 3.
    Answer("U.586", "P,2024,3,15,14,5,9,1,-58.9,3,3,7,0,1,2,4.01,172,25.0,7.00,-3,25.1");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    // Buffer code 1 maps to "Buffset NIST/DIN" where 0 gave "Buffset TEC"; quality code 3 gives
    // "++".
    EXPECT_EQ(protocol.Protocol().strCalMode, "Buffset NIST/DIN");
    EXPECT_EQ(protocol.Protocol().strSensQuality, "++");
}

// Field counts 16, 18, 21 and 24 with the counts that fit them, and everything else.
TEST_F(CalProtocolTest, PHAnswersOfEveryShape)
{
    Connect("Quantilux pH");
    // The head holds 14 fields and a trailing comma, so the point count is field 15 and the
    // triples start at 16. The fitting totals are 16 (count 0), 18 (count up to 1), 21 (count up
    // to 2) and 24 (count 3).
    const std::string head = "P,2024,3,15,14,5,9,1,-58.6,-2,3,7,0,0,";
    const struct {
        std::string fields;  // after the head: count and points
        bool ok;
        int16_t points;
        const char* mode;
    } cases[] = {
        {"0,x", true, 0, ""},  // 16 fields: no buffer set, whatever its code
        {"1,x", false, 0, ""},  // 16 fields whose count asks for fields 15 to 17
        {"1,4.01,175,24.8", true, 1, "Buffset NIST/DIN"},
        {"0,4.01,175,24.8", true, 0, "Buffset NIST/DIN"},
        {"2,4.01,175,24.8,7.00,1,24.9", true, 2, "Buffset NIST/DIN"},
        {"1,4.01,175,24.8,7.00,1,24.9", true, 1, "Buffset NIST/DIN"},  // fewer points leave fields unread
        {"3,4.01,175,24.8,7.00,1,24.9,10.01,-174,25.0", true, 3, "Buffset NIST/DIN"},
        {"3,4.01,175,24.8,7.00,1,24.9", false, 0, ""},  // 21 fields, 3 points need 24
        {"2,4.01,175,24.8", false, 0, ""},
        {"4,4.01,175,24.8,7.00,1,24.9,10.01,-174,25.0", false, 0, ""},  // more than the 3 slots
        {"-1,4.01,175,24.8", false, 0, ""},
        {"zwei,4.01,175,24.8", false, 0, ""},
        {"", false, 0, ""},  // 15 fields
        {"1,4.01,175", false, 0, ""},  // 17
        {"1,4.01,175,24.8,7.00", false, 0, ""},  // 19
        {"1,4.01,175,24.8,7.00,1", false, 0, ""},  // 20
        {"2,4.01,175,24.8,7.00,1,24.9,10.01", false, 0, ""},  // 22
        {"2,4.01,175,24.8,7.00,1,24.9,10.01,-174", false, 0, ""},  // 23
        {"3,4.01,175,24.8,7.00,1,24.9,10.01,-174,25.0,x", false, 0, ""},  // 25
    };
    for (const auto& c : cases) {
        Answer("U.586", head + c.fields);
        // A snapshot is taken so a refused answer can be shown to leave the held protocol equal to
        // what it was.
        const CalProtocolRecord before = protocol.Protocol();
        const bool ok = protocol.UpdateFromMeter(ProtocolKind::PH, false).ok;
        EXPECT_EQ(ok, c.ok) << c.fields;
        if (!ok) {
            EXPECT_EQ(protocol.Protocol(), before) << c.fields;
            continue;
        }
        EXPECT_EQ(protocol.Protocol().nNumCalPoints, c.points) << c.fields;
        EXPECT_EQ(protocol.Protocol().strCalMode, c.mode) << c.fields;
        const std::array<std::string, 3> phs = {"4.01", "7.00", "10.01"};
        // Slots beyond the point count stay empty even when the answer carried values for them.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(protocol.Protocol().strPH[i], i < static_cast<size_t>(c.points) ? phs[i] : "") << c.fields;
    }
    EXPECT_TRUE(reporter.boxes.empty()) << "a malformed answer fails without a box of its own";
}

TEST_F(CalProtocolTest, SensorQualitySymbols)
{
    Connect("Quantilux pH");
    // Codes 1, 2 and 4 give "-", "+" and "+++"; 5 gives "Grundeinst."; 0, 6 and negative codes
    // give "Fehler". Each answer is the 16-field shape with count 0.
    const std::pair<const char*, std::string> cases[] = {
        {"1", "-"}, {"2", "+"}, {"4", "+++"}, {"5", "Grundeinst."}, {"0", "Fehler"}, {"6", "Fehler"}, {"-1", "Fehler"},
    };
    for (const auto& [code, symbol] : cases) {
        Answer("U.586", std::string("P,2024,3,15,14,5,9,1,-58.6,-2,") + code + ",7,0,0,0,x");
        ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false)) << code;
        EXPECT_EQ(protocol.Protocol().strSensQuality, symbol) << code;
    }
}

TEST_F(CalProtocolTest, TurbidityAnswersPlainAndExtended)
{
    Connect("Nebo 650 IR");
    // The plain turbidity command U.585 takes an 8-field answer: the marker, six date fields and
    // the interval. The mode "3-P StdCAL" and standards 0.02, 10.0 and 1000 are not in the answer.
    Answer("U.585", "T,2024,3,15,14,5,9,90");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.585\r\n"}));
    const CalProtocolRecord& r = protocol.Protocol();
    EXPECT_EQ(r.kind, ProtocolKind::Turbidity);
    EXPECT_EQ((std::vector<std::string>{r.strYear, r.strMonth, r.strDay, r.strHour, r.strMin, r.strSec}),
              (std::vector<std::string>{"2024", "3", "15", "14", "5", "9"}));
    EXPECT_EQ(r.strCalInterval_d, "90");
    EXPECT_EQ(r.strCalMode, "3-P StdCAL");
    EXPECT_EQ(r.nNumCalPoints, 3);
    EXPECT_EQ(r.strStd, (std::array<std::string, 5>{"0.02", "10.0", "1000", "", ""}));

    // On the extended command U.587, field 9 is the mode text and field 10 the standard count,
    // followed by that many standards. An answer with only the 8 plain fields falls back to the
    // three fixed standards.
    const std::string head = "T,2024,3,14,8,30,0,90";
    const struct {
        std::string rest;
        bool ok;
        int16_t count;
        std::array<std::string, 5> standards;
    } cases[] = {
        {",5-P StdCAL", false, 0, {}},  // 9 fields
        {",0-P,0", true, 0, {}},
        {",2-P,2,0.02", false, 0, {}},  // 2 standards need 12 fields
        {",2-P,2,0.02,10.0", true, 2, {"0.02", "10.0"}},
        {",5-P StdCAL,5,0.02,10.0,100,1000,4000", true, 5, {"0.02", "10.0", "100", "1000", "4000"}},
        {",6-P,6,1,2,3,4,5,6", false, 0, {}},  // above the 5 slots, though the fields are there
        {",x,-1,1", false, 0, {}},
        {",x,fünf,1,2,3,4,5", false, 0, {}},
        {"", true, 3, {"0.02", "10.0", "1000"}},  // the plain layout on the extended command
    };
    for (const auto& c : cases) {
        Answer("U.587", head + c.rest);
        const bool ok = protocol.UpdateFromMeter(ProtocolKind::Turbidity, true).ok;
        EXPECT_EQ(ok, c.ok) << c.rest;
        // A failed case is only checked for its result here; keeping the held protocol on failure
        // is tested separately.
        if (!ok) continue;
        EXPECT_EQ(Sent().back(), "U.587\r\n");
        EXPECT_EQ(protocol.Protocol().nNumCalPoints, c.count) << c.rest;
        EXPECT_EQ(protocol.Protocol().strStd, c.standards) << c.rest;
    }
    // Another meter that answers the plain command in the extended layout is read as extended.
    Answer("U.585", head + ",2-P,2,0.02,10.0");
    // Mode "2-P" and count 2 are taken from the answer rather than from the plain layout's fixed
    // values.
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    EXPECT_EQ(protocol.Protocol().strCalMode, "2-P");
    EXPECT_EQ(protocol.Protocol().nNumCalPoints, 2);
}

TEST_F(CalProtocolTest, DatesAndTimesTheMeterDidNotSendAreRefused)
{
    Connect("Quantilux Turb");
    // Every date or time field is range-checked, including month length and leap years. Fields
    // that are not whole numbers, are empty, or overflow are refused, as is a payload without the
    // T marker.
    const char* cases[] = {
        "T,2024,13,1,14,5,9,90",   // month 13
        "T,2024,2,30,14,5,9,90",   // 30 February
        "T,2023,2,29,14,5,9,90",   // no leap year
        "T,2024,3,15,25,5,9,90",   // hour 25
        "T,2024,3,15,24,0,0,90",
        "T,2024,3,15,14,60,9,90",
        "T,2024,3,15,14,5,-1,90",
        "T,2024,0,15,14,5,9,90",
        "T,März,3,15,14,5,9,90",   // not a number
        "T,2024,3.5,15,14,5,9,90", // not whole
        "T,2024,3,15,14,5,,90",
        "T,2666666666666666666024,3,15,14,5,9,90",  // beyond any whole-number type
        "T,2024,-66666666666666666666,15,14,5,9,90",
        "\xff,2666666666666666666024,,,,,,",
    };
    for (const char* payload : cases) {
        Answer("U.585", payload);
        EXPECT_FALSE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false)) << payload;
    }
    // The answer as it was found, lead-in and all.
    AnswerRaw("U.585", "\xff,2666666666666666666024,,,,,,\r\n!\r\n>");
    // The same payload, framed as the meter would send it, is refused too.
    EXPECT_FALSE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    Answer("U.585", "T,2024,2,29,23,59,59,90");
    EXPECT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false)) << "a leap day is a real date";
    // A pH answer with month 13 is refused by the same date check.
    Answer("U.586", "P,2024,13,1,14,5,9,0,-58.9,3,4,7,0,1,0,x");
    EXPECT_FALSE(protocol.UpdateFromMeter(ProtocolKind::PH, false)) << "the pH answer's date too";
}

// A failed reading keeps the protocol held and its LOT data; a successful one starts without.
TEST_F(CalProtocolTest, AFailedReadingKeepsWhatIsHeld)
{
    Connect("Quantilux Turb");
    Answer("U.585", "T,2024,3,15,14,5,9,90");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    // The LOT data is attached after a successful reading, so each failure below must keep it
    // together with the protocol.
    ASSERT_TRUE(protocol.SetChargeID({"SET-1", "12/2025", "Lab", {"A", "B", "C", "", ""}}));
    const CalProtocolRecord held = protocol.Protocol();

    const struct {
        const char* name;
        std::function<void()> arrange;
    } failures[] = {
        {"refused", [&] { AnswerRaw("U.586", "\r\n?\r\n>"); }},
        {"silent", [&] { AnswerRaw("U.586", test::kSilent); }},
        {"terminator only", [&] { AnswerRaw("U.586", "\r\n!\r\n>"); }},
        {"lead-in only", [&] { AnswerRaw("U.586", "\r\n\r\n!\r\n>"); }},
        {"malformed", [&] { Answer("U.586", "P,2024"); }},
        {"not a real date", [&] { Answer("U.586", "P,2024,13,1,14,5,9,0,-58.9,3,4,7,0,1,0,x"); }},
        {"no greeting", [&] { AnswerRaw("U.400", test::kSilent); }},
    };
    for (const auto& f : failures) {
        f.arrange();
        // The port's written commands are cleared before each case, so the check after the loop
        // sees only what the last case, the one without a greeting, sent.
        world.ports[1].written.clear();
        EXPECT_FALSE(protocol.UpdateFromMeter(ProtocolKind::PH, false)) << f.name;
        EXPECT_EQ(protocol.Protocol(), held) << f.name;
        // Every failure, whatever its kind, still closes the link.
        EXPECT_FALSE(link.IsActive()) << f.name;
    }
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.400\r\n"})) << "no protocol command without the greeting";

    // The greeting is restored, since the last failure left U.400 silent.
    AnswerRaw("U.400", "\r\n!\r\n>");
    Answer("U.586", kPH21);
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    // A successful reading replaces the record and drops the LOT data set before.
    EXPECT_EQ(protocol.Protocol().lot, CalProtocolLot{}) << "a reading from the meter brings no LOT data";
}

// A reading that got no answer says so, with the time the meter had; one that got half an
// answer says that it did not arrive whole.
TEST_F(CalProtocolTest, AReadingWithoutAnAnswerSaysWhy)
{
    Connect("Quantilux pH");
    const struct { const char* name; std::string command, answer; std::string reason; } cases[] = {
        {"silent", "U.586", test::kSilent, ResFormat(txt::kNoAnswerWithin, {"4"})},
        {"no greeting", "U.400", test::kSilent, ResFormat(txt::kNoAnswerWithin, {"4"})},
        {"half an answer", "U.586", "\r\nP,2024,3", ResFormat(txt::kAnswerIncomplete, {"4"})},
    };
    for (const auto& c : cases) {
        // The greeting is restored at the start of each case; the "no greeting" case then silences
        // it again.
        AnswerRaw("U.400", "\r\n!\r\n>");
        AnswerRaw(c.command, c.answer);
        const MeterResult read = protocol.UpdateFromMeter(ProtocolKind::PH, false);
        EXPECT_FALSE(read) << c.name;
        // A silent meter and a cut-off answer both give the outcome NoAnswer; only the reason text
        // tells them apart.
        EXPECT_EQ(read.outcome, AskOutcome::NoAnswer) << c.name;
        EXPECT_EQ(read.reasons, std::vector<std::string>{c.reason}) << c.name;
    }
    // Reasons travel in the returned result; no message box is raised.
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(CalProtocolTest, WithoutAMeterTheProtocolIsCleared)
{
    Connect("Quantilux pH");
    Answer("U.586", kPH21);
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    // With the meter offline the reading reports success, clears the protocol and sends nothing.
    device.SetOnline(false);
    world.ports[1].written.clear();
    EXPECT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    EXPECT_FALSE(protocol.IsProtocolValid());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CalProtocolTest, GettersHandOutTheirKindOnly)
{
    std::string meter, serial, user, date, time, interval, mode, slope, asy, quality;
    bool showF = true, showPC = false;
    int16_t n = -1;
    std::array<std::string, 3> ph, volt, temp;
    std::array<std::string, 5> standards;
    auto getPH = [&] {
        return protocol.GetProtocolPH(meter, serial, user, date, time, interval, mode, slope, asy, quality, showF, showPC,
                                      n, ph, volt, temp);
    };
    auto getTurbidity = [&] {
        return protocol.GetProtocolTurbidity(meter, serial, user, date, time, interval, mode, n, standards);
    };
    int16_t y = 0, m = 0, d = 0;
    // Before any reading every getter returns false and leaves its outputs as they were.
    EXPECT_FALSE(getPH());
    EXPECT_FALSE(getTurbidity());
    EXPECT_FALSE(protocol.GetProtocolDate(y, m, d));
    EXPECT_FALSE(protocol.GetProtocolHeader(meter, serial, user));

    // The meter name comes from the connection, so a pH protocol is read while connected as
    // "Quantilux Turb". The turbidity getter refuses it because the kind is PH.
    Connect("Quantilux Turb");
    Answer("U.586", kPH21);
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::PH, false));
    EXPECT_FALSE(getTurbidity());
    ASSERT_TRUE(getPH());
    EXPECT_EQ(meter, "Quantilux Turb");
    EXPECT_EQ(user, "Meier");
    // The date is handed out as dd.mm.yyyy and the time as hh:mm:ss, both zero-padded, as 855
    // shows for 2, 1, 3, 4 and 5.
    EXPECT_EQ(date, "15.03.2024");
    EXPECT_EQ(time, "14:05:09");
    EXPECT_EQ(interval, "7");
    EXPECT_EQ(mode, "Buffset TEC");
    EXPECT_FALSE(showF);
    EXPECT_TRUE(showPC);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ph[1], "7.00");
    EXPECT_EQ(temp[1], "25.1");
    ASSERT_TRUE(protocol.GetProtocolDate(y, m, d));
    EXPECT_EQ((std::array<int16_t, 3>{y, m, d}), (std::array<int16_t, 3>{2024, 3, 15}));

    Answer("U.585", "T,2024,1,2,3,4,5,30");
    ASSERT_TRUE(protocol.UpdateFromMeter(ProtocolKind::Turbidity, false));
    EXPECT_FALSE(getPH());
    ASSERT_TRUE(getTurbidity());
    EXPECT_EQ(date, "02.01.2024");
    EXPECT_EQ(time, "03:04:05");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(standards[2], "1000");
}

TEST_F(CalProtocolTest, SlopeAndTemperatureAsShown)
{
    // The percentage is the slope over -59.16 with a decimal comma. For example, -58.9 / -59.16 =
    // 0.9956 gives 99,6, and -58.5 gives 98,9. A trailing " mV" is tolerated, and an empty slope
    // gives 0,0.
    EXPECT_EQ(protocol.SlopeText("-59.16", true), "100,0 %");
    EXPECT_EQ(protocol.SlopeText("-58.9", true), "99,6 %");
    EXPECT_EQ(protocol.SlopeText("-58.5 mV", true), "98,9 %");
    EXPECT_EQ(protocol.SlopeText("-58.9", false), "-58.9 mV/pH");
    EXPECT_EQ(protocol.SlopeText("", true), "0,0 %");
    // The Fahrenheit value is C * 9 / 5 + 32: 25 gives 77 and -40 gives -40. Without the flag the
    // Celsius text is kept as sent, with " °C".
    EXPECT_EQ(protocol.TemperatureText("25.0", true), "77,0 °F");
    EXPECT_EQ(protocol.TemperatureText("-40", true), "-40,0 °F");
    EXPECT_EQ(protocol.TemperatureText("25.0", false), "25.0 °C");
    EXPECT_DOUBLE_EQ(protocol.TempGetFahrenheit(25), 77);
    EXPECT_DOUBLE_EQ(protocol.TempGetFahrenheit(-40), -40);
    EXPECT_EQ(CCalProtocol::IntervalText("7"), "7 Tag(e)");
    EXPECT_EQ(CCalProtocol::StandardText("0.02"), "0.02 FNU/NTU");
}

TEST_F(CalProtocolTest, TheWorkingDirectoryComesFromTheConfiguration)
{
    EXPECT_EQ(protocol.WorkDir(), dir.Path()) << "the documents folder, stored at first use";
    // The new folder is written through to the configuration, not only held by the protocol.
    ASSERT_TRUE(protocol.SetWorkDir("/daten/protokolle"));
    EXPECT_EQ(protocol.WorkDir(), "/daten/protokolle");
    EXPECT_EQ(config.WorkDir(), "/daten/protokolle");
}

}  // namespace
}  // namespace kelvra
