// Identification dialogue, device names and the baud rate the meter listens at.
#include "harness.hpp"

namespace simtest {
namespace {

struct IdentityCase {
    const char* label;
    std::vector<std::string> args;
    std::string name, version, serial, firmwareId;  // answers, whole
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.label; }

class Identification : public MeterTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(Identification, AnswersTheIdentificationDialogue)
{
    const auto& c = GetParam();
    START_OR_RETURN(c.args);
    EXPECT_EQ(client.exchange("U.400"), ok);
    EXPECT_EQ(client.exchange("U.597"), c.version);
    EXPECT_EQ(client.exchange("U.595"), c.name);
    EXPECT_EQ(client.exchange("U.596"), c.serial);
    EXPECT_EQ(client.exchange("U.592"), c.firmwareId);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, Identification,
    ::testing::Values(
        IdentityCase{"photometer", {"--profile", "photometer-ph"}, "\r\nQuantilux pH" + ok, "\r\n2.10" + ok,
                     "\r\nQP2403151" + ok, "\r\nQLX-PH 027180 V2.10" + ok},
        IdentityCase{"nebo210", {"--profile", "nebo210"}, "\r\nNebo 210 IR" + ok, "\r\n1.62" + ok,
                     "\r\nN21-00417" + ok, refused},
        IdentityCase{"nebo650", {"--profile", "nebo650"}, "\r\nNebo 650 IR" + ok, "\r\n2.42" + ok,
                     "\r\nN65-01138" + ok, "\r\nNB650 031002 V2.42" + ok},
        // Firmware older than the version query refuses it and the identification alike.
        IdentityCase{"oldFirmware", {"--profile", "old-firmware"}, "\r\nQuantilux" + ok, refused,
                     "\r\nQ0911007" + ok, refused},
        IdentityCase{"overrides",
                     {"--name", "Quantilux Turb", "--firmware", "180", "--serial", "S123", "--fwid", "X030910Y"},
                     "\r\nQuantilux Turb" + ok, "\r\n180" + ok, "\r\nS123" + ok, "\r\nX030910Y" + ok},
        IdentityCase{"oldFirmwareFlag", {"--profile", "nebo650", "--old-firmware"}, "\r\nNebo 650 IR" + ok, refused,
                     "\r\nN65-01138" + ok, refused},
        // A name outside the twelve is answered as given, letter case included.
        IdentityCase{"otherName", {"--name", "Quantilux PH", "--fwid", ""}, "\r\nQuantilux PH" + ok,
                     "\r\n2.10" + ok, "\r\nQP2403151" + ok, refused}),
    [](const auto& info) { return std::string(info.param.label); });

class LineTest : public MeterTest {};

TEST_F(LineTest, NamesTypedInUtf8GoOnTheLineAsWindows1252Bytes)
{
    START_OR_RETURN({"--name", "Meßgerät °C µS/cm €"});
    EXPECT_EQ(client.exchange("U.595"), "\r\nMe\xDFger\xE4t \xB0" "C \xB5S/cm \x80" + ok);
}

TEST_F(LineTest, SilentAtEveryRateButItsOwn)
{
    START_OR_RETURN({"--baud", "1200"});
    // The order in which the desktop program scans.
    for (const long rate : {4800L, 19200L, 9600L, 2400L}) {
        client.setBaud(rate);
        EXPECT_EQ(client.exchange("U.400", 400ms), "") << "at " << rate << " baud";
    }
    client.setBaud(1200);
    EXPECT_EQ(client.exchange("U.400"), ok);
    EXPECT_EQ(client.exchange("U.595"), "\r\nQuantilux pH" + ok);
    // Bytes sent at a wrong rate leave nothing behind that spoils the next command. The
    // meter judges the rate when it reads, which on a pseudo-terminal is at once; the pause
    // keeps the switch back from overtaking that read.
    client.setBaud(9600);
    client.send("U.59");
    EXPECT_EQ(client.readFor(200ms), "");
    client.setBaud(1200);
    EXPECT_EQ(client.exchange("U.596"), "\r\nQP2403151" + ok);
}

TEST_F(LineTest, ReadsCommandsInPiecesAndWithEitherLineEnd)
{
    START_OR_RETURN({});
    client.send("U.5");
    client.send("95\r");
    EXPECT_EQ(client.readUntilTerminator(1000ms), "\r\nQuantilux pH" + ok);
    client.send("U.596\n");
    EXPECT_EQ(client.readUntilTerminator(1000ms), "\r\nQP2403151" + ok);
    // Two commands in one write are answered one after the other.
    client.send("U.400\r\nU.597\r\n");
    const std::string both = ok + "\r\n2.10" + ok;
    EXPECT_EQ(client.readBytes(both.size(), 1000ms), both);
}

TEST_F(LineTest, RefusesUnknownCommandsAndIgnoresText)
{
    START_OR_RETURN({});
    EXPECT_EQ(client.exchange("U.123"), refused);
    EXPECT_EQ(client.exchange("U.595#1,9"), refused);
    EXPECT_EQ(client.exchange("U.5950"), refused);
    // What is not a command gets no answer at all: an echoing client would otherwise
    // talk to the meter for ever.
    EXPECT_EQ(client.exchange("u.595", 300ms), "");
    EXPECT_EQ(client.exchange("\r\n?\r\n>", 300ms), "");
    EXPECT_EQ(client.exchange("U.595"), "\r\nQuantilux pH" + ok);
}

}  // namespace
}  // namespace simtest
