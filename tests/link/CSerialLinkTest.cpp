#include "link/CSerialLink.h"

#include <gtest/gtest.h>

#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/FakeSerial.h"

namespace kelvra {
namespace {

using test::FakeWorld;
using test::Reply;

const std::string OK = "\r\n!\r\n>";
const std::string ERR = "\r\n?\r\n>";

class SerialLinkTest : public ::testing::Test, protected test::FakeLink {
protected:

    // A meter on port 1 that answers every command with the given replies, in turn.
    void MeterReplies(std::vector<std::vector<Reply>> script)
    {
        auto state = std::make_shared<std::pair<size_t, std::vector<std::vector<Reply>>>>(0, std::move(script));
        world.ports[1].meter = [state](const std::string&) {
            const size_t i = state->first++;
            return i < state->second.size() ? state->second[i] : std::vector<Reply>{};
        };
    }
    const std::vector<std::string>& Written(int16_t port = 1) { return world.ports[port].written; }
};

TEST_F(SerialLinkTest, ACompleteAnswerEndsTheWaitAtItsLastCharacter)
{
    MeterReplies({{{100, "\r\n1.8"}, {250, "0\r\n!\r"}, {300, "\n>"}}});
    ASSERT_TRUE(link.COMInit(1, "4800", 4));
    std::string answer;
    ASSERT_TRUE(link.COMSendAndReceive("U.597\r\n", answer));
    EXPECT_EQ(answer, "\r\n1.80" + OK);
    EXPECT_EQ(world.now, 300);
    EXPECT_EQ(Written(), std::vector<std::string>{"U.597\r\n"});
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(SerialLinkTest, ARefusalIsRepeatedOnceAndTheSecondAnswerCounts)
{
    MeterReplies({{{10, ERR}}, {{10, "\r\nsecond" + ERR}}});
    link.COMInit(1, "4800", 4);
    std::string answer;
    EXPECT_TRUE(link.COMSendAndReceive("U.513#1,901\r\n", answer)) << "complete, even if refused";
    EXPECT_EQ(answer, "\r\nsecond" + ERR);
    EXPECT_EQ(Written().size(), 2u);

    MeterReplies({{{10, ERR}}, {{10, "\r\nok" + OK}}});
    EXPECT_TRUE(link.COMSendAndReceive("U.595\r\n", answer));
    EXPECT_EQ(answer, "\r\nok" + OK);
}

TEST_F(SerialLinkTest, SilenceFailsAfterTheTimeOutTwice)
{
    MeterReplies({});
    link.COMInit(1, "4800", 4);
    std::string answer = "old";
    EXPECT_FALSE(link.COMSendAndReceive("U.400\r\n", answer));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(Written().size(), 2u);
    // Each attempt lasts between t and t + 1 seconds.
    EXPECT_GE(world.now, 8000);
    EXPECT_LE(world.now, 10000);
    EXPECT_TRUE(reporter.boxes.empty()) << "silence is no error box";
    EXPECT_LT(pump.waits, 10) << "waits for data, does not poll";
}

TEST_F(SerialLinkTest, TextAfterTheTerminatorHidesIt)
{
    MeterReplies({{{10, "\r\nx" + OK + "junk"}}, {{10, "\r\ny" + OK}}});
    link.COMInit(1, "4800", 2);
    std::string answer;
    EXPECT_TRUE(link.COMSendAndReceive("U.400\r\n", answer));
    EXPECT_EQ(answer, "\r\ny" + OK) << "the first answer ended by time-out, the repetition counted";
    EXPECT_GT(world.now, 2000);
}

TEST_F(SerialLinkTest, ALateAnswerCountsForTheNextExchange)
{
    // The first answer comes after the time-out; the repetition discards what has arrived by
    // then (nothing), so the late answer arrives during the repetition and is taken for it.
    MeterReplies({{{4500, "\r\nlate" + OK}}, {}});
    link.COMInit(1, "4800", 4);
    std::string answer;
    EXPECT_TRUE(link.COMSendAndReceive("U.597\r\n", answer));
    EXPECT_EQ(answer, "\r\nlate" + OK);
}

// Once owed answers were given up on, the line is out of step: a late answer of an earlier
// command can arrive right in front of the one asked for. Only an answer that nothing follows
// within the quiet time is taken; here the late name is followed at once by the serial number.
TEST_F(SerialLinkTest, OnAnOutOfStepLineAnAnswerThatIsFollowedAtOnceIsNotTaken)
{
    int names = 0, serials = 0;
    world.ports[1].meter = [&](const std::string& cmd) -> std::vector<Reply> {
        if (cmd == "U.595\r\n" && names++ == 0) return {{20000 - world.now, "\r\nLate name" + OK}};
        if (cmd == "U.596\r\n") return {{20100 + 100 * serials++ - world.now, "\r\nS-1" + OK}};
        return {};
    };
    ASSERT_TRUE(link.COMInit(1, "4800", 4));
    std::string answer;
    EXPECT_FALSE(link.COMSendAndReceive("U.595\r\n", answer)) << "no answer within two time-outs";
    // The serial number's two attempts: the first gives up waiting for the late name (the line
    // is out of step from then on), the repetition sees the late name with its own answer
    // right behind it.
    const bool answered = link.COMSendAndReceive("U.596\r\n", answer);
    ASSERT_GE(world.now, 20000) << "the late name did arrive during the serial number's exchange";
    EXPECT_NE(answer, "\r\nLate name" + OK);
    if (answered) {
        EXPECT_EQ(answer, "\r\nS-1" + OK);
    }
}

TEST_F(SerialLinkTest, StopDuringAWaitEndsItAtOnce)
{
    MeterReplies({});
    link.COMInit(1, "4800", 600);
    world.onWait = [this] {
        if (world.now >= 1000) link.COMStop();
    };
    std::string answer = "x";
    pump.waits = 0;
    // The fake pump advances in big steps; stop at the first wait past one second.
    EXPECT_FALSE(link.COMSendAndReceive("U.581\r\n", answer));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(Written().size(), 1u) << "a stopped command is not written again";
    EXPECT_LE(world.now, 600001) << "no second wait of 600 s";
    EXPECT_GE(pump.wakes, 1) << "a running wait is woken";
    EXPECT_FALSE(link.IsActive());
}

TEST_F(SerialLinkTest, AnAnswerToAStoppedCommandIsReadOffNotWaitedFor)
{
    // The stopped command's answer comes after the stop and before the next conversation.
    MeterReplies({{{3000, "\r\nlate" + OK}}, {{10, "\r\nnext" + OK}}});
    ASSERT_TRUE(link.COMInit(1, "4800", 4));
    world.At(1000, [this] { link.COMStop(); });
    std::string answer;
    EXPECT_FALSE(link.COMSendAndReceive("U.502#14,901\r\n", answer));
    world.now = 3500;
    ASSERT_TRUE(link.COMInit(1, "4800", 4));
    const int64_t start = world.now;
    ASSERT_TRUE(link.COMSendAndReceive("U.400\r\n", answer));
    EXPECT_EQ(answer, "\r\nnext" + OK);
    EXPECT_LT(world.now - start, 1000) << "the late answer was there to be read, not waited for";
}

TEST_F(SerialLinkTest, AfterDeinitACommandIsWrittenOnceAndFailsAtOnce)
{
    MeterReplies({{{10, "\r\nx" + OK}}, {{10, "\r\ny" + OK}}});
    link.COMInit(1, "4800", 4);
    link.COMDeinit();
    std::string answer = "x";
    EXPECT_FALSE(link.COMSendAndReceive("U.400\r\n", answer));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(Written().size(), 1u) << "a stopped conversation does not repeat";
    EXPECT_EQ(world.now, 0);
    EXPECT_TRUE(link.WorkingPort().IsOpen()) << "deinit keeps the port open";

    // The meter answered the write after all: that answer is read and dropped before the next
    // command, whose own answer is the one taken.
    link.COMContinue();
    EXPECT_TRUE(link.COMSendAndReceive("U.400\r\n", answer));
    EXPECT_EQ(answer, "\r\ny" + OK);
    EXPECT_EQ(Written().size(), 2u);
}

TEST_F(SerialLinkTest, InitOnTheOpenPortKeepsItOpenButConfiguresAgain)
{
    world.ports[1];
    world.ports[2];
    ASSERT_TRUE(link.COMInit(1, "4800", 4));
    ASSERT_TRUE(link.COMInit(1, "9600", 4));
    EXPECT_EQ(world.ports[1].opens, 1);
    EXPECT_EQ(world.ports[1].configures, 2);
    ASSERT_TRUE(link.COMInit(2, "9600", 4));
    EXPECT_EQ(link.WorkingPort().PortNumber(), 2);
    EXPECT_EQ(link.AnswerTime(), 4);
}

TEST_F(SerialLinkTest, InitTriesTwiceAndReportsOnlyWhenBothFail)
{
    world.ports[1].failOpens = 1;
    EXPECT_TRUE(link.COMInit(1, "4800", 4));
    EXPECT_TRUE(reporter.boxes.empty()) << "the second attempt made good the first";

    world.ports[5].failOpens = 2;
    EXPECT_FALSE(link.COMInit(5, "4800", 4));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].titleId, 1033);
    EXPECT_FALSE(link.COMInit(7, "4800", 4)) << "no such port";
    std::string answer;
    EXPECT_FALSE(link.COMSendAndReceive("U.400\r\n", answer)) << "writing to a closed port fails";
}

TEST_F(SerialLinkTest, ScanFindsTheMeterAtItsRateAndShowsItsProgress)
{
    world.ports[1];  // silent
    world.ports[3].listensAt = 9600;
    world.ports[3].meter = test::MeterAnswering({{"U.400", ""}});
    std::vector<std::pair<std::string, std::string>> status;
    link.SetStatusCallback([&](const std::string& com, const std::string& baud) { status.emplace_back(com, baud); });
    CCommunication communication(link);
    EXPECT_EQ(communication.COMPort(), 1);
    EXPECT_EQ(communication.Baudrate(), "4800");
    ASSERT_TRUE(communication.Scan());
    EXPECT_EQ(communication.COMPort(), 3);
    EXPECT_EQ(communication.Baudrate(), "9600");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"COM 1 ", "4800 Baud"}, {"COM 1 3 ", "4800 Baud"}, {"COM 1 ", "19200 Baud"},
        {"COM 1 3 ", "19200 Baud"}, {"COM 1 ", "9600 Baud"}, {"COM 1 3 ", "9600 Baud"}};
    EXPECT_EQ(status, want);
    EXPECT_TRUE(link.WorkingPort().IsOpen());
    EXPECT_EQ(link.WorkingPort().PortNumber(), 3);
    EXPECT_FALSE(link.IsActive());
    EXPECT_EQ(link.AnswerTime(), 1);
    // Silent ports are waited for together: about one second for each failed rate.
    EXPECT_LE(world.now, 2 * 1001 + 100);
}

