// The archive's reading of a record: the numbers of its values, its moment, its fields by the
// meter's column set.
#include "archive/Records.h"
#include "archive/RecordExport.h"

#include <gtest/gtest.h>

#include "core/AuditTrail.h"

namespace kelvra::archive {
namespace {

// Each case pairs a field as the meter sent it with whether NumericValue yields a number.
// Surrounding spaces are accepted. A bound such as "<0.02" or ">30.0" gives no number, and neither
// do dashes, an empty field, the exponent form "1E2", the decimal comma "0,52" or text.
TEST(ArchiveRecords, AValueIsANumberOnlyWhereTheMeterGaveOne)
{
    const struct { const char* field; bool number; double value; } cases[] = {
        {"0.52", true, 0.52}, {"-1.5", true, -1.5}, {" 14.2 ", true, 14.2}, {"0.000", true, 0},
        {"<0.02", false, 0},  {">30.0", false, 0},  {"---", false, 0},      {"", false, 0},
        {"1E2", false, 0},    {"0,52", false, 0},   {"OK", false, 0},
    };
    for (const auto& c : cases) {
        const std::optional<double> n = NumericValue(c.field);
        EXPECT_EQ(n.has_value(), c.number) << c.field;
        // The value is compared only when a number was both expected and returned, so *n is never
        // read from an empty optional.
        if (n && c.number) {
            EXPECT_DOUBLE_EQ(*n, c.value) << c.field;
        }
    }
}

TEST(ArchiveRecords, AMomentIsMadeOnlyOfARealDateAndTime)
{
    EXPECT_EQ(IsoDateTime("15.03.2024", "09:12:44"), "2024-03-15T09:12:44");
    // Single-digit day, month and hour are padded to two digits in the ISO moment.
    EXPECT_EQ(IsoDateTime("1.3.2024", "9:05:03"), "2024-03-01T09:05:03");
    // Each of these gives an empty string: 31 April, 29 February 2023, month 13, hour 24, minute
    // 60, empty input, a missing or extra date part, letters, and a time without seconds.
    for (const auto& [date, time] : std::vector<std::pair<const char*, const char*>>{
             {"31.04.2024", "09:00:00"}, {"29.02.2023", "09:00:00"}, {"15.13.2024", "09:00:00"},
             {"15.03.2024", "24:00:00"}, {"15.03.2024", "09:60:00"}, {"", ""}, {"15.03", "09:00:00"},
             {"15.03.2024.1", "09:00:00"}, {"a.b.c", "09:00:00"}, {"15.03.2024", "9:00"}})
        EXPECT_EQ(IsoDateTime(date, time), "") << date << " " << time;
    // 2024 is a leap year, so 29 February passes.
    EXPECT_EQ(IsoDateTime("29.02.2024", "23:59:59"), "2024-02-29T23:59:59");
}

TEST(ArchiveRecords, TheCommandLinesDatesBoundADayOrAMoment)
{
    std::string iso;
    // The flag selects the start or the end of what was typed. With false a bare date becomes
    // 00:00:00; with true it becomes 23:59:59, and "09:12" becomes 09:12:59.
    ASSERT_TRUE(ParseUserDateTime("2024-03-15", false, iso));
    EXPECT_EQ(iso, "2024-03-15T00:00:00");
    ASSERT_TRUE(ParseUserDateTime("2024-03-15", true, iso));
    EXPECT_EQ(iso, "2024-03-15T23:59:59");
    ASSERT_TRUE(ParseUserDateTime("15.03.2024 09:12", true, iso));
    EXPECT_EQ(iso, "2024-03-15T09:12:59");
    ASSERT_TRUE(ParseUserDateTime("2024-03-15T09:12:44", false, iso));
    EXPECT_EQ(iso, "2024-03-15T09:12:44");
    for (const char* wrong : {"2024-02-30", "März", "2024-03-15T25:00", "", "2024-03-15Tx"})
        EXPECT_FALSE(ParseUserDateTime(wrong, false, iso)) << wrong;
}

TEST(ArchiveRecords, FieldsAreTakenByTheMetersColumnSet)
{
    // With column set 14 the fields map as follows: 4 is sampleId, 5 program, 6 citation and 8
    // dilution; 9 to 11 are value1 and 12 to 14 value2. Value2 keeps its text "<0.5" but gets no
    // number.
    const ArchivedRecord p = MapRecord("4;15.03.2024;09:24:10;2;910;NO3-N;AR;1:10;41.7;mg/l;OK;<0.5;mg/l NO3;UR", 14);
    EXPECT_EQ(p.number, "4");
    EXPECT_EQ(p.measuredAt, "2024-03-15T09:24:10");
    EXPECT_EQ(p.sampleId, "2");
    EXPECT_EQ(p.program, "910");
    EXPECT_EQ(p.citation, "NO3-N");
    EXPECT_EQ(p.dilution, "1:10");
    EXPECT_EQ(p.value1.value, "41.7");
    ASSERT_TRUE(p.value1.number);
    EXPECT_DOUBLE_EQ(*p.value1.number, 41.7);
    EXPECT_EQ(p.value2.value, "<0.5");
    EXPECT_FALSE(p.value2.number);
    EXPECT_EQ(p.value2.unit, "mg/l NO3");
    EXPECT_EQ(p.value2.valid, "UR");

    // Column set 10 has no program column, so program stays empty. Field 5 is value1, 6 its unit,
    // 8 flags and 10 calTime.
    const ArchivedRecord t = MapRecord("3;14.03.2024;10:12:05;18;128;FNU;OK;Kal;14.03.2024;08:30:00", 10);
    EXPECT_EQ(t.value1.value, "128");
    EXPECT_EQ(t.value1.unit, "FNU");
    EXPECT_EQ(t.flags, "Kal");
    EXPECT_EQ(t.calTime, "08:30:00");
    EXPECT_EQ(t.program, "");

    // A short line leaves the missing fields empty; the line is kept as it came.
    const ArchivedRecord s = MapRecord("1;14.03.2024;10:01:12", 7);
    EXPECT_EQ(s.value1.value, "");
    EXPECT_EQ(s.line, "1;14.03.2024;10:01:12");
}

TEST(ArchiveRecords, EveryAuditActionReadsBackFromItsName)
{
    // The loop covers values 0 through ArchiveExport, so an enumerator placed after ArchiveExport
    // would not be checked.
    for (int i = 0; i <= static_cast<int>(AuditAction::ArchiveExport); ++i) {
        const auto action = static_cast<AuditAction>(i);
        AuditAction back{};
        ASSERT_FALSE(AuditActionName(action).empty()) << i;
        ASSERT_TRUE(AuditActionFromName(AuditActionName(action), back)) << i;
        EXPECT_EQ(back, action);
    }
    AuditAction unused{};
    EXPECT_FALSE(AuditActionFromName("delete-everything", unused));
}


// Records for a worksheet or a printout: one data set with the lines as sent, its header's user
// and time the export's; records of two kinds of meter have no column set in common.
TEST(ArchiveRecords, RecordsOfOneKindOfMeterMakeOneDataSet)
{
    StoredRecord a{"A-1001", "R-7100", 1, MapRecord("1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;", 14)};
    StoredRecord b = a;
    b.serial = "B-2002";
    MeasurementDataSet data;
    // The user and the moment passed here become the data set's header; the records' own dates do
    // not.
    ASSERT_TRUE(RecordsAsDataSet({a, b}, "Meier", {2026, 12, 13, 7, 30, 0}, data));
    EXPECT_EQ(data.strMeter, "R-7100");
    EXPECT_EQ(data.strUser, "Meier");
    EXPECT_EQ(data.curDate.year, 2026);
    EXPECT_EQ(data.curDate.hour, 7);
    // The lines are joined with CRLF, led by CRLF and closed by "\r\n!\r\n>", the same framing the
    // meter's data sets carry.
    EXPECT_EQ(data.strMVals, "\r\n" + a.record.line + "\r\n" + b.record.line + "\r\n!\r\n>");
    StoredRecord turbidity{"N-1", "Nebo 210 IR", 2, MapRecord("1;14.03.2024;10:01:12;17;<0.02;FNU;UR", 7)};
    // A 7-column turbidity record cannot share a data set with a 14-column one, so the call
    // returns false.
    EXPECT_FALSE(RecordsAsDataSet({a, turbidity}, "Meier", {2026, 12, 13, 7, 30, 0}, data));
}

}  // namespace
}  // namespace kelvra::archive
