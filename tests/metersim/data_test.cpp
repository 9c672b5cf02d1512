// Stored measurement records and calibration protocols.
#include "harness.hpp"

#include <chrono>

namespace simtest {
namespace {

// Fixture for the single-case record tests; it adds nothing to MeterTest, so each test starts its
// own simulator through START_OR_RETURN.
class Records : public MeterTest {};

// One meter configuration and the number of semicolon-separated fields that every record line must
// have under it.
struct LayoutCase {
    const char* label;
    std::vector<std::string> args;
    std::size_t fields;
};

// Lets googletest name a failing case by its label instead of printing the raw bytes of the
// struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

class RecordLayout : public MeterTest, public ::testing::WithParamInterface<LayoutCase> {};

// Checks every line, not only the first, so a field count or number that drifts later in the list
// is caught.
TEST_P(RecordLayout, EveryRecordHasTheFamilysFieldCount)
{
    const auto& c = GetParam();
    // Returns from the test body when the simulator or its port does not come up; start has
    // already recorded the failure.
    START_OR_RETURN(c.args);
    const auto lines = listLines(client.exchange("U.581"));
    // Every case must give at least four records so the check spans several lines; ASSERT stops
    // before the loop could run on an empty list.
    ASSERT_GE(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // split keeps empty fields, so "a;;b" counts as 3; a record with blank values still has to
        // reach the full count.
        const auto fields = split(lines[i], ";");
        EXPECT_EQ(fields.size(), c.fields) << lines[i];
        // Numbering is dense from 1: the line at zero-based index 3 must start with "4". split
        // always returns at least one element, so fields[0] exists.
        EXPECT_EQ(fields[0], std::to_string(i + 1)) << "records are numbered from 1";
    }
}

// The last three cases add --records 300, so generated records are held to the same field counts
// as the default ones; labels become test names, so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Families, RecordLayout,
    ::testing::Values(LayoutCase{"photometer", {"--profile", "photometer-ph"}, 14},
                      LayoutCase{"nebo210", {"--profile", "nebo210"}, 7},
                      LayoutCase{"nebo650", {"--profile", "nebo650"}, 10},
                      // The layout follows the device name, not only the profile.
                      LayoutCase{"nameOverProfile", {"--profile", "photometer-ph", "--name", "Nebo 650 T"}, 10},
                      LayoutCase{"syntheticPhotometer", {"--records", "300"}, 14},
                      LayoutCase{"syntheticNebo210", {"--name", "Nebo 210 T", "--records", "300"}, 7},
                      LayoutCase{"syntheticNebo650", {"--profile", "nebo650", "--records", "300"}, 10}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Records, UnitsTravelAsSingleWindows1252Bytes)
{
    START_OR_RETURN({});
    const auto answer = client.exchange("U.581");
    const auto lines = listLines(answer);
    // Five lines are needed before lines[4] can be read.
    ASSERT_GE(lines.size(), 5u);
    // The unit byte is closed off as its own literal so the following C is not read as a further
    // hex digit of the escape.
    EXPECT_EQ(lines[4], "5;15.03.2024;09:31:55;3;pH;pH;;;7.02;pH;OK;24.8;\xB0" "C;OK");
    // Searches the whole answer, not only line five, for the two-byte form.
    EXPECT_EQ(answer.find("\xC2\xB0"), std::string::npos) << "UTF-8 on the line";
}

// With zero records the answer has no lead-in CR LF at all; listLines would treat exactly this
// answer as an empty list.
TEST_F(Records, NoRecordsIsTheBareTerminator)
{
    START_OR_RETURN({"--records", "0"});
    EXPECT_EQ(client.exchange("U.581"), ok);
}

TEST_F(Records, ManySyntheticRecordsArriveWholeAndQuickly)
{
    START_OR_RETURN({"--records", "100000"});
    const auto t0 = std::chrono::steady_clock::now();
    // The 20-second read limit only keeps the answer from being cut off; the speed itself is
    // checked against 10 seconds below.
    const auto answer = client.exchange("U.581", 20000ms);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto lines = listLines(answer);
    // A transfer that stopped early fails either the shape check in listLines or this count.
    ASSERT_EQ(lines.size(), 100000u);
    // The last number must be 100000, so the count is not made up by misnumbered lines.
    EXPECT_EQ(split(lines.back(), ";")[0], "100000");
    // The time includes sending the command; the byte count in the message helps judge throughput
    // on failure.
    EXPECT_LT(seconds, 10.0) << answer.size() << " bytes";
}

TEST_F(Records, SyntheticRecordsAreTheSameOnEveryRun)
{
    START_OR_RETURN({"--records", "2000"});
    const auto longer = client.exchange("U.581");
    // A second, independent simulator needs its own client, because the fixture's client is bound
    // to the first one's port.
    Sim other({"--records", "500"});
    ASSERT_TRUE(other.started()) << other.error();
    Client second;
    // 4800 matches the default baud that start uses for the first client.
    ASSERT_TRUE(second.open(other.port(), 4800));
    const auto shorter = second.exchange("U.581");
    const auto a = listLines(longer);
    const auto b = listLines(shorter);
    ASSERT_EQ(a.size(), 2000u);
    ASSERT_EQ(b.size(), 500u);
    // Record n does not depend on how many were asked for.
    EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin()));
    // Asking the same simulator again must give the identical answer, so nothing left over from
    // the first request changes the records.
    EXPECT_EQ(client.exchange("U.581"), longer);
}

