// Faults on demand, and the pacing and cancelling of long answers.
#include "harness.hpp"

#include <chrono>

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time as a fractional second, so it can be compared against limits such as 0.4.
double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

class Faults : public MeterTest {};

TEST_F(Faults, SilenceSwallowsTheCommandEveryTime)
{
    START_OR_RETURN({"--fault", "U.597=silent"});
    // An empty string means not a single byte arrived within the 500 ms.
    EXPECT_EQ(client.exchange("U.597", 500ms), "");
    EXPECT_EQ(client.exchange("U.597", 500ms), "");
    // The fault is keyed to U.597 only.
    EXPECT_EQ(client.exchange("U.595"), "\r\nQuantilux pH" + ok) << "other commands are not affected";
}

TEST_F(Faults, LimitedSilenceAndRefusalPassAfterTheirCount)
{
    // Silence is used up before refusal: the client's one repetition meets each in turn.
    START_OR_RETURN({"--fault", "U.400=silent:1", "--fault", "U.400=refuse:2"});
    // silent:1 is used once, then refuse:2 twice; after these 3 faulty exchanges the fourth and
    // fifth answer normally.
    EXPECT_EQ(client.exchange("U.400", 500ms), "");
    EXPECT_EQ(client.exchange("U.400"), refused);
    EXPECT_EQ(client.exchange("U.400"), refused);
    EXPECT_EQ(client.exchange("U.400"), ok);
    EXPECT_EQ(client.exchange("U.400"), ok);
}

TEST_F(Faults, ARefusedOrSilencedCommandHasNoEffect)
{
    START_OR_RETURN({"--fault", "U.500=refuse:1", "--fault", "U.521=silent:1"});
    // Stores program 905; once the store takes effect, the U.512 list gains 905.
    const std::string store = "U.500#14,905,A,16,436,0,1,0,1,1,X,Y,0,0,0";
    EXPECT_EQ(client.exchange(store), refused);
    // The list is unchanged after the refusal.
    EXPECT_EQ(client.exchange("U.512"), "\r\n901\r\n902\r\n910" + ok);
    EXPECT_EQ(client.exchange(store), ok);
    EXPECT_EQ(client.exchange("U.521#1,905", 500ms), "");
    // 905 is still listed, so the silenced U.521 did not remove it.
    EXPECT_EQ(client.exchange("U.512"), "\r\n901\r\n902\r\n905\r\n910" + ok);
}

TEST_F(Faults, TrailingTextFollowsTheTerminator)
{
    // The escapes are passed as text, so the simulator, not the compiler, must turn them into
    // bytes; the expected string uses real escapes.
    START_OR_RETURN({"--fault", "U.596=trailing:\\r\\nX\\xB0"});
    client.send("U.596\r\n");
    // readFor is used because exchange would stop at the terminator and miss the trailing bytes.
    EXPECT_EQ(client.readFor(400ms), "\r\nQP2403151" + ok + "\r\nX\xB0");
}

TEST_F(Faults, DelayedAnswersKeepTheirOrder)
{
    START_OR_RETURN({"--fault", "U.400=delay:400"});
    const auto t0 = Clock::now();
    // Both commands go out in one write, so the second is already waiting while the first is
    // delayed.
    client.send("U.400\r\nU.595\r\n");
    // Reads exactly the size of one terminator, so no byte of the second answer is used up here.
    EXPECT_EQ(client.readBytes(ok.size(), 2000ms), ok);
    // At least the 400 ms delay has passed.
    EXPECT_GE(secondsSince(t0), 0.4);
    // The next command waited for the late answer, as on a meter that works one at a time.
    EXPECT_EQ(client.readUntilTerminator(2000ms), "\r\nQuantilux pH" + ok);
    // Under 1.5 s shows that the second answer was not delayed itself.
    EXPECT_LT(secondsSince(t0), 1.5);
}

TEST_F(Faults, ALateAnswerArrivesInTheNextExchange)
{
    START_OR_RETURN({"--fault", "U.597=delay:600"});
    // The 300 ms limit is shorter than the 600 ms delay.
    EXPECT_EQ(client.exchange("U.597", 300ms), "") << "the client gives up before the answer";
    // The repetition's flush happens before the late answer, which then ends it.
    EXPECT_EQ(client.exchange("U.597", 600ms), "\r\n2.10" + ok);
}

// One cut fault, the command that meets it, and the exact bytes that arrive before the answer
// stops.
struct CutCase {
    const char* label;
    const char* fault;
    std::string command;
    std::string expected;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.label; }

class Cuts : public MeterTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(Cuts, PartialAnswerStopsAndTheMeterGoesOn)
{
    const auto& c = GetParam();
    START_OR_RETURN({"--fault", c.fault});
    client.send(c.command + "\r\n");
    // readFor collects whatever the cut answer left within 500 ms, since no terminator can end the
    // read.
    EXPECT_EQ(client.readFor(500ms), c.expected);
    // The simulator still answers the next command normally.
    EXPECT_EQ(client.exchange("U.596"), "\r\nQP2403151" + ok);
}

