// The user-defined program store: list, read, store, overwrite, delete, delete all.
#include "harness.hpp"

namespace simtest {
namespace {

class Programs : public MeterTest {
protected:
    std::vector<std::string> list() { return listLines(client.exchange("U.512")); }
};

using Numbers = std::vector<std::string>;

TEST_F(Programs, RoundTripThroughTheStore)
{
    START_OR_RETURN({});
    EXPECT_EQ(client.exchange("U.512"), "\r\n901\r\n902\r\n910" + ok);
    EXPECT_EQ(client.exchange("U.513#1,902"), "\r\n902;GH-1;28;610;0.5;25.0;0;0.030;0.041;0.1;GH;\xB0" "dH;0;1;0" + ok);

    // Stored between existing numbers, in ascending order; the unit byte comes back as sent.
    EXPECT_EQ(client.exchange("U.500#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,\xB5g/l,0,1,1"), ok);
    EXPECT_EQ(list(), (Numbers{"901", "902", "905", "910"}));
    EXPECT_EQ(client.exchange("U.513#1,905"), "\r\n905;ABC12;16;436;0.0;2.0;0;0.0;1.0;0.01;Fe;\xB5g/l;0;1;1" + ok);

    EXPECT_EQ(client.exchange("U.502#14,905,ABC13,28,610,0.5,9.5,0.011,0.52,0.1,Mn,mg/l,1,0,0"), ok);
    EXPECT_EQ(client.exchange("U.513#1,905"), "\r\n905;ABC13;28;610;0.5;9.5;0;0.011;0.52;0.1;Mn;mg/l;1;0;0" + ok);
    EXPECT_EQ(list(), (Numbers{"901", "902", "905", "910"}));

    EXPECT_EQ(client.exchange("U.521#1,902"), ok);
    EXPECT_EQ(list(), (Numbers{"901", "905", "910"}));
    EXPECT_EQ(client.exchange("U.513#1,902"), refused);

    EXPECT_EQ(client.exchange("U.520"), ok);
    EXPECT_EQ(client.exchange("U.512"), ok) << "an empty store lists nothing, not an empty line";
    EXPECT_EQ(client.exchange("U.513#1,901"), refused);
    EXPECT_EQ(client.exchange("U.500#14,900,A,16,436,0,1,0,1,1,X,Y,0,0,0"), ok);
    EXPECT_EQ(list(), (Numbers{"900"}));
}

struct Refusal {
    const char* label;
    std::string command;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.label; }

class ProgramRefusals : public Programs, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ProgramRefusals, RefusedAndTheStoreIsUnchanged)
{
    START_OR_RETURN({});
    EXPECT_EQ(client.exchange(GetParam().command), refused);
    EXPECT_EQ(client.exchange("U.512"), "\r\n901\r\n902\r\n910" + ok);
    EXPECT_EQ(client.exchange("U.513#1,901"), "\r\n901;FE-L;16;557;0.02;2.00;0;0.012;0.465;0.01;Fe;mg/l;1;1;0" + ok);
}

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

}  // namespace
}  // namespace simtest