// One configuration, one command, and the whole expected answer, terminator included; refused or
// bare ok stand for an unsupported kind or no stored protocol.
struct ProtocolCase {
    const char* label;
    std::vector<std::string> args;
    const char* command;
    std::string answer;
};

void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.label; }

class Protocols : public MeterTest, public ::testing::WithParamInterface<ProtocolCase> {};

// Default pH protocol: 24 fields after the letter row split, with 3 points in field 14, so 15 + 3
// * 3 = 24.
const std::string ph3 = "\r\nP,2024,3,15,14,5,9,1,-58.6,-2,3,7,0,0,3,4.01,175,24.8,7.00,1,24.9,10.01,-174,25.0" + ok;
// Plain turbidity layout: exactly 8 fields.
const std::string turb3 = "\r\nT,2024,3,14,8,30,0,90" + ok;
// Extended layout: 15 fields, with 5 standards in field 9, so 10 + 5 = 15.
const std::string turb5 = "\r\nT,2024,3,14,8,30,0,90,5-P StdCAL,5,0.02,10.0,100,1000,4000" + ok;

TEST_P(Protocols, AnswerInTheLayoutTheMeterSupports)
{
    const auto& c = GetParam();
    START_OR_RETURN(c.args);
    // The whole answer is compared, so an extra or missing field, or a wrong terminator, fails the
    // case.
    EXPECT_EQ(client.exchange(c.command), c.answer);
}

// Which of U.585, U.586 and U.587 each configuration answers; in the last cases the --name option
// alone decides which kinds the meter supports.
INSTANTIATE_TEST_SUITE_P(
    ByMeter, Protocols,
    ::testing::Values(ProtocolCase{"phOnPhotometer", {}, "U.586", ph3},
                      ProtocolCase{"turbidityOnPhPhotometer", {}, "U.585", refused},
                      ProtocolCase{"extendedOnPhotometer", {}, "U.587", refused},
                      ProtocolCase{"plainOnNebo210", {"--profile", "nebo210"}, "U.585", turb3},
                      ProtocolCase{"phOnNebo210", {"--profile", "nebo210"}, "U.586", refused},
                      ProtocolCase{"extendedOnNebo210", {"--profile", "nebo210"}, "U.587", refused},
                      ProtocolCase{"extendedOnNebo650", {"--profile", "nebo650"}, "U.587", turb5},
                      ProtocolCase{"plainCommandOnNebo650", {"--profile", "nebo650"}, "U.585", turb5},
                      ProtocolCase{"phOnNebo650", {"--profile", "nebo650"}, "U.586", refused},
                      ProtocolCase{"turbidityOnTurbPhotometer", {"--name", "Quantilux Turb"}, "U.585", turb3},
                      ProtocolCase{"phOnTurbPhotometer", {"--name", "R-7100 Turb"}, "U.586", ph3},
                      ProtocolCase{"phOnStdPhotometer", {"--name", "Quantilux STD"}, "U.586", refused},
                      ProtocolCase{"bothOnDevicename", {"--name", "DEVICENAME"}, "U.585", turb3}),
    [](const auto& info) { return std::string(info.param.label); });