// partial:3 leaves the first 3 bytes of the terminator; partial:4 leaves 4 bytes of the answer; 99
// is longer than ok, so all of it arrives; a key with arguments matches only that exact command.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Cuts,
    ::testing::Values(CutCase{"beforeTerminator", "U.595=partial", "U.595", "\r\nQuantilux pH"},
                      CutCase{"insideTerminator", "U.400=partial:3", "U.400", "\r\n!"},
                      CutCase{"longerThanAnswer", "U.400=partial:99", "U.400", ok},
                      CutCase{"fourBytes", "U.595=partial:4", "U.595", "\r\nQu"},
                      CutCase{"wholeLineKey", "U.513#1,902=partial", "U.513#1,902",
                              "\r\n902;GH-1;28;610;0.5;25.0;0;0.030;0.041;0.1;GH;\xB0" "dH;0;1;0"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Faults, HangUpInTheMiddleOfAnAnswer)
{
    // The simulator must print two device paths before the client connects at 4800 baud.
    START_OR_RETURN({"--fault", "U.595=hangup", "--silent-ports", "1"}, 4800, 2);
    EXPECT_EQ(client.exchange("U.400"), ok);
    client.send("U.595\r\n");
    std::string got;
    EXPECT_TRUE(client.readUntilHangUp(got, 3000ms)) << "got " << ::testing::PrintToString(got);
    // 10 bytes of the 20-byte answer to U.595.
    EXPECT_EQ(got, "\r\nQuantilu") << "half of the answer";
    // The program keeps running until it is told to stop, and exits cleanly then.
    EXPECT_TRUE(sim->running());
    // The exit status after SIGTERM must be 0.
    EXPECT_EQ(sim->stop(SIGTERM), 0) << sim->errText();
}

TEST_F(Faults, ReplyReplacesTheAnswerButTheCommandTakesEffect)
{
    // The second replacement has no terminator, so that answer is read with readFor.
    START_OR_RETURN({"--fault", "U.521=reply:\\r\\nOK\\r\\n!\\r\\n>", "--fault", "U.597=reply:180"});
    EXPECT_EQ(client.exchange("U.521#1,901"), "\r\nOK" + ok);
    // 901 is gone, so the command ran even though its answer was replaced.
    EXPECT_EQ(client.exchange("U.512"), "\r\n902\r\n910" + ok);
    client.send("U.597\r\n");
    EXPECT_EQ(client.readFor(300ms), "180");
}

TEST_F(Faults, TheMostSpecificKeyWins)
{
    // Three levels of key: "*" for any command, U.513 for every argument list, and one exact
    // command with its arguments.
    START_OR_RETURN({"--fault", "*=refuse", "--fault", "U.513=trailing:x", "--fault", "U.513#1,902=silent"});
    EXPECT_EQ(client.exchange("U.400"), refused);
    EXPECT_EQ(client.exchange("U.513#1,902", 300ms), "");
    client.send("U.513#1,901\r\n");
    // U.513#1,901 matches the command-level key, so it gets the trailing text rather than the
    // wildcard's refusal.
    EXPECT_EQ(client.readFor(300ms), "\r\n901;FE-L;16;557;0.02;2.00;0;0.012;0.465;0.01;Fe;mg/l;1;1;0" + ok + "x");
}

class Pacing : public MeterTest {};

TEST_F(Pacing, AnswersFlowAtLineSpeedAndCancelCommandStopsThem)
{
    // 1200 baud carries 120 bytes a second; 400 records take minutes.
    START_OR_RETURN({"--baud", "1200", "--pace", "--records", "400"}, 1200);
    client.send("U.581\r\n");
    const auto first = client.readFor(1000ms);
    // 1200 baud is about 120 bytes a second, so one second should bring between 80 and 160 bytes.
    EXPECT_GE(first.size(), 80u);
    EXPECT_LE(first.size(), 160u);
    // "U.999" ends the transfer: its own answer follows at once and nothing else comes.
    client.send("U.999\r\n");
    const auto rest = client.readUntilTerminator(1500ms);
    EXPECT_TRUE(rest.size() >= ok.size() && rest.compare(rest.size() - ok.size(), ok.size(), ok) == 0)
        << ::testing::PrintToString(rest);
    // Fewer than 200 bytes after the cancel shows that the rest of the 400 records was not sent.
    EXPECT_LT(rest.size(), 200u);
    // Nothing else follows in the next 300 ms.
    EXPECT_EQ(client.readFor(300ms), "");
    // The meter still answers normally after a cancelled transfer.
    EXPECT_EQ(client.exchange("U.595"), "\r\nQuantilux pH" + ok);
}

}  // namespace
}  // namespace simtest
