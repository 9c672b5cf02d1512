// The user-defined program store: list, read, store, overwrite, delete, delete all.
#include "harness.hpp"

namespace simtest {
namespace {

// list() sends U.512 and splits the answer into program numbers.
class Programs : public MeterTest {
protected:
    std::vector<std::string> list() { return listLines(client.exchange("U.512")); }
};

using Numbers = std::vector<std::string>;

TEST_F(Programs, RoundTripThroughTheStore)
{
    START_OR_RETURN({});
    // A fresh store holds 901, 902 and 910, and reading a program gives back 15 fields separated
    // by semicolons.
    EXPECT_EQ(client.exchange("U.512"), "\r\n901\r\n902\r\n910" + ok);
    EXPECT_EQ(client.exchange("U.513#1,902"), "\r\n902;GH-1;28;610;0.5;25.0;0;0.030;0.041;0.1;GH;\xB0" "dH;0;1;0" + ok);

    // Stored between existing numbers, in ascending order; the unit byte comes back as sent.
    EXPECT_EQ(client.exchange("U.500#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,\xB5g/l,0,1,1"), ok);
    EXPECT_EQ(list(), (Numbers{"901", "902", "905", "910"}));
    EXPECT_EQ(client.exchange("U.513#1,905"), "\r\n905;ABC12;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;\xB5g/l;0;1;1" + ok);

    // U.502 replaces a program that already exists, and the list stays the same.
    EXPECT_EQ(client.exchange("U.502#14,905,ABC13,28,610,0.5,9.5,0.011,0.52,0.1,Mn,mg/l,1,0,0"), ok);
    EXPECT_EQ(client.exchange("U.513#1,905"), "\r\n905;ABC13;28;610;0.5;9.5;0;0.011;0.52;0.1;Mn;mg/l;1;0;0" + ok);
    EXPECT_EQ(list(), (Numbers{"901", "902", "905", "910"}));

    // U.521 deletes one program, after which reading it is refused.
    EXPECT_EQ(client.exchange("U.521#1,902"), ok);
    EXPECT_EQ(list(), (Numbers{"901", "905", "910"}));
    EXPECT_EQ(client.exchange("U.513#1,902"), refused);

    // U.520 empties the whole store, and afterwards the answer is the terminator alone.
    EXPECT_EQ(client.exchange("U.520"), ok);
    EXPECT_EQ(client.exchange("U.512"), ok) << "an empty store lists nothing, not an empty line";
    EXPECT_EQ(client.exchange("U.513#1,901"), refused);
    // 900 is the lowest number that may be stored, since 899 is among the refusals.
    EXPECT_EQ(client.exchange("U.500#14,900,A,16,436,0,1,0,1,1,X,Y,0,0,0"), ok);
    EXPECT_EQ(list(), (Numbers{"900"}));
}

struct Refusal {
    const char* label;
    std::string command;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.label; }

class ProgramRefusals : public Programs, public ::testing::WithParamInterface<Refusal> {};

// After each refused command the default store must be untouched, both its list and the contents
// of 901.
TEST_P(ProgramRefusals, RefusedAndTheStoreIsUnchanged)
{
    START_OR_RETURN({});
    EXPECT_EQ(client.exchange(GetParam().command), refused);
    EXPECT_EQ(client.exchange("U.512"), "\r\n901\r\n902\r\n910" + ok);
    EXPECT_EQ(client.exchange("U.513#1,901"), "\r\n901;FE-L;16;557;0.02;2.00;0;0.012;0.465;0.01;Fe;mg/l;1;1;0" + ok);
}

// Storing needs exactly 14 values after "#14" and a three-digit number. Semicolons are refused
// because answers use them to separate fields.
INSTANTIATE_TEST_SUITE_P(
    Commands, ProgramRefusals,
    ::testing::Values(
        Refusal{"storeOverExisting", "U.500#14,901,X,16,436,0,1,0,1,1,X,Y,0,0,0"},
        Refusal{"overwriteMissing", "U.502#14,950,X,16,436,0,1,0,1,1,X,Y,0,0,0"},
        Refusal{"thirteenValues", "U.500#14,950,X,16,436,0,1,0,1,1,X,Y,0,0"},
        Refusal{"fifteenValues", "U.500#14,950,X,16,436,0,1,0,1,1,X,Y,0,0,0,0"},
        Refusal{"numberBelowRange", "U.500#14,899,X,16,436,0,1,0,1,1,X,Y,0,0,0"},
        Refusal{"numberOfFourDigits", "U.500#14,0950,X,16,436,0,1,0,1,1,X,Y,0,0,0"},
        Refusal{"semicolonInValue", "U.500#14,950,X;1,16,436,0,1,0,1,1,X,Y,0,0,0"},
        Refusal{"overwriteWithSemicolon", "U.502#14,901,FE-L,16,557,0.02,2.00,0.012,0.465,0.01,Fe,mg;l,1,1,0"},
        Refusal{"readMissing", "U.513#1,950"},
        Refusal{"readNotANumber", "U.513#1,9x1"},
        Refusal{"readWithoutNumber", "U.513#1,"},
        Refusal{"deleteMissing", "U.521#1,950"},
        Refusal{"deleteWithoutPrefix", "U.521901"}),
    [](const auto& info) { return std::string(info.param.label); });

// This meter name limits the store to numbers 900 to 949.
TEST_F(Programs, ReducedMetersKeepOnlyNumbersUpTo949)
{
    START_OR_RETURN({"--name", "R-7100"});
    EXPECT_EQ(client.exchange("U.500#14,950,X,16,436,0,1,0,1,1,X,Y,0,0,0"), refused);
    EXPECT_EQ(client.exchange("U.500#14,949,X,16,436,0,1,0,1,1,X,Y,0,0,0"), ok);
    EXPECT_EQ(list(), (Numbers{"901", "902", "910", "949"}));
}

TEST_F(Programs, TurbidimetersHaveNoProgramStore)
{
    START_OR_RETURN({"--profile", "nebo650"});
    EXPECT_EQ(client.exchange("U.512"), refused);
    EXPECT_EQ(client.exchange("U.500#14,905,A,16,436,0,1,0,1,1,X,Y,0,0,0"), refused);
    EXPECT_EQ(client.exchange("U.520"), refused);
}

// With --programs 100, every number from 900 to 999 is taken, so storing 950 finds no free number,
// and deleting it leaves 99.
TEST_F(Programs, StartsWithTheGivenNumberOfPrograms)
{
    START_OR_RETURN({"--programs", "100"});
    const Numbers numbers = list();
    ASSERT_EQ(numbers.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(numbers[i], std::to_string(900 + i));
    // Each is read back as a record of 15 fields whose seventh is "0", stored again and deleted.
    for (const char* no : {"900", "947", "999"}) {
        const std::string answer = client.exchange(std::string("U.513#1,") + no);
        // The answer must be longer than the terminator and end with it.
        ASSERT_TRUE(answer.size() > ok.size() && answer.compare(answer.size() - ok.size(), ok.size(), ok) == 0) << no;
        // substr(2, …) strips the leading "\r\n" and the trailing terminator before splitting on
        // ";".
        const std::vector<std::string> f = split(answer.substr(2, answer.size() - 2 - ok.size()), ";");
        ASSERT_EQ(f.size(), 15u) << answer;
        EXPECT_EQ(f[0], no);
        EXPECT_EQ(f[6], "0");
        EXPECT_LE(f[1].size(), 5u);
        // Leaving out field 6 turns the 15 fields read back into the 14 values that U.502 expects,
        // for example "905;ABC12;16;436;0.0;2.0;0;0.0" becomes "905,ABC12,16,436,0.0,2.0,0.0".
        std::string values = f[0];
        for (std::size_t i = 1; i < f.size(); ++i)
            if (i != 6) values += "," + f[i];
        EXPECT_EQ(client.exchange("U.502#14," + values), ok) << values;
        EXPECT_EQ(client.exchange("U.513#1," + std::string(no)), answer);
    }
    EXPECT_EQ(client.exchange("U.500#14,950,X,16,436,0,1,0,1,1,X,Y,0,0,0"), refused) << "no number is free";
    EXPECT_EQ(client.exchange("U.521#1,950"), ok);
    EXPECT_EQ(list().size(), 99u);
}

TEST_F(Programs, NoProgramsAndReducedMeters)
{
    START_OR_RETURN({"--programs", "0"});
    EXPECT_EQ(client.exchange("U.512"), ok);
    // The client is closed before the meter is reset, so a second meter can start with other
    // arguments.
    client.close();
    sim.reset();
    START_OR_RETURN({"--programs", "100", "--name", "Quantilux STD"});
    const Numbers numbers = list();
    // Of 900 to 999, only 900 to 949 are kept, which makes 50 programs.
    ASSERT_EQ(numbers.size(), 50u) << "numbers above 949 are not kept on this meter";
    EXPECT_EQ(numbers.back(), "949");
}

TEST_F(Programs, ProgramAnswersFlowAtLineSpeed)
{
    START_OR_RETURN({"--programs", "100", "--baud", "1200", "--pace"}, 1200);
    // 506 bytes take over four seconds at 1200 baud: half a second shows only the start.
    client.send("U.512\r\n");
    const std::string first = client.readFor(500ms);
    EXPECT_LT(first.size(), 200u);
    const std::string whole = first + client.readUntilTerminator(10000ms);
    // The expected length is the leading "\r\n", plus 100 three-digit numbers (300 bytes), plus 99
    // "\r\n" separators (198 bytes), plus the terminator.
    EXPECT_EQ(whole.size(), 2 + 100 * 3 + 99 * 2 + ok.size());
    EXPECT_EQ(listLines(whole).size(), 100u);
}

}  // namespace
}  // namespace simtest
