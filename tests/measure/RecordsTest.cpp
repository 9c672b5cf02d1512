/*
 * Tests reading the record text a meter transfers and the import dialogue fetching it. A transfer
 * is a lead-in line end, records of semicolon-separated fields each ended by a line end, and a
 * terminator: "\r\n!\r\n>", or "?" in place of "!" for a refusal. ExtractNextRecSet, RecordReader,
 * RecordLineCounter and the incomplete-record helpers are checked on plain strings.
 * CImportMVal::GetMVals runs against a scripted meter on port 1 of a simulated world with a
 * millisecond clock, sending U.400 as greeting, U.581 to request records and U.999 to stop; each
 * Reply pairs a time in milliseconds with the bytes arriving then.
 */
#include <gtest/gtest.h>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "link/FakeSerial.h"
#include "measure/CImportMVal.h"

namespace kelvra {
namespace {

using test::FakeWorld;
using test::Reply;

// Feeds one line followed by "\r\nrest" to ExtractNextRecSet, checks that exactly the line was
// consumed, and cuts the 14 preset fields to n, so any field the call skipped would still read
// "old".
std::vector<std::string> Split(const std::string& line, int16_t n)
{
    // Through ExtractNextRecSet, as the document window once did.
    test::FakeLink f;
    CImportMVal import(f.communication, f.link, f.reporter);
    std::vector<std::string> fields(14, "old");
    std::string text = line + "\r\nrest";
    EXPECT_TRUE(import.ExtractNextRecSet(fields, text, n));
    EXPECT_EQ(text, "\r\nrest");
    fields.resize(static_cast<size_t>(n));
    return fields;
}

TEST(Records, FieldsAreSplitWithEmptyAndDroppedFields)
{
    using V = std::vector<std::string>;
    // Fields the line lacks are set to "", not left "old"; fields past n are dropped.
    EXPECT_EQ(Split("1;2;3", 5), (V{"1", "2", "3", "", ""}));
    EXPECT_EQ(Split("1;2;3", 2), (V{"1", "2"}));
    // Two separators give three empty fields.
    EXPECT_EQ(Split(";;", 3), (V{"", "", ""}));
    EXPECT_EQ(Split("7;;x", 3), (V{"7", "", "x"}));
    EXPECT_EQ(Split("ab", 3), (V{"ab", "", ""}));
}

TEST(Records, ExtractLeavesUntouchedWhatItCannotRead)
{
    test::FakeLink f;
    CImportMVal import(f.communication, f.link, f.reporter);
    std::vector<std::string> fields(14, "old");
    // A one-character line, a text without line end and an empty line are all refused, and the
    // text is left exactly as it was.
    for (std::string text : {std::string("x\r\nmore"), std::string("no line end"), std::string("\r\n")}) {
        const std::string before = text;
        EXPECT_FALSE(import.ExtractNextRecSet(fields, text, 3)) << before;
        EXPECT_EQ(text, before);
    }
    std::string text = "1;2\r\n";
    std::vector<std::string> small(3, "old");
    // Five fields into a vector of three fails before consuming anything.
    EXPECT_FALSE(import.ExtractNextRecSet(small, text, 5)) << "more fields than the array holds";
    EXPECT_EQ(text, "1;2\r\n");
    // None of the failures wrote to fields.
    EXPECT_EQ(fields, std::vector<std::string>(14, "old"));
}

TEST(Records, TheReaderStopsAtTheFirstShortLine)
{
    const std::string text = "\r\n1;a;b\r\n2;c\r\nxy\r\n!\r\n>";
    RecordReader reader(text);
    std::vector<std::string_view> f;
    ASSERT_TRUE(reader.Next(3, f));
    EXPECT_EQ(f, (std::vector<std::string_view>{"1", "a", "b"}));
    ASSERT_TRUE(reader.Next(3, f));
    // "2;c" yields an empty third field because three are asked for.
    EXPECT_EQ(f, (std::vector<std::string_view>{"2", "c", ""}));
    ASSERT_TRUE(reader.Next(3, f)) << "a line of exactly two characters is a record";
    EXPECT_EQ(f[0], "xy");
    EXPECT_FALSE(reader.Next(3, f)) << "the terminator's \"!\" ends the reading";

    // "x" is a short line, so reading stops there and "3;c" is never reached.
    const std::string broken = "\r\n1;a\r\nx\r\n3;c\r\n!\r\n>";
    RecordReader r2(broken);
    int n = 0;
    while (r2.Next(2, f)) ++n;
    EXPECT_EQ(n, 1) << "records after a short line are not read";

    // An empty text, a transfer without records, one whose only line is empty, and a refusal all
    // yield no record.
    for (const char* none : {"", "\r\n!\r\n>", "\r\n\r\n!\r\n>", "\r\n?\r\n>"}) {
        RecordReader r(none);
        EXPECT_FALSE(r.Next(14, f)) << none;
    }
}

TEST(Records, CountingRecordsAsTheyArrive)
{
    // Feed takes bytes as they arrive and returns the running count of ended record lines.
    RecordLineCounter counter;
    EXPECT_EQ(counter.Feed("\r"), 0u);
    EXPECT_EQ(counter.Feed("\n1;a;b\r"), 0u) << "the lead-in is no record, a line is one once it ends";
    // This "\n" ends "1;a;b", and "2;c" and "xy" follow, giving 3; the "!" line is still open.
    EXPECT_EQ(counter.Feed("\n2;c\r\nxy\r\n!"), 3u);
    EXPECT_EQ(counter.Feed("\r\n>"), 3u) << "the terminator's line is no record";
    counter.Reset();
    // After Reset the lead-in is expected again; the refusal's "?" line is no record.
    EXPECT_EQ(counter.Feed("\r\n?\r\n>"), 0u);
}

TEST(ImportProgress, CountsOnlyTheRecordsOfTheTransferAndStartsAgainWithTheRepetition)
{
    test::FakeLink f;
    CImportMVal import(f.communication, f.link, f.reporter);
    int attempt = 0;
    // Trace: the first attempt reports 2 before its refusal; the repetition's first chunk ends
    // only "1;a", since "2;b" lacks its line end, reporting 1; the second chunk ends "2;b" and
    // "3;c", reporting 3. The text holds only the repetition's answer.
    f.world.ports[1].meter = [&](const std::string& cmd) -> std::vector<Reply> {
        if (cmd != "U.581\r\n") return {{10, "\r\nU400 answer\r\n!\r\n>"}};
        // The first attempt is refused after two records, the repetition sends three.
        if (attempt++ == 0) return {{10, "\r\n1;a\r\n2;b\r\n?\r\n>"}};
        return {{10, "\r\n1;a\r\n2;b"}, {20, "\r\n3;c\r\n!\r\n>"}};
    };
    std::vector<size_t> seen;
    std::string text;
    ASSERT_TRUE(import.GetMVals(text, [&](size_t records) { seen.push_back(records); }));
    EXPECT_EQ(seen, (std::vector<size_t>{2, 1, 3}));
    EXPECT_EQ(text, "\r\n1;a\r\n2;b\r\n3;c\r\n!\r\n>");
}

// A meter on port 1 that answers the import dialogue as scripted.
class ImportTest : public ::testing::Test, protected test::FakeLink {
protected:
    // world.ports[1] creates port 1 before a test scripts it.
    ImportTest() : import(communication, link, reporter) { world.ports[1]; }
    // The function maps each command to its timed replies; Sent lists every command written to
    // port 1.
    void Meter(std::function<std::vector<Reply>(const std::string&)> meter) { world.ports[1].meter = std::move(meter); }
    std::vector<std::string> Sent() { return world.ports[1].written; }
    CImportMVal import;
};

TEST_F(ImportTest, TheAnswerIsKeptCharacterForCharacter)
{
    const std::string answer = "\r\n1;3/7/2024;9:05;A1;0.25;mg/l;OK\r\n2;3/7/2024;9:06;;1.5;mg/l;OK\r\n!\r\n>";
    Meter([&](const std::string& cmd) -> std::vector<Reply> {
        // The answer arrives in two pieces at 100 and 200 ms, which GetMVals must join.
        if (cmd == "U.581\r\n") return {{100, answer.substr(0, 20)}, {200, answer.substr(20)}};
        return {{10, "\r\n!\r\n>"}};
    });
    std::string text = "old";
    ASSERT_TRUE(import.GetMVals(text));
    EXPECT_EQ(text, answer);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n"}));
    // AnswerTime keeps the transfer's 600 s after GetMVals returns.
    EXPECT_EQ(link.AnswerTime(), 600) << "stays until the next COMInit";
    EXPECT_FALSE(link.IsActive());
}

TEST_F(ImportTest, ASilentTransferIsRepeatedOnceAndEndsWithU999)
{
    Meter([](const std::string& cmd) -> std::vector<Reply> {
        // An empty reply list keeps the meter silent.
        if (cmd == "U.581\r\n") return {};
        return {{10, "\r\n!\r\n>"}};
    });
    std::string text = "old";
    EXPECT_FALSE(import.GetMVals(text));
    // A failed import empties text.
    EXPECT_EQ(text, "");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n", "U.581\r\n", "U.999\r\n"}));
    // The last wait set is the 4 s of U.999.
    EXPECT_EQ(link.AnswerTime(), 4);
    EXPECT_FALSE(link.IsActive());
    // Two silent attempts of 600 s each give at least 1,200,000 ms.
    EXPECT_GE(world.now, 2 * 600000) << "600 s for each attempt";
}

// 3,000 records at 1,200 baud (120 bytes a second) take about 19 minutes, far beyond the
// transfer's 600 s: a meter that keeps sending is never cut off, and the record request is
// never repeated while its answer arrives.
TEST_F(ImportTest, ATransferLongerThanItsLimitArrivesWhole)
{
    std::string answer;
    for (int i = 1; i <= 3000; ++i) answer += "\r\n" + std::to_string(i) + ";12/3/2026;10:15:00;Probe;0.25;mg/l;OK";
    answer += "\r\n!\r\n>";
    Meter([&](const std::string& cmd) -> std::vector<Reply> {
        if (cmd != "U.581\r\n") return {{10, "\r\n!\r\n>"}};
        std::vector<Reply> line;  // 12 bytes every 100 ms
        // Byte offset at arrives at (at / 12 + 1) × 100 ms: bytes 0 to 11 at 100 ms, 12 to 23 at
        // 200 ms, so no gap exceeds 100 ms and the 600 s, counted from the last byte, never run
        // out.
        for (size_t at = 0; at < answer.size(); at += 12)
            line.push_back({static_cast<int64_t>(at / 12 + 1) * 100, answer.substr(at, 12)});
        return line;
    });
    size_t records = 0;
    std::string text;
    ASSERT_TRUE(import.GetMVals(text, [&](size_t n) { records = n; }));
    EXPECT_EQ(text, answer);
    // The progress callback's last count is the full 3000.
    EXPECT_EQ(records, 3000u);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n"}));
    EXPECT_GT(world.now, 1000 * 1000) << "the transfer really outlasted 600 s";
    EXPECT_TRUE(reporter.boxes.empty());
}

// A meter that stops in the middle: no repetition (its answer would be read as the rest of the
// first), the meter is told to stop, what it still sends is read off, and nothing is taken.
TEST_F(ImportTest, ATransferThatStopsInTheMiddleFailsCleanly)
{
    Meter([](const std::string& cmd) -> std::vector<Reply> {
        // Three records begin, but "3;e" never ends.
        if (cmd == "U.581\r\n") return {{100, "\r\n1;a;b\r\n2;c;d\r\n3;e"}};  // then nothing more
        // After U.999's own terminator, further bytes arrive at 60 and 110 ms and must be drained.
        if (cmd == "U.999\r\n") return {{10, "\r\n!\r\n>"}, {60, ";f\r\n4;"}, {110, "g;h"}};  // the stop lands late
        return {{10, "\r\n!\r\n>"}};
    });
    std::string text = "old";
    const MeterResult result = import.GetMVals(text);
    EXPECT_FALSE(result);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n", "U.999\r\n"}));
    EXPECT_EQ(result.reasons, std::vector<std::string>{ResText(txt::kTransferBroken)}) << "the reason comes with the result";
    EXPECT_TRUE(reporter.boxes.empty()) << "and no box of its own";
    // NextArrival -1 means no byte is left scheduled on the port.
    EXPECT_EQ(static_cast<const test::FakePort&>(link.WorkingPort()).NextArrival(), -1)
        << "what came after the stop was drained from the line";
    // The bound allows the 110 ms of scripted delays, 600 s of silence after the last byte, up to
    // 4 s for U.999 and 1 s of slack.
    EXPECT_LT(world.now, 110 + 600000 + 4000 + 1000) << "the 600 s count from the last byte";
    EXPECT_FALSE(link.IsActive());
}

// Noise in front of the lead-in cannot be told apart from the records: the import fails with
// its reason, and no record of it is taken.
TEST_F(ImportTest, AnAnswerWithoutItsLeadInIsRefused)
{
    // std::string(…, 16) keeps the embedded zero byte, at which a plain literal would end.
    for (const std::string& noise : {std::string("\x13\xfe"), std::string("\x00\xff\x7f?!>;;12\xa7\xb0\x01\x02\x03\x04", 16),
                                    std::string("56;3/7/2024")}) {
        world.ports[1].written.clear();
        reporter.boxes.clear();
        Meter([&](const std::string& cmd) -> std::vector<Reply> {
            if (cmd == "U.581\r\n") return {{10, noise + "\r\n1;a\r\n2;b\r\n3;c\r\n4;d\r\n!\r\n>"}};
            return {{10, "\r\n!\r\n>"}};
        });
        std::string text = "old";
        const MeterResult result = import.GetMVals(text);
        EXPECT_FALSE(result) << noise.size();
        EXPECT_EQ(text, "");
        // The answer ends with its terminator, so no U.999 follows.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n"})) << "a complete answer: nothing to stop";
        EXPECT_EQ(result.reasons, std::vector<std::string>{ResText(txt::kAnswerWithoutLeadIn)});
        EXPECT_TRUE(reporter.boxes.empty());
    }
}

// A greeting lost once leaves an answer owed; waiting for it is bounded by the greeting's own
// 4 s, not by the 600 s the transfer that follows may take.
TEST_F(ImportTest, ASilentFirstGreetingCostsSecondsNotTheTransfersLimit)
{
    int greetings = 0;
    int64_t requestAt = -1;
    Meter([&](const std::string& cmd) -> std::vector<Reply> {
        // Only the first greeting stays silent; later ones are answered.
        if (cmd == "U.400\r\n" && greetings++ == 0) return {};
        if (cmd == "U.581\r\n") {
            requestAt = world.now;
            return {{10, "\r\n1;a\r\n2;b\r\n!\r\n>"}};
        }
        return {{10, "\r\n!\r\n>"}};
    });
    std::string text;
    ASSERT_TRUE(import.GetMVals(text));
    EXPECT_EQ(text, "\r\n1;a\r\n2;b\r\n!\r\n>");
    // U.581 goes out only after the greeting's 4 s wait runs out and its repetition is answered.
    EXPECT_GE(requestAt, 4000);
    EXPECT_LT(requestAt, 10000) << "U.581 goes out seconds after the greeting, not minutes";
    // Nothing is owed any more: the next import runs straight through.
    world.ports[1].written.clear();
    const int64_t start = world.now;
    // The second import runs in under 1 s.
    ASSERT_TRUE(import.GetMVals(text));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n"}));
    EXPECT_LT(world.now - start, 1000);
}

TEST_F(ImportTest, CancelDuringTheTransferStillSendsU999)
{
    Meter([](const std::string& cmd) -> std::vector<Reply> {
        if (cmd == "U.581\r\n") return {};
        return {{10, "\r\n!\r\n>"}};
    });
    // COMStop fires at 5000 ms, during the silent transfer.
    world.At(5000, [this] { link.COMStop(); });  // the user closes the wait window
    std::string text;
    EXPECT_FALSE(import.GetMVals(text));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n", "U.999\r\n"}));
    // U.999's wait is bounded by 4 s, plus 100 ms slack.
    EXPECT_LT(world.now, 5000 + 4001 + 100) << "the cancel ends the transfer; U.999 waits at most 4 s";
}

// A refusal is no import without records: it fails with its reason. Nothing is left to stop.
TEST_F(ImportTest, ARefusedTransferFailsAndInitFailureSendsNothing)
{
    // Every command is refused.
    Meter([](const std::string&) -> std::vector<Reply> { return {{10, "\r\n?\r\n>"}}; });
    std::string text = "old";
    const MeterResult refused = import.GetMVals(text);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.outcome, AskOutcome::Refused);
    EXPECT_EQ(text, "");
    EXPECT_EQ(refused.reasons, std::vector<std::string>{ResText(txt::kTransferRefused)});
    // Though the greeting was refused twice, U.581 is still sent, and each refusal is repeated
    // once.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.400\r\n", "U.581\r\n", "U.581\r\n"}))
        << "a refused greeting does not stop the dialogue; each refusal is repeated once";
    EXPECT_TRUE(reporter.boxes.empty());

