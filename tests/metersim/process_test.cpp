// The program around the meter: command line, device paths, silent ports, log, signals.
#include "harness.hpp"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace simtest {
namespace {

// Reads the whole file as raw bytes, so the log's UTF-8 and the path file's newlines are compared
// exactly; a file that cannot be opened gives back an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only asks whether the path can be stat'ed, which after the meter has stopped tells whether it
// removed its path file.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

TEST(CommandLine, HelpPrintsUsage)
{
    const auto r = runToEnd({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind with a start position of 0 matches only at the very beginning, so this checks that the
    // usage line comes first and not merely somewhere in the text.
    EXPECT_EQ(r.out.rfind("Usage: kelvra-metersim", 0), 0u) << r.out;
    for (const char* word : {"--profile", "--baud", "--records", "--silent-ports", "--path-file", "--fault",
                             "silent", "refuse", "delay", "trailing", "partial", "hangup", "reply", "--pace"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

// Message is a piece of the expected error text, looked for anywhere in standard error, so a case
// need not spell out the whole line.
struct BadLine {
    const char* label;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << c.label; }

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

// Standard output must stay empty, because device paths are printed there only by a meter that
// actually runs.
TEST_P(BadCommandLine, ExitsWithStatus2AndSaysWhy)
{
    const auto r = runToEnd(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no device path for a meter that does not run";
}

// Each bound sits just past its limit, for example 1000001 for records and 4 for buffer points, so
// an off-by-one in the range check shows up here.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(BadLine{"unknownOption", {"--colour"}, "unknown option '--colour'"},
                      BadLine{"unknownProfile", {"--profile", "nebo999"}, "unknown profile 'nebo999'"},
                      BadLine{"oddBaudRate", {"--baud", "1234"}, "unsupported baud rate '1234'"},
                      BadLine{"negativeRecords", {"--records", "-1"}, "--records expects a count"},
                      BadLine{"tooManyRecords", {"--records", "1000001"}, "--records expects a count from 0 to 1000000"},
                      BadLine{"tooManyPorts", {"--silent-ports", "65"}, "--silent-ports expects"},
                      BadLine{"faultWithoutKind", {"--fault", "U.400"}, "--fault expects CMD=KIND"},
                      BadLine{"unknownFault", {"--fault", "U.400=explode"}, "unknown or malformed fault"},
                      BadLine{"delayWithoutTime", {"--fault", "U.400=delay"}, "unknown or malformed fault"},
                      BadLine{"refuseZeroTimes", {"--fault", "U.400=refuse:0"}, "unknown or malformed fault"},
                      BadLine{"tooManyBufferPoints", {"--ph-points", "4"}, "--ph-points expects a count from 0 to 3"},
                      BadLine{"tooManyStandards", {"--turb-standards", "6"}, "--turb-standards expects a count from 0 to 5"},
                      BadLine{"missingValue", {"--name"}, "--name needs a value"},
                      BadLine{"flagWithValue", {"--pace=yes"}, "--pace takes no value"}),
    [](const auto& info) { return std::string(info.param.label); });

class Process : public MeterTest {};

TEST_F(Process, SilentPortsNeverAnswerAndThePathFileListsAllPorts)
{
    // The path file goes into a folder of the test's own.
    TempDir dir;
    const auto file = dir.file("ports");
    // The three paths are the answering port and the two silent ports asked for with
    // --silent-ports 2.
    sim = std::make_unique<Sim>(std::vector<std::string>{"--silent-ports", "2", "--path-file", file}, 3);
    ASSERT_TRUE(sim->started()) << sim->error();
    const auto& paths = sim->paths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);
    // The path file holds one path per line, each ending in a newline, in the same order as
    // paths(), with the answering port first.
    EXPECT_EQ(slurp(file), paths[0] + "\n" + paths[1] + "\n" + paths[2] + "\n");

    // Ports 1 and 2 stay silent at the default rate and at another one, so no rate a scanner tries
    // can make them answer.
    for (std::size_t i = 1; i < 3; ++i) {
        Client silent;
        ASSERT_TRUE(silent.open(paths[i], 4800));
        for (const long rate : {4800L, 1200L}) {
            silent.setBaud(rate);
            EXPECT_EQ(silent.exchange("U.400", 300ms), "") << paths[i] << " at " << rate;
        }
    }
    ASSERT_TRUE(client.open(paths[0], 4800));
    EXPECT_EQ(client.exchange("U.400"), ok);

    // A clean stop on SIGTERM gives exit status 0 and must take the path file with it.
    EXPECT_EQ(sim->stop(SIGTERM), 0);
    EXPECT_FALSE(exists(file)) << "the path file is removed at exit";
}

TEST_F(Process, StopsCleanlyOnEitherSignal)
{
    // Each signal gets a fresh meter, so both SIGTERM and SIGINT are checked on a meter that has
    // just answered.
    for (const int signal : {SIGTERM, SIGINT}) {
        Sim s({});
        ASSERT_TRUE(s.started()) << s.error();
        Client c;
        ASSERT_TRUE(c.open(s.port(), 4800));
        EXPECT_EQ(c.exchange("U.400"), ok);
        EXPECT_EQ(s.stop(signal), 0) << "signal " << signal;
    }
}

TEST_F(Process, LogsEveryCommandReceivedInUtf8)
{
    TempDir dir;
    const auto log = dir.file("commands.log");
    // The silent fault still logs U.597, which shows that logging happens on receipt and not on
    // answering.
    START_OR_RETURN({"--log", log, "--fault", "U.597=silent"});
    client.exchange("U.400");
    client.exchange("U.597", 200ms);
    client.exchange("U.500#14,905,A,16,436,0,1,0,1,1,X,\xB0" "C,0,0,0");
    client.setBaud(9600);
    client.exchange("U.596", 200ms);  // at the wrong rate: never received
    // The 0xB0 byte sent from the Windows-1252 side is logged as the two-byte UTF-8 sequence C2
    // B0.
    EXPECT_EQ(slurp(log), "U.400\nU.597\nU.500#14,905,A,16,436,0,1,0,1,1,X,\xC2\xB0" "C,0,0,0\n");
}

}  // namespace
}  // namespace simtest