TEST_F(SerialLinkTest, ScanFindsAMeterAt1200AmongSilentPortsAfterFourPasses)
{
    for (int16_t p = 1; p <= 8; ++p) world.ports[p];
    world.ports[6].listensAt = 1200;
    world.ports[6].meter = test::MeterAnswering({}, 50);  // refuses the probe: found all the same
    std::string lastBaud;
    link.SetStatusCallback([&](const std::string&, const std::string& baud) { lastBaud = baud; });
    int16_t port = -1;
    std::string baud;
    ASSERT_TRUE(link.COMScanPorts(port, baud));
    EXPECT_EQ(port, 6);
    EXPECT_EQ(baud, "1200");
    EXPECT_EQ(lastBaud, "1200 Baud");
    // Four failed passes of about a second each; the last waits for the two silent ports after
    // the meter's, since either could still answer and would then be taken.
    EXPECT_LE(world.now, 5 * 1001 + 50);
    EXPECT_EQ(link.SlotCount(), 8u);
}

TEST_F(SerialLinkTest, WithTwoMetersTheLastSlotThatAnsweredWins)
{
    world.ports[2].meter = test::MeterAnswering({{"U.400", ""}});
    world.ports[4].meter = test::MeterAnswering({{"U.400", ""}}, 500);
    int16_t port = 0;
    std::string baud;
    ASSERT_TRUE(link.COMScanPorts(port, baud));
    EXPECT_EQ(port, 4);
    EXPECT_EQ(baud, "4800");
}