    // The port was closed, so GetMVals must open it again, and the next two opens fail, making
    // COMInit fail.
    world.ports[1].failOpens = 2;
    world.ports[1].written.clear();
    link.COMCloseAll();
    EXPECT_FALSE(import.GetMVals(text));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(link.IsActive()) << "no COMDeinit after a failed COMInit";
}

// A record is incomplete when it was cut short or holds neither number nor date; reading it
// is not changed by telling so.
TEST(IncompleteRecords, ACutOrEmptyRecordIsToldAndStillRead)
{
    // Rule shown by the cases: fewer fields than columns, or an empty or blank number or date,
    // make a record incomplete; extra fields do not.
    const struct { const char* line; size_t columns; bool incomplete; } cases[] = {
        {"1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;", 14, false},
        {"1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.", 14, true},
        {"1;15.03.2024;09:12:44;3;0.85;FNU;OK", 7, false},
        {"1;15.03.2024;09:12:44;3;0.85;FNU;OK;extra", 7, false},
        {"1;15.03.2024;09:12:44;3;0.85;FNU", 7, true},
        {";;;;;;;;;;;;;;;;;;;;", 14, true},
        {"1;;09:12:44;3;0.85;FNU;OK", 7, true},
        {" ;15.03.2024;09:12:44;3;0.85;FNU;OK", 7, true},
        {"17", 7, true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsIncompleteRecord(c.line, c.columns), c.incomplete) << c.line;

    // Record 2 is cut after "09"; record 3 is 3000 separators with neither number nor date.
    const std::string text = "\r\n1;15.03.2024;09:12:44;3;0.85;FNU;OK\r\n2;15.03.2024;09\r\n" + std::string(3000, ';') +
                             "\r\n!\r\n>";
    // IncompleteRecords returns record numbers counted from 1.
    EXPECT_EQ(IncompleteRecords(text, 7), (std::vector<size_t>{2, 3}));
    EXPECT_EQ(IncompleteRecordsNotice(text, 7),
              "Unvollständige Datensätze (abgeschnitten oder ohne Nummer und Datum): Zeile 6, Zeile 7");
    // Without incomplete records the notice is empty.
    EXPECT_EQ(IncompleteRecordsNotice("\r\n1;15.03.2024;09:12:44;3;0.85;FNU;OK\r\n!\r\n>", 7), "");
    RecordReader reader(text);
    std::vector<std::string_view> fields;
    ASSERT_TRUE(reader.Next(7, fields));
    ASSERT_TRUE(reader.Next(7, fields));
    // Reading is unaffected: the cut record still yields "09" as its third field and empty fields
    // after it.
    EXPECT_EQ(fields[2], "09");
    EXPECT_EQ(fields[3], "");
    ASSERT_TRUE(reader.Next(7, fields));
    // The separator-only record is read, then the terminator ends reading.
    EXPECT_FALSE(reader.Next(7, fields));
    std::string many = "\r\n";
    for (int i = 0; i < 12; ++i) many += "xy\r\n";
    EXPECT_NE(IncompleteRecordsNotice(many + "!\r\n>", 7).find("Zeile 14 und 2 weitere"), std::string::npos);
}

// Bytes behind the terminator of a complete transfer belong to the line, not to the records:
// the answer is taken once the line has been quiet for a moment, not after the 600 s.
TEST_F(ImportTest, StrayBytesAfterACompleteTransferDoNotCostIt)
{
    const std::string answer = "\r\n1;a\r\n2;b\r\n!\r\n>";
    // Stray tails: a line end, a zero byte kept by its length argument, a line end plus another
    // byte, and a blank.
    for (const std::string& stray : {std::string("\r\n"), std::string("\x00", 1), std::string("\r\n\x13"), std::string(" ")}) {
        world.ports[1].written.clear();
        Meter([&](const std::string& cmd) -> std::vector<Reply> {
            // The terminator arrives at 150 ms together with the stray bytes.
            if (cmd == "U.581\r\n") return {{100, answer.substr(0, 9)}, {150, answer.substr(9) + stray}};
            return {{10, "\r\n!\r\n>"}};
        });
        const int64_t start = world.now;
        std::string text;
        const MeterResult result = import.GetMVals(text);
        ASSERT_TRUE(result) << stray.size();
        EXPECT_EQ(text, answer) << "the records as sent, without the stray bytes";
        EXPECT_EQ(Sent(), (std::vector<std::string>{"U.400\r\n", "U.581\r\n"}));
        // The answer is taken after a short quiet time, within 2 s.
        EXPECT_LT(world.now - start, 2000) << "taken after the quiet time";
        EXPECT_TRUE(result.reasons.empty());
    }
    EXPECT_TRUE(reporter.boxes.empty());
}

}  // namespace
}  // namespace kelvra
