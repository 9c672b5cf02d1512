/*
 * Tests CDevice's meter recognition and the capability queries that follow from it. Each test
 * scripts meters in a simulated serial world, calls Recognise and checks the result code, the
 * outputs, the commands written and Online(). The codes are 0 for a meter found, -1 for no known
 * meter, -2 for firmware too old, -3 for an unreadable version and -4 for another unreadable
 * answer. Capabilities are asked either by meter name or with "" for the recognised meter, and an
 * offline device falls back to the photometers' defaults. The last test covers the search that
 * starts at the remembered port and rate.
 */
#include "link/CDevice.h"
#include "link/MeterConversation.h"

#include <gtest/gtest.h>

#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "link/FakeSerial.h"
#include "link/Recognition.h"
#include "core/StringTable.h"

namespace kelvra {
namespace {

using test::FakeWorld;

// Inheriting FakeLink gives each test a fresh world, link, communication, device and reporter, all
// sharing one simulated clock.
class DeviceTest : public ::testing::Test, protected test::FakeLink {
protected:

    // A meter on port 2 answering the identification; a payload of "?" refuses the command.
    void Meter(const std::string& version, const std::string& name, const std::string& serial = "S123",
               const std::string& firmwareId = "")
    {
        // U.400 is the probe the port scan sends, and an empty payload is enough for it; U.595
        // carries the name and U.596 the serial number.
        std::map<std::string, std::string> answers = {{"U.400", ""}, {"U.595", name}, {"U.596", serial}};
        // Leaving U.597 out of the map makes MeterAnswering reply "\r\n?\r\n>", which the meter
        // uses to refuse a command.
        if (version != "?") answers["U.597"] = version;
        // With an empty firmwareId, U.592 is refused the same way.
        if (!firmwareId.empty()) answers["U.592"] = firmwareId;
        // This replaces any earlier meter on port 2, so a test can re-script between recognitions;
        // the port's written log is not cleared.
        world.ports[2].meter = test::MeterAnswering(answers);
    }
    int16_t Recognise(MeterSearch search = MeterSearch::AnyKnownMeter)
    {
        // Both outputs are preset so the tests can check that a failed recognition empties them
        // instead of leaving them as they were.
        name = "x";
        serial = "x";
        // Only the result's code is kept; the outputs are read back through the name and serial
        // members.
        return device.Recognise(name, serial, search).code;
    }
    // at() needs port 2 to exist, and Meter creates it.
    std::vector<std::string> Sent() const { return world.ports.at(2).written; }
    std::string name, serial;
};

TEST_F(DeviceTest, RecognisesAPhotometer)
{
    Meter("1.80", "Quantilux pH", "S123");
    ASSERT_EQ(Recognise(), 0);
    EXPECT_EQ(name, "Quantilux pH");
    EXPECT_EQ(serial, "S123");
    EXPECT_EQ(device.FirmwareVersion(), 180);
    EXPECT_TRUE(device.Online());
    EXPECT_FALSE(device.SpecialFirmware());
    // The first U.400 comes from the scan and the second opens the dialogue. The version is asked
    // before the name and the serial, and at 1.80 U.592 is not sent because it is asked only from
    // 2.00 on.
    const std::vector<std::string> dialogue = {"U.400\r\n", "U.400\r\n", "U.597\r\n", "U.595\r\n", "U.596\r\n"};
    EXPECT_EQ(Sent(), dialogue) << "the scan's probe, then the dialogue; no U.592 below 2.00";
    EXPECT_TRUE(device.SupportsPH());
    EXPECT_FALSE(device.SupportsTurbidity());
    EXPECT_FALSE(link.IsActive()) << "the dialogue ends with COMDeinit";
}

TEST_F(DeviceTest, SpecialFirmwareGivesTheTurbidityPhotometerItsCalibrationLine)
{
    // With special firmware, SupportsCalLine is true even for "R-7100 Turb", whose table entry
    // below has no calibration line.
    Meter("2.10", "Quantilux Turb", "T9", "FW-X030910-B");
    ASSERT_EQ(Recognise(), 0);
    EXPECT_EQ(Sent().back(), "U.592\r\n");
    EXPECT_TRUE(device.SpecialFirmware());
    EXPECT_TRUE(device.SupportsCalLine(""));
    EXPECT_TRUE(device.SupportsCalLine("R-7100 Turb"));

    // With a different identification the firmware is not special, so the answers follow the table
    // again: Quantilux Turb has no calibration line, while a query by another name still answers
    // from that name alone.
    Meter("2.10", "Quantilux Turb", "T9", "FW-0309-11");
    ASSERT_EQ(Recognise(), 0);
    EXPECT_FALSE(device.SpecialFirmware());
    EXPECT_FALSE(device.SupportsCalLine(""));
    EXPECT_FALSE(device.SupportsCalLine("R-7100 Turb"));
    EXPECT_TRUE(device.SupportsCalLine("Quantilux"));
}

// Minimum versions shown by the cases are 1.60 for Nebo 210, 2.42 for Nebo 650 and 1.80 for the
// photometers. A name the search does not take gives -1, and names are compared exactly, so
// lower-case "nebo" fails.
TEST_F(DeviceTest, IdentificationResults)
{
    // The single-model search takes only the turbidimeters with the extended protocol.
    const struct { const char* version; const char* name; bool only650; int16_t result; } cases[] = {
        {"1.59", "Nebo 210 T", false, -2}, {"1.60", "Nebo 210 T", false, 0},
        {"2.41", "Nebo 650 IR", false, -2}, {"2.41", "Nebo 650 IR", true, -2}, {"2.42", "Nebo 650 IR", true, 0},
        {"2.42", "Nebo 650 T", true, 0}, {"2.50", "Quantilux", true, -1}, {"1.80", "Quantilux PH", false, -1},
        {"1.60", "Nebo 210 IR", true, -1}, {"2.10", "Quantilux Turb", true, -1}, {"2.42", "nebo 650 T", true, -1},
        {"1.80", "Unknown 5", false, -1}, {"180", "Quantilux", false, -2}, {"1.8", "Quantilux", false, -2},
        {"?", "Quantilux", false, -2},  // old firmware refuses U.597
        {"1.79", "DEVICENAME", false, -2}, {"1.80", "DEVICENAME", false, 0},
    };
    // A version that GetFirmwareVersion rejects, such as "180" or "1.8", counts as too old (-2),
    // not unreadable.
    for (const auto& c : cases) {
        Meter(c.version, c.name, "S1", "ID");
        EXPECT_EQ(Recognise(c.only650 ? MeterSearch::ExtendedTurbidityOnly : MeterSearch::AnyKnownMeter), c.result)
            << c.version << " " << c.name;
        // Online is set only by a successful recognition.
        EXPECT_EQ(device.Online(), c.result == 0);
        // On any failure both outputs lose the "x" that Recognise preset.
        if (c.result != 0) {
            EXPECT_EQ(name, "");
            EXPECT_EQ(serial, "");
        }
    }
}

// Noise on the version answer says nothing about the firmware: unreadable, not too old. A
// refusal (firmware that predates the command) and a version below the minimum stay "too old".
TEST_F(DeviceTest, NoiseOnTheVersionAnswerIsUnreadableNotTooOld)
{
    // Each case replaces only the U.597 reply with raw bytes arriving after 20 ms; the other
    // commands get normal answers.
    const struct { std::string answer; int16_t result; } cases[] = {
        {"\x13\xfe\r\n1.80\r\n!\r\n>", -3},                       // noise in front of the lead-in
        {std::string("\r\n\x00\x7f\x91.\xff\r\n!\r\n>", 13), -3},   // noise instead of a version
        {"\r\n1.80\r\n1.80\r\n!\r\n>", -3},                       // two lines: answers run together
        {"\r\n!\r\n>", -3},                                         // no version at all
        {"\r\n~1.80\r\n!\r\n>", -3},
        {"\r\n1.79\r\n!\r\n>", -2},
        {"\r\n?\r\n>", -2},
        {"\r\n1.80\r\n!\r\n>", 0},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> answers = {{"U.400", ""}, {"U.595", "Quantilux"}, {"U.596", "S1"}};
        auto meter = test::MeterAnswering(answers);
        // The lambda captures c and meter by reference, which holds only because Recognise runs
        // inside the same loop iteration.
        world.ports[2].meter = [&](const std::string& cmd) -> std::vector<test::Reply> {
            if (cmd == "U.597\r\n") return {{20, c.answer}};
            return meter(cmd);
        };
        EXPECT_EQ(Recognise(), c.result) << c.answer;
        EXPECT_EQ(device.Online(), c.result == 0);
    }
    // The failure texts depend on the search for -1, so the message names the models that search
    // looks for.
    EXPECT_EQ(RecognitionFailureText(-3, MeterSearch::AnyKnownMeter), ResText(txt::kVersionUnreadable));
    EXPECT_EQ(RecognitionFailureText(-2, MeterSearch::ExtendedTurbidityOnly),
              "Die Softwareversion des Messgeräts ist zu niedrig!\r\nBitte die Firmware aktualisieren!");
    EXPECT_EQ(RecognitionFailureText(-1, MeterSearch::AnyKnownMeter), "Kein Quantilux, Quantilux Turb oder Nebo 210 erkannt!");
    EXPECT_EQ(RecognitionFailureText(-1, MeterSearch::ExtendedTurbidityOnly), "Kein Nebo 650 erkannt!");
    // SearchOf maps true to the Nebo 650-only search and false to the search for any known meter.
    EXPECT_EQ(SearchOf(true), MeterSearch::ExtendedTurbidityOnly);
    EXPECT_EQ(SearchOf(false), MeterSearch::AnyKnownMeter);
}

// Noise on the name, the serial number or the firmware identification is an answer that could
// not be read (-4), not the absence of a meter; a refusal or a name the program does not know
// stays "no meter recognised".
TEST_F(DeviceTest, NoiseOnTheOtherIdentificationAnswersIsUnreadableNotNoMeter)
{
    // Each case overrides one identification command with raw bytes, on a 2.10 meter so that U.592
    // is asked as well.
    const struct { const char* command; std::string answer; int16_t result; } cases[] = {
        {"U.595\r\n", "\x13\xfe\r\nQuantilux Turb\r\n!\r\n>", -4},
        {"U.595\r\n", "\r\nQuanti\x01lux Turb\r\n!\r\n>", -4},
        {"U.595\r\n", "\r\nQuantilux Turb\r\nQuantilux Turb\r\n!\r\n>", -4},
        {"U.596\r\n", "\x13\xfe\r\nS1\r\n!\r\n>", -4},
        {"U.596\r\n", std::string("\r\nS\x00\x7f\r\n!\r\n>", 11), -4},
        {"U.592\r\n", "\r\n\x1b" "030910\r\n!\r\n>", -4},
        {"U.595\r\n", "\r\n?\r\n>", -1},
        {"U.595\r\n", "\r\nQuantilux Tub\r\n!\r\n>", -1},
        {"U.596\r\n", "\r\n?\r\n>", -1},
        {"U.595\r\n", "\r\nQuantilux Turb\r\n!\r\n>", 0},
    };
    for (const auto& c : cases) {
        Meter("2.10", "Quantilux Turb", "S1", "ID");
        // The freshly scripted meter is copied into the lambda by value, because
        // world.ports[2].meter is overwritten next and calling it through the port would recurse
        // into the override.
        auto meter = world.ports[2].meter;
        world.ports[2].meter = [&, meter](const std::string& cmd) -> std::vector<test::Reply> {
            if (cmd == c.command) return {{20, c.answer}};
            return meter(cmd);
        };
        EXPECT_EQ(Recognise(), c.result) << c.command << c.answer;
        EXPECT_EQ(device.Online(), c.result == 0);
    }
    EXPECT_EQ(RecognitionFailureText(-4, MeterSearch::AnyKnownMeter), ResText(txt::kAnswerUnreadable));
    // Unreadable identification answers open no error box; they only show in the result code.
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(DeviceTest, NoMeterMeansMinusOneAndNoPort)
{
    // operator[] creates port 1 as an existing port with no meter, so it stays silent.
    world.ports[1];
    EXPECT_EQ(Recognise(), -1);
    // A failed search leaves no port (0) and an empty rate behind.
    EXPECT_EQ(communication.COMPort(), 0);
    EXPECT_EQ(communication.Baudrate(), "");
    EXPECT_FALSE(device.SupportsPH());
}

TEST_F(DeviceTest, AnswerValueAndFirmwareVersionParsing)
{
    std::string value;
    // The value is the text between the leading "\r\n" and the "\r\n!\r\n>" terminator, taken as
    // it stands.
    EXPECT_TRUE(MeterConversation::GetAnswerValue("\r\n1.80\r\n!\r\n>", value, reporter));
    EXPECT_EQ(value, "1.80");
    EXPECT_TRUE(MeterConversation::GetAnswerValue("\r\n A B \r\n!\r\n>", value, reporter));
    EXPECT_EQ(value, " A B ") << "no trimming";
    // A "?" terminator is a refusal: false, and no error box.
    EXPECT_FALSE(MeterConversation::GetAnswerValue("\r\n1.80\r\n?\r\n>", value, reporter));
    EXPECT_TRUE(reporter.boxes.empty());
    // An answer not opening with "\r\n" is malformed: false with one error box.
    EXPECT_FALSE(MeterConversation::GetAnswerValue("x\r\n!\r\n>", value, reporter));
    EXPECT_EQ(reporter.boxes.size(), 1u) << "too short after the terminator: an error box";

    // A version "a.bc" becomes a*100 + bc, so "1.80" gives 180 and "10.1" gives 10*100 + 1 = 1001.
    // The table pins the current results for other forms as they are.
    const struct { const char* text; bool ok; int16_t version; } cases[] = {
        {"1.80", true, 180}, {"2.42", true, 242}, {"2.05", true, 205}, {"2.50", true, 250}, {"10.1", true, 1001},
        {"2.5", false, 0}, {"1.8", false, 0}, {"180", false, 0}, {".180", false, 0}, {"180.", false, 0},
        {"2.5.5", true, 206}, {"2.4.5", true, 204}, {"a.bc", true, 0}, {"", false, 0},
    };
    for (const auto& c : cases) {
        // The preset -7 is not checked for failing cases here; the loop at 200 checks that a
        // failure leaves the value untouched.
        int16_t v = -7;
        EXPECT_EQ(device.GetFirmwareVersion(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.version) << c.text;
        }
    }
    int16_t v = 0;
    const size_t before = reporter.boxes.size();
    // 400*100 = 40000 exceeds int16_t's 32767, so the parse fails and reports an error box.
    EXPECT_FALSE(device.GetFirmwareVersion("400.00", v));
    EXPECT_EQ(reporter.boxes.size(), before + 1) << "beyond 16 bits: an error box";
    // Numbers that are no numbers (infinity minus infinity) are no version either.
    for (const char* text : {"9E999.-9E999", "9E999.0", "1.9E999"}) {
        // Presetting 123 shows that a failed parse does not write the output.
        v = 123;
        EXPECT_FALSE(device.GetFirmwareVersion(text, v)) << text;
        EXPECT_EQ(v, 123) << text;
    }
}

TEST_F(DeviceTest, TheFirmwareIdentificationIsAskedFromVersion200On)
{
    // The cut-off at 2.00 is tested on both sides: 1.99 gives 199 and no U.592, while 2.00 gives
    // 200 and U.592 is asked.
    const struct { const char* version; bool asked; } cases[] = {{"1.99", false}, {"2.00", true}, {"2.01", true}};
    for (const auto& c : cases) {
        // Clearing the log makes Sent().back() this iteration's last command.
        world.ports[2].written.clear();
        Meter(c.version, "Quantilux", "S1", "FW-1");
        ASSERT_EQ(Recognise(), 0) << c.version;
        EXPECT_EQ(Sent().back() == "U.592\r\n", c.asked) << c.version;
    }
}

TEST_F(DeviceTest, AnIdentificationValueWithALineBreakIsRefused)
{
    // Two answers read as one would give "N650-1001\r\n!\r\n>\r\nN650-1001" as the serial number:
    // unreadable, not taken.
    Meter("1.80", "Quantilux", "S1\r\nS1");
    // A value spanning lines is treated as two answers run together, so the result is -4 rather
    // than a serial taken.
    EXPECT_EQ(Recognise(), -4);
    EXPECT_FALSE(device.Online());
    // A bare "\n" in the name is refused too.
    Meter("1.80", "Quantilux\nX", "S1");
    EXPECT_EQ(Recognise(), -4);
}

TEST_F(DeviceTest, CapabilitiesOfTheTwelveNames)
{
    constexpr ColumnSet k14 = ColumnSet::ProgramTwoValues, k7 = ColumnSet::OneValue, k10 = ColumnSet::OneValueCalibrated;
    // name, column set, reduced user methods, cal line, pH, turbidity, extended turbidity, last program place
    const struct {
        const char* name;
        ColumnSet columns;
        bool reduced, calLine, ph, turb, extended;
        int16_t lastProgram;  // 0: no user programs
    } table[] = {
        {"Quantilux", k14, 0, 1, 1, 0, 0, 999},   {"Quantilux Turb", k14, 0, 0, 1, 1, 0, 999},
        {"Quantilux pH", k14, 0, 1, 1, 0, 0, 999}, {"Quantilux STD", k14, 1, 1, 0, 0, 0, 949},
        {"R-7100", k14, 1, 1, 0, 0, 0, 949},      {"R-7100 Pro", k14, 0, 1, 1, 0, 0, 999},
        {"R-7100 Turb", k14, 0, 0, 1, 1, 0, 999}, {"DEVICENAME", k14, 0, 1, 1, 1, 0, 999},
        {"Nebo 210 IR", k7, 0, 1, 0, 1, 0, 0},    {"Nebo 210 T", k7, 0, 1, 0, 1, 0, 0},
        {"Nebo 650 IR", k10, 0, 1, 0, 1, 1, 0},   {"Nebo 650 T", k10, 0, 1, 0, 1, 1, 0},
    };
    // The table below must cover every known name, so a new name fails here until it is added.
    ASSERT_EQ(CDevice::KnownDeviceNames().size(), 12u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The two model questions of the Parts answer from the column set.
        EXPECT_EQ(device.IsNebo210(c.name), c.columns == k7);
        EXPECT_EQ(device.IsNebo650(c.name), c.columns == k10);
        EXPECT_EQ(device.ColumnSetOf(c.name), c.columns);
        EXPECT_EQ(device.HasReducedUserMethods(c.name), c.reduced);
        EXPECT_EQ(device.SupportsCalLine(c.name), c.calLine);
        EXPECT_EQ(catalogue::Accepts(MeterSearch::ExtendedTurbidityOnly, c.name), c.extended);
        EXPECT_TRUE(catalogue::Accepts(MeterSearch::AnyKnownMeter, c.name));
        // The same through the recognised meter.
        Meter(c.columns == k10 ? "2.42" : "1.80", c.name, "S", "ID");
        ASSERT_EQ(Recognise(), 0);
        // An empty name asks about the recognised meter rather than a named one.
        EXPECT_EQ(device.IsNebo210(""), c.columns == k7);
        EXPECT_EQ(device.IsNebo650(""), c.columns == k10);
        EXPECT_EQ(device.ColumnSetOf(""), c.columns);
        EXPECT_EQ(device.HasReducedUserMethods(""), c.reduced);
        EXPECT_EQ(device.SupportsCalLine(""), c.calLine);
        EXPECT_EQ(device.SupportsPH(), c.ph);
        EXPECT_EQ(device.SupportsTurbidity(), c.turb);
        EXPECT_EQ(device.HasProtocol(ProtocolKind::PH), c.ph);
        EXPECT_EQ(device.HasProtocol(ProtocolKind::Turbidity), c.turb);
        EXPECT_EQ(device.HasExtendedTurbidityProtocol(), c.extended);
        EXPECT_EQ(device.HasUserPrograms(), c.lastProgram > 0);
        // When the meter has no user programs, LastUserProgram still returns 999.
        EXPECT_EQ(device.LastUserProgram(), c.lastProgram > 0 ? c.lastProgram : 999);
        // Offline, the answers fall back to the photometer defaults: calibration line and user
        // programs up to 999, but no pH or turbidity.
        device.SetOnline(false);  // offline: the recognised meter no longer counts
        EXPECT_FALSE(device.IsNebo210("") || device.IsNebo650("") || device.HasReducedUserMethods(""));
        EXPECT_FALSE(device.SupportsPH() || device.SupportsTurbidity() || device.HasExtendedTurbidityProtocol());
        EXPECT_TRUE(device.SupportsCalLine(""));
        EXPECT_TRUE(device.HasUserPrograms());
        EXPECT_EQ(device.LastUserProgram(), 999);
        EXPECT_EQ(device.ColumnSetOf(""), k14) << "no meter: the photometers' columns";
        EXPECT_EQ(device.DeviceName(), c.name) << "kept while offline";
    }
    // Names are compared exactly, so a lower-case "nebo" falls through to the default 14 columns.
    EXPECT_FALSE(device.IsNebo650("nebo 650 IR"));
    EXPECT_EQ(device.ColumnSetOf("nebo 650 IR"), k14) << "names are exact";
}

TEST_F(DeviceTest, TableLayouts)
{
    const TableConfig nebo210 = device.GetTableConfig("Nebo 210 IR");
    ASSERT_EQ(nebo210.columns, 7);
    EXPECT_EQ(nebo210.headers, (std::vector<std::string>{"Nr.", "Datum", "Zeit", "ID", "Wert", "Einheit", "Status"}));
    EXPECT_EQ(nebo210.widths, (std::vector<int16_t>{500, 800, 800, 500, 800, 1000, 800}));
    EXPECT_EQ(nebo210.types, (std::vector<int32_t>{0, 2, 2, 0, 1, 2, 2}));

    const TableConfig nebo650 = device.GetTableConfig("Nebo 650 T");
    ASSERT_EQ(nebo650.columns, 10);
    EXPECT_EQ(nebo650.headers[7], "AQS/Kal");
    EXPECT_EQ(nebo650.headers[9], "Kal.-zeit");
    EXPECT_EQ(nebo650.widths[7], 1600);

    // The device in this test was never recognised, so "" means offline and yields the 14-column
    // photometer layout.
    const TableConfig photometer = device.GetTableConfig("");  // offline: any other meter
    ASSERT_EQ(photometer.columns, 14);
    EXPECT_EQ(photometer.headers, (std::vector<std::string>{"Nr.", "Datum", "Zeit", "ID", "PROG", "Zit.", "AR/BW/Cal",
                                                            "Verd.", "Wert 1", "Einheit 1", "Status 1", "Wert 2",
                                                            "Einheit 2", "Status 2"}));
    EXPECT_EQ(photometer.widths, (std::vector<int16_t>{500, 800, 800, 500, 800, 1000, 1000, 800, 800, 1000, 800, 800,
                                                       1000, 800}));
    EXPECT_EQ(photometer.types, (std::vector<int32_t>{0, 2, 2, 0, 0, 2, 2, 2, 1, 2, 2, 1, 2, 2}));

    // Every meter's set fits the 14 slots of a record, and a data file written with it opens again.
    for (const std::string& name : CDevice::KnownDeviceNames()) {
        const ColumnSet set = catalogue::ColumnSetOf(name);
        EXPECT_GE(catalogue::TableLayout(set).size(), 1u) << name;
        EXPECT_LE(catalogue::TableLayout(set).size(), 14u) << name;
        EXPECT_TRUE(catalogue::IsFileColumnLine(catalogue::FileColumnLine(set))) << name;
    }
    EXPECT_TRUE(catalogue::IsFileColumnLine("NO;DATE;TIME;ID;VALUE;UNIT;VALID")) << "read, though never written";
    // The six-field line lacks the seven-field form's last field, VALID, and is rejected.
    EXPECT_FALSE(catalogue::IsFileColumnLine("NO;DATE;TIME;ID;VALUE;UNIT"));

    // With the header vector one shorter than the others, the call returns 0 and leaves all three
    // vectors as they were.
    std::vector<std::string> headers(13, "u");
    std::vector<int16_t> widths(14, 7);
    std::vector<int32_t> types(14, 9);
    EXPECT_EQ(device.GetTableConfig(headers, widths, types, "Nebo 650 T"), 0);
    EXPECT_EQ(headers, std::vector<std::string>(13, "u"));
    EXPECT_EQ(widths, std::vector<int16_t>(14, 7));
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The search starts where the meter was last time: one probe there, and the full search only
// when no meter answers there.
TEST(RememberedPlace, AReturningMeterIsFoundWithOneProbe)
{
    // A plain FakeLink stands in for the fixture here, so two worlds can be built side by side.
    test::FakeLink l;
    for (int16_t p : {1, 3, 5}) l.world.ports[p];
    // A port with listensAt set is silent at every other rate, so the meter answers only at 9600.
    l.world.ports[5].listensAt = 9600;
    l.world.ports[5].meter = test::MeterAnswering({{"U.400", ""}, {"U.597", "1.80"}, {"U.595", "Quantilux"}, {"U.596", "Q1"}});
    // The remembered port and rate are probed first, ahead of the full search.
    l.communication.RememberPlace(5, "9600");
    std::string name, serial;
    ASSERT_EQ(l.device.Recognise(name, serial, MeterSearch::AnyKnownMeter).code, 0);
    EXPECT_EQ(l.world.ports[5].written,
              (std::vector<std::string>{"U.400\r\n", "U.400\r\n", "U.597\r\n", "U.595\r\n", "U.596\r\n"}));
    EXPECT_TRUE(l.world.ports[1].written.empty() && l.world.ports[3].written.empty()) << "no other port probed";
    // A full search waits about a second per failed rate on silent ports, so staying under 500 ms
    // shows none took place.
    EXPECT_LT(l.world.now, 500) << "no second of waiting on silent ports";
    EXPECT_EQ(l.communication.COMPort(), 5);
    EXPECT_EQ(l.communication.Baudrate(), "9600");

    // The meter now listens at 19200: the remembered place is silent, the full search finds it.
    test::FakeLink moved;
    for (int16_t p : {1, 3, 5}) moved.world.ports[p];
    moved.world.ports[5].listensAt = 19200;
    // The same meter script is reused; only the rate it listens at changes.
    moved.world.ports[5].meter = l.world.ports[5].meter;
    // The remembered rate, 9600, is now silent on port 5, which forces the fallback to the full
    // search.
    moved.communication.RememberPlace(5, "9600");
    ASSERT_EQ(moved.device.Recognise(name, serial, MeterSearch::AnyKnownMeter).code, 0);
    EXPECT_EQ(moved.communication.Baudrate(), "19200");
    EXPECT_FALSE(moved.world.ports[1].written.empty()) << "the full search probed every port";
    EXPECT_TRUE(moved.reporter.boxes.empty());
}

}  // namespace
}  // namespace kelvra