TEST_F(SerialLinkTest, ScanWithoutPortsFailsTwiceWithoutAMessage)
{
    CCommunication communication(link);
    EXPECT_FALSE(communication.Scan());
    EXPECT_EQ(communication.COMPort(), 0);
    EXPECT_EQ(communication.Baudrate(), "");
    EXPECT_EQ(world.existsChecks, 256 * 5 * 2);
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(SerialLinkTest, StopDuringAScanEndsTheSearchWithoutASecondScan)
{
    world.ports[1];
    world.ports[2];
    int stops = 0;
    world.onWait = [&] {
        if (stops++ == 0) link.COMStop();
    };
    CCommunication communication(link);
    EXPECT_FALSE(communication.Scan());
    EXPECT_TRUE(link.ScanWasStopped());
    // The first pass was stopped in its collection; nothing was probed after it.
    EXPECT_EQ(world.ports[1].written.size(), 1u);
    EXPECT_EQ(communication.COMPort(), 0);
    EXPECT_FALSE(link.IsActive());

    // A search that fails on its own is repeated once.
    world.onWait = nullptr;
    EXPECT_FALSE(communication.Scan());
    EXPECT_FALSE(link.ScanWasStopped());
    EXPECT_EQ(world.ports[1].written.size(), 1u + 2 * 5);
}

}  // namespace
}  // namespace kelvra
