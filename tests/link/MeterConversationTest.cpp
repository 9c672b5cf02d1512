#include "link/MeterConversation.h"

#include <gtest/gtest.h>

#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/FakeSerial.h"
#include "measure/CImportMVal.h"

namespace kelvra {
namespace {

using test::Reply;

const std::string OK = "\r\n!\r\n>";
const std::string ERR = "\r\n?\r\n>";

// A meter that works as a real one does: one command after the other, so an answer that is late
// holds back every answer after it. `late` says how much later than usual a command is answered.
struct InOrderMeter {
    test::FakeWorld& world;
    std::map<std::string, std::string> payloads;
    std::function<int64_t(const std::string& command, int occurrence)> late = [](const std::string&, int) { return 0; };
    int64_t busyUntil = 0;
    std::map<std::string, int> seen;

    std::vector<Reply> operator()(const std::string& line)
    {
        const std::string command = line.substr(0, line.size() - 2);
        const int occurrence = ++seen[command];
        const auto it = payloads.find(command);
        const std::string answer = it == payloads.end() ? ERR : "\r\n" + it->second + OK;
        busyUntil = std::max(busyUntil, world.now) + 20 + late(command, occurrence);
        return {{busyUntil - world.now, answer}};
    }
};

// The program's link objects over a scripted line with such a meter on port 1.
struct MeterLine : test::FakeLink {
    MeterLine() { communication.UseKnownPort(1, "4800"); }
    void Meter(std::map<std::string, std::string> payloads,
               std::function<int64_t(const std::string&, int)> late = [](const std::string&, int) { return 0; })
    {
        auto meter = std::make_shared<InOrderMeter>(InOrderMeter{world, std::move(payloads), std::move(late), 0, {}});
        world.ports[1].meter = [meter](const std::string& line) { return (*meter)(line); };
    }
};

TEST(Conversation, TellsTheFiveOutcomesApartAndAlwaysReleasesTheLink)
{
    const struct {
        const char* name;
        std::function<void(MeterLine&)> arrange;
        AskOutcome outcome;
    } cases[] = {
        {"answered", [](MeterLine& t) { t.Meter({{"U.400", ""}, {"U.597", "1.80"}}); }, AskOutcome::Answered},
        {"refused twice", [](MeterLine& t) { t.Meter({{"U.400", ""}}); }, AskOutcome::Refused},
        {"silent", [](MeterLine& t) {
             t.Meter({{"U.400", ""}}, [](const std::string& c, int) { return c == "U.597" ? 1'000'000 : 0; });
         }, AskOutcome::NoAnswer},
        {"cancelled", [](MeterLine& t) {
             t.Meter({{"U.400", ""}}, [](const std::string& c, int) { return c == "U.597" ? 3000 : 0; });
             t.world.At(1000, [&t] { t.link.COMStop(); });
         }, AskOutcome::Cancelled},
        {"connection lost", [](MeterLine& t) {
             t.Meter({{"U.400", ""}}, [](const std::string& c, int) { return c == "U.597" ? 3000 : 0; });
             t.world.At(1000, [&t] { const_cast<SerialPort&>(t.link.WorkingPort()).Close(); });
         }, AskOutcome::ConnectionLost},
    };
    for (const auto& c : cases) {
        MeterLine t;
        c.arrange(t);
        std::string payload = "unchanged";
        {
            MeterConversation talk(t.link, t.communication);
            ASSERT_EQ(talk.Open().outcome, AskOutcome::Answered) << c.name;
            const MeterAnswer a = talk.Ask("U.597");
            EXPECT_EQ(a.outcome, c.outcome) << c.name;
            EXPECT_EQ(a.Payload(payload), c.outcome == AskOutcome::Answered) << c.name;
            EXPECT_TRUE(t.link.IsActive() || c.outcome == AskOutcome::Cancelled) << c.name;
        }
        EXPECT_FALSE(t.link.IsActive()) << c.name << ": the conversation ends with COMDeinit";
        EXPECT_EQ(payload, c.outcome == AskOutcome::Answered ? "1.80" : "unchanged") << c.name;
        EXPECT_EQ(t.world.ports[1].written.front(), "U.400\r\n") << c.name;
    }
}

TEST(Conversation, APortThatCannotBeOpenedSendsNothing)
{
    MeterLine t;
    t.world.ports[1].failOpens = 2;
    {
        MeterConversation talk(t.link, t.communication);
        EXPECT_EQ(talk.Open().outcome, AskOutcome::ConnectionLost);
    }
    EXPECT_TRUE(t.world.ports[1].written.empty());
}

// A late answer must never be taken for the answer of another command: the identification
// ends with the meter's own name, serial number and version, or fails.
TEST(Conversation, ALateAnswerIsNeverTakenForTheNextCommandsAnswer)
{
    const std::map<std::string, std::string> meter = {
        {"U.400", ""}, {"U.597", "2.10"}, {"U.595", "Quantilux Turb"}, {"U.596", "QT-1001"}, {"U.592", "FW-030910"}};
    for (const char* command : {"U.400", "U.597", "U.595", "U.596", "U.592"}) {
        for (bool everyTime : {false, true}) {
            for (int64_t delay : {4500, 5000, 7000, 9000}) {
                MeterLine t;
                t.Meter(meter, [=](const std::string& c, int n) { return c == command && (everyTime || n == 1) ? delay : 0; });
                std::string name, serial;
                const int16_t result = t.device.Identify(name, serial, MeterSearch::AnyKnownMeter).code;
                const std::string what = std::string(command) + (everyTime ? " always " : " once ") + std::to_string(delay);
                if (result == 0) {
                    EXPECT_EQ(name, "Quantilux Turb") << what;
                    EXPECT_EQ(serial, "QT-1001") << what;
                    EXPECT_EQ(t.device.FirmwareVersion(), 210) << what;
                    EXPECT_TRUE(t.device.SpecialFirmware()) << what;
                } else {
                    EXPECT_FALSE(t.device.Online()) << what;
                }
                // One answer late by less than two time-outs: the repetition is answered in time.
                if (!everyTime && delay < 8000) {
                    EXPECT_EQ(result, 0) << what << ": recovered by the repetition";
                }
                // The import that follows reads its own records, whatever came late before it.
                t.Meter({{"U.400", ""}, {"U.581", "1;a\r\n2;b"}, {"U.999", ""}},
                        [=](const std::string& c, int n) { return c == command && (everyTime || n == 1) ? delay : 0; });
                CImportMVal import(t.communication, t.link, t.reporter);
                std::string records;
                if (import.GetMVals(records)) {
                    EXPECT_EQ(records, "\r\n1;a\r\n2;b" + OK) << what;
                } else {
                    EXPECT_EQ(records, "") << what;
                }
            }
        }
    }
}

TEST(Conversation, ALateImportAnswerGivesTheRecordsOrNothing)
{
    for (const char* command : {"U.400", "U.581"}) {
        for (int64_t delay : {4500, 5000, 9000}) {
            MeterLine t;
            t.Meter({{"U.400", ""}, {"U.581", "1;a\r\n2;b"}, {"U.999", ""}},
                    [=](const std::string& c, int n) { return c == command && n == 1 ? delay : 0; });
            CImportMVal import(t.communication, t.link, t.reporter);
            std::string records;
            if (import.GetMVals(records)) {
                EXPECT_EQ(records, "\r\n1;a\r\n2;b" + OK) << command << " " << delay;
            } else {
                EXPECT_GE(delay, 8000) << command << ": one late answer is recovered by the repetition";
            }
            // A second import on the same line is not disturbed by what came late in the first.
            ASSERT_TRUE(import.GetMVals(records));
            EXPECT_EQ(records, "\r\n1;a\r\n2;b" + OK);
        }
    }
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// An operation's reasons come back with its result instead of in a box of their own; a reason
// nobody took is still shown when the outermost scope ends; a stop by the user makes a failure
// a cancelled one.
TEST(MeterReasons, ComeWithTheResultAndAreNeverLost)
{
    MeterLine t;
    t.communication.UseKnownPort(9, "4800");  // nothing there
    {
        MeterReasons outer(t.link);
        MeterResult inner;
        {
            MeterReasons scope(t.link);
            MeterConversation talk(t.link, t.communication);
            EXPECT_EQ(talk.Open().outcome, AskOutcome::ConnectionLost);
            scope.Add("eigener Grund");
            inner = scope.Result(false, AskOutcome::ConnectionLost);
        }
        ASSERT_EQ(inner.reasons.size(), 2u) << "the port's reason, then the operation's own";
        EXPECT_EQ(inner.reasons[1], "eigener Grund");
        EXPECT_EQ(inner.outcome, AskOutcome::ConnectionLost);
        EXPECT_TRUE(t.reporter.boxes.empty());

        MeterConversation again(t.link, t.communication);
        again.Open();  // its reason is left for the outer scope, which nobody asks
    }
    ASSERT_EQ(t.reporter.boxes.size(), 1u) << "shown when the outermost scope ends";
    EXPECT_FALSE(t.reporter.boxes[0].text.empty());

    MeterReasons stopped(t.link);
    t.link.COMStop();
    EXPECT_TRUE(stopped.Stopped());
    EXPECT_EQ(stopped.Result(false, AskOutcome::NoAnswer).outcome, AskOutcome::Cancelled);
    EXPECT_EQ(stopped.Result(true).outcome, AskOutcome::Answered) << "a success stays one";
}

}  // namespace
}  // namespace kelvra
