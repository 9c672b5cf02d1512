// The meter side of the program transfer on a scripted line: the conversations, the list and
// record parsers, the cache, and the cases where the cache must not drift from the meter.
#include "programs/CUsrDefProg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "core/StringTable.h"
#include "programs/ProgramMeter.h"

namespace kelvra {
namespace {

using test::kOk;
using test::ProgramLine;
using Lines = std::vector<std::string>;

// Every change test sends this sample, and the U.500 and U.502 strings expected below spell out
// its fields in order; a different sample changes each of those expected commands.
UserProgram Program905(const std::string& no = "905") { return test::SampleProgram(no, "1"); }

// Protected inheritance gives each test direct use of the scripted line's store, programs, link,
// device, world and reporter; tests that need a meter of another kind or a fresh cache build their
// own ProgramLine locals.
class ProgramTransfer : public ::testing::Test, protected ProgramLine {};

TEST_F(ProgramTransfer, UpdateReadsTheListThenEachProgramInAConversationOfItsOwn)
{
    store->Add("901", "ABC12");
    store->Add("902", "GH-1", "1");
    std::vector<std::pair<int, int>> progress;
    // The callback receives (done, total) once the list is known and again after each record, so
    // two programs give three calls.
    ASSERT_TRUE(programs.Update([&](int done, int total) { progress.emplace_back(done, total); }));
    // Each conversation opens with U.400: one reads the list with U.512, then each program gets
    // its own conversation with a single U.513 read.
    EXPECT_EQ(Sent(), (Lines{"U.400\r\n", "U.512\r\n", "U.400\r\n", "U.513#1,901\r\n", "U.400\r\n", "U.513#1,902\r\n"}));
    EXPECT_EQ(Cached(), (Lines{"901", "902"}));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_FALSE(link.IsActive()) << "every conversation ends with COMDeinit";

    // The record's seventh field is skipped: E0 and SLOPE come from the fields after it.
    UserProgram p;
    ASSERT_TRUE(programs.GetProgramMeter(p, "902"));
    const Lines expected = {"902", "GH-1", "16", "436", "0.0", "2.0", "0.01", "0.5", "0.01", "Fe", "mg/l", "---"};
    // The loop indexes the twelve expected texts up to and including prog::USER, so USER cannot
    // lie past the twelfth element.
    for (size_t i = 0; i <= prog::USER; ++i) EXPECT_EQ(p[i], expected[i]) << prog::ElementName(i);
    // A program read from the meter brings no calibration pairs, so both halves of every pair stay
    // empty.
    for (size_t i = 0; i < prog::kPairs; ++i) EXPECT_EQ(p[prog::PairX(i)] + p[prog::PairY(i)], "");
    // Joining the three flags checks all of them in one comparison: BLANKREQ "0", CALPSB "1",
    // CALREQ "1".
    EXPECT_EQ(p[prog::BLANKREQ] + p[prog::CALPSB] + p[prog::CALREQ], "011");
    EXPECT_FALSE(programs.GetProgramMeter(p, "903"));
    EXPECT_EQ(p[prog::USER], "") << "an unknown number leaves an empty program";
    // A vector of one slot cannot hold the two cached numbers, so ListMeter refuses, and count
    // keeps its sentinel -1 because it is never written.
    std::vector<std::string> tooShort(1);
    int16_t count = -1;
    EXPECT_FALSE(programs.ListMeter(tooShort, count));
    EXPECT_EQ(count, -1);
}

TEST_F(ProgramTransfer, AnEmptyStoreOrAnOfflineMeterGivesAnEmptyCache)
{
    // An empty store still answers the list with its terminator, and an empty list counts as
    // success.
    ASSERT_TRUE(programs.Update());
    EXPECT_EQ(Sent(), (Lines{"U.400\r\n", "U.512\r\n"})) << "the terminator alone lists nothing to read";
    EXPECT_EQ(programs.CachedCount(), 0);

    store->Add("901");
    device.SetOnline(false);
    // Clearing the recorded output lets Sent() show only what the offline Update writes, which is
    // nothing, though it still returns true.
    world.ports[1].written.clear();
    EXPECT_TRUE(programs.Update());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(programs.CachedCount(), 0);
}

TEST(ProgramRecord, FieldsAsTheMeterSendsThem)
{
    // Each answer is a meter record. It is accepted with fifteen fields or more, with a seventh
    // field of "0", and with "!" as the closing mark; CALREQ is "1" only for a last field that
    // reads exactly "1", so "x1" gives "0".
    const struct {
        const char* answer;
        bool accepted;
        const char* calreq;
    } cases[] = {
        {"\r\n901;A;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;mg/l;0;0;1\r\n!\r\n>", true, "1"},
        {"\r\n901;A;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;mg/l;0;0;0\r\n!\r\n>", true, "0"},
        {"\r\n901;A;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;mg/l;0;0;x1\r\n!\r\n>", true, "0"},
        {"\r\n901;A;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;mg/l;0;0;1;extra\r\n!\r\n>", true, "1"},  // 16 fields
        {"\r\n901;A;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;mg/l;0;1\r\n!\r\n>", false, ""},          // 14 fields
        {"\r\n901;A;16;436;0.0;2.0;1;0.0;1.0;0.01;Fe;mg/l;0;0;0\r\n!\r\n>", false, ""},       // seventh "1"
        {"\r\n901;A;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;mg/l;0;0;0\r\n?\r\n>", false, ""},
    };
    for (const auto& c : cases) {
        MeterProgram entry;
        // A sentinel value shows that a refused record leaves the entry as it was, not half
        // filled.
        entry.fields[1] = "untouched";
        EXPECT_EQ(CUsrDefProg::ParseProgramRecord(c.answer, entry), c.accepted) << c.answer;
        if (!c.accepted) {
            EXPECT_EQ(entry.fields[1], "untouched");
            continue;
        }
        EXPECT_EQ(entry.No(), "901");
        // Dropping the seventh answer field shifts the later fields down by one. In the first case
        // answer field 8 ("0.0") lands in fields[6], answer field 14 ("0") in fields[12], and
        // answer field 15 in fields[13] as CALREQ.
        EXPECT_EQ(entry.fields[6], "0.0") << "E0 is the eighth field";
        EXPECT_EQ(entry.fields[12], "0");
        EXPECT_EQ(entry.fields[13], c.calreq) << c.answer;
    }
}

TEST(ProgramList, NumbersUntilTheTerminator)
{
    std::vector<std::string> numbers;
    int yields = 0;
    // The yield callback runs once per number taken, here twice for 901 and 902.
    EXPECT_EQ(CUsrDefProg::ParseProgramList("\r\n901\r\n902\r\n!\r\n>", numbers, [&] { ++yields; }), ListParse::Ok);
    EXPECT_EQ(numbers, (Lines{"901", "902"}));
    EXPECT_EQ(yields, 2);
    // kOk alone carries only the terminator; the result is Ok, and the earlier contents of numbers
    // are cleared.
    EXPECT_EQ(CUsrDefProg::ParseProgramList(kOk, numbers), ListParse::Ok);
    EXPECT_TRUE(numbers.empty());
    // A single carriage return is too short to hold even the terminator.
    EXPECT_EQ(CUsrDefProg::ParseProgramList("\r", numbers), ListParse::TooShort);

    std::string hundred = "\r\n", more = "\r\n";
    // hundred lists 900 to 999, one hundred numbers; more adds 1000 as a hundred-and-first.
    for (int n = 900; n < 1000; ++n) hundred += std::to_string(n) + "\r\n";
    more = hundred + "1000\r\n";
    // Cutting the last line break gives these answers the same shape as the two-number answer
    // above once kOk is appended.
    hundred.resize(hundred.size() - 2);
    more.resize(more.size() - 2);
    EXPECT_EQ(CUsrDefProg::ParseProgramList(hundred + kOk, numbers), ListParse::Ok);
    EXPECT_EQ(numbers.size(), 100u);
    // The hundred-and-first entry is 1000, which is also out of range, yet the result is TooMany:
    // the count limit is met before that entry's range is judged.
    EXPECT_EQ(CUsrDefProg::ParseProgramList(more + kOk, numbers), ListParse::TooMany);
    EXPECT_EQ(numbers.size(), 100u) << "nothing is kept beyond the table";
}

TEST(ProgramList, AnEntryIsAProgramNumberOfTheMetersRange)
{
    const struct {
        std::string entry;
        int highest;
        bool accepted;
    } cases[] = {
        {"900", 999, true},  {"999", 999, true},   {"949", 949, true},   {"950", 949, false},
        {"899", 999, false}, {"1000", 999, false}, {"90", 999, false},   {"0901", 999, false},
        {" 901", 999, false}, {"901 ", 999, false}, {"9e2", 999, false}, {"", 999, false},
        {"9\x01" "1", 999, false}, {"901,U.520", 999, false}, {"\xff\xfe\x00", 999, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> numbers;
        // The tested entry sits between two good numbers, so a bad one must also throw away the
        // number read before it.
        const std::string answer = "\r\n901\r\n" + c.entry + "\r\n910" + kOk;
        const ListParse parsed = CUsrDefProg::ParseProgramList(answer, numbers, {}, c.highest);
        EXPECT_EQ(parsed, c.accepted ? ListParse::Ok : ListParse::BadEntry) << c.entry << " " << c.highest;
        // One bad entry leaves no numbers at all, not a list with a gap.
        EXPECT_EQ(numbers.size(), c.accepted ? 3u : 0u) << c.entry;
    }
}

TEST_F(ProgramTransfer, AGarbledListSendsNothingBuiltFromIt)
{
    // Noise in a list entry fails the list; no program is asked for, least of all the noise.
    store->Add("901");
    // The once map replaces the store's next answer to U.512 with this scripted one; the store
    // itself keeps 901.
    store->once["U.512"] = {"\r\n901\r\n9\x13\xf0" "2x\r\n!\r\n>"};
    const MeterResult read = programs.Update();
    EXPECT_FALSE(read);
    EXPECT_EQ(Sent(), (Lines{"U.400\r\n", "U.512\r\n"}));
    EXPECT_EQ(programs.CachedCount(), 0);
    EXPECT_FALSE(programs.CacheFollowsMeter());
    // A failure returns its reason as text and shows no message box, so the caller decides how to
    // present it.
    EXPECT_EQ(read.reasons, Lines{ResText(txt::kProgramListGarbled)});
    EXPECT_TRUE(reporter.boxes.empty());

    // A meter with fewer places has no 950.
    ProgramLine t;
    // A meter of this kind only accepts numbers up to 949, so a stored 950 makes the list bad and
    // no record is requested.
    t.Identify("R-7100");
    t.store->Add("901");
    t.store->Add("950");
    EXPECT_FALSE(t.programs.Update());
    EXPECT_EQ(t.Sent(), (Lines{"U.400\r\n", "U.512\r\n"}));

    // A number listed twice is no list a meter keeps.
    ProgramLine twice;
    twice.store->Add("901");
    // A repeated 901 fails the list in the same way, with the same garbled-list reason, before any
    // record is read.
    twice.store->once["U.512"] = {"\r\n901\r\n902\r\n901\r\n!\r\n>"};
    const MeterResult doubled = twice.programs.Update();
    EXPECT_FALSE(doubled);
    EXPECT_EQ(twice.Sent(), (Lines{"U.400\r\n", "U.512\r\n"}));
    EXPECT_EQ(doubled.reasons, Lines{ResText(txt::kProgramListGarbled)});
}

TEST_F(ProgramTransfer, AnUnclearChangeIsDecidedFromWhatTheMeterHolds)
{
    // The exact command lines are used as keys in once, so a scripted answer only applies when the
    // change sends precisely this text.
    const std::string store905 = "U.500#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,mg/l,0,1,1";
    const std::string modify901 = "U.502#14,901,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,mg/l,0,1,1";
    const std::string other905 = "\r\n905;XYZ;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;mg/l;0;1;1" + kOk;
    enum class Op { Add, Modify, Delete, DeleteUnlisted, DeleteAll };
    const struct {
        const char* name;
        Op op;
        std::map<std::string, std::deque<std::string>> once;  // the command still takes effect
        ChangeOutcome outcome;
        std::vector<std::string> held;
    } cases[] = {
        {"store answered half, repetition refused as a duplicate", Op::Add, {{store905, {"\r\n!"}}},
         ChangeOutcome::Done, {"901", "902", "905"}},
        {"store's answer lost, repetition refused", Op::Add, {{store905, {""}}}, ChangeOutcome::Done,
         {"901", "902", "905"}},
        {"store refused twice, the meter holds another program", Op::Add,
         {{store905, {test::kRefused, test::kRefused}}, {"U.513#1,905", {other905}}}, ChangeOutcome::Failed,
         {"901", "902", "905"}},
        {"store's answer lost, the meter cannot be read", Op::Add, {{store905, {""}}, {"U.512", {"", "", "", ""}}},
         ChangeOutcome::Unknown, {}},
        {"overwrite refused twice, but holds what was sent", Op::Modify, {{modify901, {test::kRefused, test::kRefused}}},
         ChangeOutcome::Done, {"901", "902"}},
        {"delete answered half, repetition refused for an unknown program", Op::Delete,
         {{"U.521#1,902", {"\r\n!\r"}}}, ChangeOutcome::Done, {"901"}},
        {"delete refused twice, but the program is gone", Op::Delete,
         {{"U.521#1,902", {test::kRefused, test::kRefused}}}, ChangeOutcome::Done, {"901"}},
        {"delete refused twice, the meter still lists it", Op::Delete,
         {{"U.521#1,902", {test::kRefused, test::kRefused}},
          {"U.512", {"\r\n901\r\n902" + kOk}},
          {"U.513#1,902", {"\r\n902;M;16;436;0.0;2.0;0;0.01;0.5;0.01;Fe;mg/l;0;1;0" + kOk}}},
         ChangeOutcome::Failed, {"901", "902"}},
        {"delete of a number the meter never had", Op::DeleteUnlisted, {}, ChangeOutcome::Failed, {"901", "902"}},
        {"delete's answer lost, the meter cannot be read", Op::Delete, {{"U.521#1,902", {""}}, {"U.512", {"", "", "", ""}}},
         ChangeOutcome::Unknown, {}},
        {"delete-all's answers lost, the meter lists none", Op::DeleteAll, {{"U.520", {"", ""}}}, ChangeOutcome::Done, {}},
        {"delete-all answered half, twice", Op::DeleteAll, {{"U.520", {"\r\n!", "\r\n"}}}, ChangeOutcome::Done, {}},
        {"delete-all refused twice, the meter still lists them", Op::DeleteAll,
         {{"U.520", {test::kRefused, test::kRefused}},
          {"U.512", {"\r\n901\r\n902" + kOk}},
          {"U.513#1,901", {"\r\n901;M;16;436;0.0;2.0;0;0.01;0.5;0.01;Fe;mg/l;0;1;0" + kOk}},
          {"U.513#1,902", {"\r\n902;M;16;436;0.0;2.0;0;0.01;0.5;0.01;Fe;mg/l;0;1;0" + kOk}}},
         ChangeOutcome::Failed, {"901", "902"}},
        {"delete-all's answers lost, the meter still lists them", Op::DeleteAll,
         {{"U.520", {"", ""}},
          {"U.512", {"\r\n901" + kOk}},
          {"U.513#1,901", {"\r\n901;M;16;436;0.0;2.0;0;0.01;0.5;0.01;Fe;mg/l;0;1;0" + kOk}}},
         ChangeOutcome::Failed, {"901"}},
        {"delete-all's answers lost, the meter cannot be read", Op::DeleteAll,
         {{"U.520", {"", ""}}, {"U.512", {"", "", "", ""}}}, ChangeOutcome::Unknown, {}},
    };
    for (const auto& c : cases) {
        ProgramLine t;
        t.store->Add("901");
        t.store->Add("902");
        // Each case starts from a cache of 901 and 902 read from the meter, so any difference in
        // held comes from the change alone.
        ASSERT_TRUE(t.programs.Update());
        // The script is installed only after the first Update, so the scripted answers reach the
        // change and not the initial read.
        t.store->once = c.once;
        bool done = false;
        switch (c.op) {
        case Op::Add: done = t.programs.AddNew(Program905()).ok; break;
        case Op::Modify: done = t.programs.Modify(Program905("901")).ok; break;
        case Op::Delete: done = t.programs.Delete("902").ok; break;
        // 950 was never on the meter, so the delete counts as Failed and the cache keeps both
        // numbers.
        case Op::DeleteUnlisted: done = t.programs.Delete("950").ok; break;
        case Op::DeleteAll: {
            const MeterResult all = t.programs.DeleteAll();
            done = all.ok;
            // Every failure says why; one the meter could not show says that it is not known.
            const bool unknownSaid =
                std::find(all.reasons.begin(), all.reasons.end(), ResText(txt::kDeleteAllUnknown)) != all.reasons.end();
            EXPECT_EQ(unknownSaid, c.outcome == ChangeOutcome::Unknown) << c.name;
            // The answer counts as lost when the first scripted U.520 answer is empty.
            const bool lost = c.once.at("U.520").front().empty();
            const bool noAnswerSaid = std::find(all.reasons.begin(), all.reasons.end(),
                                                ResFormat(txt::kNoAnswerWithin, {"4"})) != all.reasons.end();
            // The no-answer reason, formatted with "4", must appear exactly when that answer was
            // lost and the delete-all still failed.
            EXPECT_EQ(noAnswerSaid, lost && !all.ok) << c.name;
            break;
        }
        }
        EXPECT_EQ(done, c.outcome == ChangeOutcome::Done) << c.name;
        EXPECT_EQ(t.programs.LastChange(), c.outcome) << c.name;
        EXPECT_EQ(t.Cached(), c.held) << c.name;
        // The cache is trusted to follow the meter after Done and after Failed, but not after
        // Unknown.
        EXPECT_EQ(t.programs.CacheFollowsMeter(), c.outcome != ChangeOutcome::Unknown) << c.name;
        EXPECT_TRUE(t.reporter.boxes.empty()) << c.name;
    }
}

TEST_F(ProgramTransfer, AFailedUpdateLeavesAnEmptyCache)
{
    const struct {
        const char* name;
        std::string command;
        std::vector<std::string> answers;
        bool stopSent;
    } cases[] = {
        {"list refused", "U.512", {test::kRefused, test::kRefused}, false},
        {"list silent", "U.512", {"", ""}, true},
        {"record with seventh field 1",
         "U.513#1,902", {"\r\n902;A;16;436;0.0;2.0;1;0.0;1.0;0.01;Fe;mg/l;0;0;0" + kOk}, false},
        {"record refused", "U.513#1,902", {test::kRefused, test::kRefused}, false},
    };
    for (const auto& c : cases) {
        ProgramLine t;
        t.store->Add("901");
        t.store->Add("902");
        ASSERT_TRUE(t.programs.Update());
        // Copying into a deque gives the scripted answers in order, one per send of the command.
        t.store->once[c.command] = {c.answers.begin(), c.answers.end()};
        EXPECT_FALSE(t.programs.Update()) << c.name;
        EXPECT_EQ(t.programs.CachedCount(), 0) << c.name;
        // After a failed update the cache has been emptied, so even 901, read successfully before,
        // is no longer reported as existing.
        EXPECT_FALSE(t.programs.AlreadyExistsMeter("901")) << c.name;
        const Lines sent = t.Sent();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "U.999\r\n"), c.stopSent ? 1 : 0) << c.name;
        if (c.stopSent) {
            // When U.999 is sent, it is the last thing sent.
            EXPECT_EQ(sent.back(), "U.999\r\n") << c.name;
        }
        std::string free;
        // A cache left empty by failure must not offer a free number, since every number would
        // look free.
        EXPECT_FALSE(t.programs.GetFreeProgNumMeter(free)) << c.name << ": no number proposed from a cache the meter did not fill";
    }
}

TEST_F(ProgramTransfer, AListOfMoreThanAHundredNumbersIsAnError)
{
    std::string list = "\r\n";
    // 900 to 1000 makes 101 entries, one more than the table holds.
    for (int n = 0; n < 101; ++n) list += std::to_string(900 + n) + "\r\n";
    list.resize(list.size() - 2);
    store->once["U.512"] = {list + kOk};
    const MeterResult read = programs.Update();
    EXPECT_FALSE(read);
    EXPECT_EQ(programs.CachedCount(), 0);
    EXPECT_EQ(read.reasons, Lines{ResText(txt::kTooManyPrograms)});
    EXPECT_TRUE(reporter.boxes.empty());
    // The count fails the whole update before any record is requested.
    for (const std::string& s : Sent()) EXPECT_EQ(s.find("U.513"), std::string::npos) << "no program is read";
}

TEST_F(ProgramTransfer, AStoppedUpdateLeavesNoHalfReadProgram)
{
    for (const bool duringExchange : {false, true}) {
        ProgramLine t;
        for (const char* no : {"901", "902", "903"}) t.store->Add(no);
        if (duringExchange) {
            // The wait window closes while the second program is being read (its answer is late).
            t.store->once["U.513#1,902"] = {""};
            t.world.At(1000, [&t] {
                t.link.COMStop();
                t.programs.StopUpdate();
            });
        }
        const bool updated = t.programs.Update([&](int done, int) {
            // With no exchange under way, the stop is requested from the progress callback after
            // the first program has been read.
            if (!duringExchange && done == 1) t.programs.StopUpdate();  // closed between two programs
        }).ok;
        EXPECT_FALSE(updated) << duringExchange;
        EXPECT_EQ(t.programs.CachedCount(), 0) << duringExchange;
        UserProgram p;
        // Even 901, read completely before the stop, is not kept; a stopped update leaves no
        // partial cache.
        EXPECT_FALSE(t.programs.GetProgramMeter(p, "901")) << duringExchange;
        const Lines sent = t.Sent();
        // No request for 903 follows the stop in either variant.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "U.513#1,903\r\n"), 0) << duringExchange;
    }
}

TEST_F(ProgramTransfer, FreeNumberFromTheCache)
{
    for (const char* no : {"900", "901", "903"}) store->Add(no);
    ASSERT_TRUE(programs.Update());
    // free starts as "x" to show that the call overwrites it; the lowest gap in 900, 901 and 903
    // is 902.
    std::string free = "x";
    EXPECT_TRUE(programs.GetFreeProgNumMeter(free));
    EXPECT_EQ(free, "902");

    // Reduced user methods: 900 to 949 taken means none is free, though 950 to 999 are.
    for (const auto& [name, expected] : {std::pair{"R-7100", ""}, std::pair{"Quantilux pH", "950"}}) {
        ProgramLine t;
        t.Identify(name);
        for (int n = 900; n <= 949; ++n) t.store->Add(std::to_string(n));
        ASSERT_TRUE(t.programs.Update());
        // Comparing the first character with 0 asks whether the expected C string is non-empty.
        // When no number is free, the call returns false and also sets free to "".
        EXPECT_EQ(t.programs.GetFreeProgNumMeter(free), *expected != 0) << name;
        EXPECT_EQ(free, expected) << name;
    }
}

TEST_F(ProgramTransfer, AddNewAndModifyStoreThenReadBackIntoTheCache)
{
    for (const char* no : {"901", "902", "910"}) store->Add(no);
    ASSERT_TRUE(programs.Update());
    world.ports[1].written.clear();

    // AddNew stores in one conversation (U.500) and reads the program back in a second (U.513);
    // the cache inserts 905 in number order between 902 and 910.
    ASSERT_TRUE(programs.AddNew(Program905()));
    EXPECT_EQ(Sent(), (Lines{"U.400\r\n", "U.500#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,mg/l,0,1,1\r\n",
                             "U.400\r\n", "U.513#1,905\r\n"}));
    EXPECT_EQ(Cached(), (Lines{"901", "902", "905", "910"}));

    UserProgram changed = Program905();
    changed[prog::MODEL] = "NEW";
    world.ports[1].written.clear();
    // Modify sends U.502 with the same fields and reads back as well, so the cache holds the
    // meter's version, including CALREQ.
    ASSERT_TRUE(programs.Modify(changed));
    EXPECT_EQ(Sent(), (Lines{"U.400\r\n", "U.502#14,905,NEW,16,436,0.0,2.0,0.0,1.0,0.01,Fe,mg/l,0,1,1\r\n",
                             "U.400\r\n", "U.513#1,905\r\n"}));
    UserProgram p;
    ASSERT_TRUE(programs.GetProgramMeter(p, "905"));
    EXPECT_EQ(p[prog::MODEL], "NEW");
    EXPECT_EQ(p[prog::CALREQ], "1");
    EXPECT_EQ(Cached(), (Lines{"901", "902", "905", "910"}));

    world.ports[1].written.clear();
    // A delete is a single conversation with no read-back, and the number is dropped from the
    // cache directly.
    ASSERT_TRUE(programs.Delete("902"));
    EXPECT_EQ(Sent(), (Lines{"U.400\r\n", "U.521#1,902\r\n"}));
    EXPECT_EQ(Cached(), (Lines{"901", "905", "910"}));
    EXPECT_EQ(programs.CachedCount(), 3);
    EXPECT_TRUE(programs.CacheFollowsMeter());

    // DeleteAll ends with U.520, and both the cache and the store end up empty.
    ASSERT_TRUE(programs.DeleteAll());
    EXPECT_EQ(Sent().back(), "U.520\r\n");
    EXPECT_EQ(programs.CachedCount(), 0);
    EXPECT_TRUE(store->programs.empty());
}

TEST_F(ProgramTransfer, OnlyTheBareTerminatorCountsAsStored)
{
    store->Add("901");
    store->Add("902");
    ASSERT_TRUE(programs.Update());
    // Text in front of the terminator makes the store answer unclear rather than accepted.
    const std::string okThenTerminator = "\r\nOK" + kOk;
    store->once["U.500#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,mg/l,0,1,1"] = {okThenTerminator};
    world.ports[1].written.clear();
    EXPECT_TRUE(programs.AddNew(Program905())) << "the meter holds it as sent";
    // Not taken for stored: the meter's programs were read again and show it.
    EXPECT_EQ(Sent()[3], "U.512\r\n");
    EXPECT_EQ(Cached(), (Lines{"901", "902", "905"}));
    EXPECT_TRUE(programs.CacheFollowsMeter());

    store->once["U.521#1,902"] = {okThenTerminator};
    EXPECT_TRUE(programs.Delete("902")) << "a delete only needs the answer to end accepted";
    EXPECT_EQ(Cached(), (Lines{"901", "905"}));
}

TEST_F(ProgramTransfer, AProgramWithASeparatorIsRefusedAndNothingSent)
{
    store->Add("901");
    ASSERT_TRUE(programs.Update());
    world.ports[1].written.clear();
    // Each of these elements, with a field separator or line break appended, is refused before
    // anything is written to the port.
    for (const size_t element : std::initializer_list<size_t>{prog::MODEL, prog::FORM, prog::UNIT, prog::USER, prog::PairY(9), prog::CALREQ}) {
        for (const char* separator : {",", ";", "\r", "\n"}) {
            UserProgram p = Program905("901");
            p[element] += separator;
            EXPECT_FALSE(programs.AddNew(p)) << element << " " << int(separator[0]);
            EXPECT_FALSE(programs.Modify(p)) << element << " " << int(separator[0]);
        }
    }
    // A number carrying a line break and another command is refused in the same way, and the store
    // keeps its one program.
    EXPECT_FALSE(programs.Delete("901\r\nU.520"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(store->programs.size(), 1u);
}

TEST_F(ProgramTransfer, TheCacheFollowsTheMeterAfterAChangeThatFailedUnseen)
{
    for (const char* no : {"901", "910"}) store->Add(no);
    ASSERT_TRUE(programs.Update());

    // The meter stores the program but its OK is lost; the repetition is then refused.
    store->once["U.500#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,mg/l,0,1,1"] = {""};
    EXPECT_TRUE(programs.AddNew(Program905())) << "the meter holds what was sent";
    EXPECT_EQ(Cached(), (Lines{"901", "905", "910"}));
    EXPECT_TRUE(programs.AlreadyExistsMeter("905")) << "an overwrite is offered now, not a second store";

    // The read-back names a program the cache holds already: the meter's list is read again,
    // and shows 930 as sent.
    store->Add("920");
    // The read-back of 930 returns 901's record, which the cache already holds, so the list is
    // read again and also brings in 920, which the store gained unseen.
    store->once["U.513#1,930"] = {"\r\n" + test::ProgramStore::Record(store->programs["901"]) + kOk};
    EXPECT_TRUE(programs.AddNew(Program905("930")));
    EXPECT_EQ(Cached(), (Lines{"901", "905", "910", "920", "930"}));

    // A delete the meter carried out for a number the cache did not know.
    store->Add("940");
    // The meter carries out the delete, but the call returns false because the cache did not know
    // 940; the cache's other entries stay as they were.
    EXPECT_FALSE(programs.Delete("940"));
    EXPECT_EQ(Cached(), (Lines{"901", "905", "910", "920", "930"}));

    // Cancelled while the overwrite waits: nothing more is sent now, the cache is empty and
    // proposes no number; the next change reads the meter first.
    store->once["U.502#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,mg/l,0,1,1"] = {""};
    // The stop is scheduled 1000 after the current time, while the overwrite is still waiting for
    // its lost answer.
    world.At(world.now + 1000, [this] { link.COMStop(); });
    world.ports[1].written.clear();
    EXPECT_FALSE(programs.Modify(Program905()));
    // After the cancel no list is read, so the cache stays empty and no longer claims to follow
    // the meter.
    for (const std::string& s : Sent()) EXPECT_EQ(s.find("U.512"), std::string::npos);
    EXPECT_EQ(programs.CachedCount(), 0);
    EXPECT_FALSE(programs.CacheFollowsMeter());
    std::string free;
    EXPECT_FALSE(programs.GetFreeProgNumMeter(free));
    // A new program under a number the emptied cache did not know: the list read first shows
    // the meter holds it, and nothing is stored over it.
    world.ports[1].written.clear();
    // The first change after that reads the list before storing, finds 905 already on the meter,
    // and sends no U.500.
    EXPECT_FALSE(programs.AddNew(Program905()));
    EXPECT_EQ(Sent()[1], "U.512\r\n");
    for (const std::string& s : Sent()) EXPECT_EQ(s.find("U.500"), std::string::npos) << s;
    EXPECT_TRUE(programs.CacheFollowsMeter());
    EXPECT_TRUE(programs.AlreadyExistsMeter("905"));

    world.ports[1].written.clear();
    // With the cache following the meter again, a delete succeeds in the usual single
    // conversation.
    EXPECT_TRUE(programs.Delete("910"));
    EXPECT_EQ(Cached(), (Lines{"901", "905", "920", "930"}));
    EXPECT_TRUE(programs.CacheFollowsMeter());
}

TEST_F(ProgramTransfer, AFailedGreetingSendsNoCommandAndKeepsTheCache)
{
    store->Add("901");
    ASSERT_TRUE(programs.Update());
    // Two empty answers to U.400 make the greeting fail both times; the greeting is sent twice.
    store->once["U.400"] = {"", ""};
    world.ports[1].written.clear();
    EXPECT_FALSE(programs.Delete("901"));
    // No delete command follows a failed greeting, so the cache keeps 901 and still follows the
    // meter.
    EXPECT_EQ(Sent(), (Lines{"U.400\r\n", "U.400\r\n"}));
    EXPECT_EQ(Cached(), (Lines{"901"}));
    EXPECT_TRUE(programs.CacheFollowsMeter());
}

TEST_F(ProgramTransfer, AFullTableInsertsNothingAndDeletesAtItsEnd)
{
    // 900 to 999 fills all hundred places.
    for (int n = 900; n <= 999; ++n) store->Add(std::to_string(n));
    ASSERT_TRUE(programs.Update());
    ASSERT_EQ(programs.CachedCount(), 100);
    // Deleting at the table's end and then at its start tests both edges of the full table.
    ASSERT_TRUE(programs.Delete("999"));
    EXPECT_EQ(programs.CachedCount(), 99);
    ASSERT_TRUE(programs.Delete("900"));
    const Lines cached = Cached();
    ASSERT_EQ(cached.size(), 98u);
    EXPECT_EQ(cached.front(), "901");
    EXPECT_EQ(cached.back(), "998");
    // Adding back at both ends restores order: 900 first and 999 last, with the count back at 100.
    ASSERT_TRUE(programs.AddNew(Program905("999")));
    ASSERT_TRUE(programs.AddNew(Program905("900")));
    EXPECT_EQ(programs.CachedCount(), 100);
    EXPECT_EQ(Cached().front(), "900");
    EXPECT_EQ(Cached().back(), "999");
}

}  // namespace
}  // namespace kelvra