// The protocols the options choose: 0 to 3 buffer points, 0 to 5 standards in the extended
// layout (also on the plain command of a meter that answers it plainly by default), no
// stored calibration.
INSTANTIATE_TEST_SUITE_P(
    ByOption, Protocols,
    ::testing::Values(
        ProtocolCase{"phWithoutBuffers", {"--ph-points", "0"}, "U.586",
                     "\r\nP,2024,3,15,14,5,9,1,-58.6,-2,3,7,0,0,0,0" + ok},
        ProtocolCase{"phWithOneBuffer", {"--ph-points", "1"}, "U.586",
                     "\r\nP,2024,3,15,14,5,9,1,-58.6,-2,3,7,0,0,1,4.01,175,24.8" + ok},
        ProtocolCase{"phWithTwoBuffers", {"--ph-points", "2"}, "U.586",
                     "\r\nP,2024,3,15,14,5,9,1,-58.6,-2,3,7,0,0,2,4.01,175,24.8,7.00,1,24.9" + ok},
        ProtocolCase{"phWithThreeBuffers", {"--ph-points", "3"}, "U.586", ph3},
        ProtocolCase{"noStandards", {"--profile", "nebo650", "--turb-standards", "0"}, "U.587",
                     "\r\nT,2024,3,14,8,30,0,90,0-P StdCAL,0" + ok},
        ProtocolCase{"twoStandards", {"--profile", "nebo650", "--turb-standards", "2"}, "U.587",
                     "\r\nT,2024,3,14,8,30,0,90,2-P StdCAL,2,0.02,10.0" + ok},
        ProtocolCase{"fiveStandards", {"--profile", "nebo650", "--turb-standards", "5"}, "U.585", turb5},
        ProtocolCase{"extendedOnAPlainMeter", {"--profile", "nebo210", "--turb-standards", "1"}, "U.585",
                     "\r\nT,2024,3,14,8,30,0,90,1-P StdCAL,1,0.02" + ok},
        ProtocolCase{"stillNoExtendedCommandOnNebo210", {"--profile", "nebo210", "--turb-standards", "1"}, "U.587", refused},
        ProtocolCase{"uncalibratedPh", {"--no-calibration"}, "U.586", ok},
        ProtocolCase{"uncalibratedNebo650", {"--profile", "nebo650", "--no-calibration"}, "U.587", ok},
        ProtocolCase{"uncalibratedStillRefusesOtherKinds", {"--no-calibration"}, "U.585", refused},
        ProtocolCase{"refusedByFault", {"--fault", "U.586=refuse"}, "U.586", refused}),
    [](const auto& info) { return std::string(info.param.label); });

// The layouts the desktop program accepts: a pH answer of 15 + 3n fields with n points in
// field 14; a turbidity answer of 8 fields, or 10 + n with n (at most 5) in field 9.
TEST(ProtocolShapes, DefaultPayloadsAreConsistentLayouts)
{
    // Dropping 2 bytes of lead-in CR LF and the 6-byte ok terminator, 8 bytes in all, leaves only
    // the comma-separated fields.
    const auto ph = split(ph3.substr(2, ph3.size() - 8), ",");
    ASSERT_EQ(ph.size(), 24u);
    // 3 points times 3 fields plus 15 gives the 24 fields counted above.
    EXPECT_EQ(std::stoi(ph[14]) * 3 + 15, 24);
    EXPECT_EQ(split(turb3.substr(2, turb3.size() - 8), ",").size(), 8u);
    const auto ext = split(turb5.substr(2, turb5.size() - 8), ",");
    // Field 9 holds 5, and 10 + 5 matches the 15 fields.
    EXPECT_EQ(std::stoul(ext[9]) + 10, ext.size());
    EXPECT_LE(std::stoi(ext[9]), 5);
}

}  // namespace
}  // namespace simtest
