#include "measure/CExportExcel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/Platform.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/FakeSerial.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

struct FixedDateTimes : DateTimeTexts {
    std::string ShortDate(const DateTime&) override { return "07.03.2024"; }
    std::string LongTime(const DateTime&) override { return "09:05:03"; }
};

using test::Bytes;
std::string D(double v) { return test::DoubleBytes(v); }
std::string Text(int row, int col, const std::string& latin1)
{
    return Bytes({0x04, 0x00, static_cast<int>(8 + latin1.size()), 0x00, row - 1, 0, col - 1, 0, 0, 0, 1,
                  static_cast<int>(latin1.size())}) + latin1;
}
std::string Int(int row, int col, int v)
{
    return Bytes({0x02, 0x00, 0x09, 0x00, row - 1, 0, col - 1, 0, 0, 0, 3, v & 0xFF, (v >> 8) & 0xFF});
}
std::string Num(int row, int col, double v)
{
    return Bytes({0x03, 0x00, 0x0F, 0x00, row - 1, 0, col - 1, 0, 0, 0, 3}) + D(v);
}

class ExportTest : public ::testing::Test, protected test::FakeLink {
protected:
    ExportTest() : exporter(reporter, dates) {}
    std::string Export(const std::string& meter, const std::string& records)
    {
        const std::string text = "\r\n" + records + "\r\n!\r\n>";
        EXPECT_TRUE(exporter.SetMVals(text, meter, "N65-1", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, dir.File("x.xls")));
        return dir.Read("x.xls");
    }
    FixedDateTimes dates;
    CExportExcel exporter;
    test::TempDir dir;
};

const std::string kStart =
    Bytes({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x0A, 0x00}) + Bytes({0x2B, 0x00, 0x02, 0x00, 0x00, 0x00}) +
    Bytes({0x28, 0x00, 0x08, 0x00}) + D(1.5) + Bytes({0x26, 0x00, 0x08, 0x00}) + D(1.5) + Bytes({0x27, 0x00, 0x08, 0x00}) +
    D(1.5) + Bytes({0x29, 0x00, 0x08, 0x00}) + D(1.5) + Bytes({0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x05}) + "Arial";
const std::string kHeader = Text(2, 1, "Messger\xE4t: Nebo 650 IR") + Text(3, 1, "Seriennummer: N65-1") +
                            Text(4, 1, "Benutzer: Meier") + Text(5, 1, "Datum: 07.03.2024") + Text(6, 1, "Zeit: 09:05:03");

TEST_F(ExportTest, ANebo650DataSetByteForByte)
{
    const std::string file = Export("Nebo 650 IR", "1;07.03.24;09:01;17;0.52;NTU;OK;AQS;01.03.24;08:00\r\n2;07.03.24;09:02;18;;NTU;OK");
    std::string want = kStart + Bytes({0x24, 0x00, 0x04, 0x00, 0x00, 0x09, 0x00, 0x0A}) + kHeader;
    const char* captions[] = {"Nr.", "Datum", "Zeit", "ID", "Wert", "Einheit", "Status", "AQS/Kal", "Kal.-datum", "Kal.-zeit"};
    for (int c = 0; c < 10; ++c) want += Text(8, c + 1, captions[c]);
    want += Int(9, 1, 1) + Text(9, 2, "07.03.24") + Text(9, 3, "09:01") + Int(9, 4, 17) + Num(9, 5, 0.52) + Text(9, 6, "NTU") +
            Text(9, 7, "OK") + Text(9, 8, "AQS") + Text(9, 9, "01.03.24") + Text(9, 10, "08:00");
    // The empty value of record 2 has no cell.
    want += Int(10, 1, 2) + Text(10, 2, "07.03.24") + Text(10, 3, "09:02") + Int(10, 4, 18) + Text(10, 6, "NTU") + Text(10, 7, "OK");
    want += Bytes({0x0A, 0x00, 0x00, 0x00});
    EXPECT_EQ(file, want);
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(ExportTest, FieldsThatAreNotWhatTheirColumnExpectsKeepTheirText)
{
    // Photometer: NO 0, ID 3, PROG 4 whole numbers; VALUE1 8 and VALUE2 11 numbers.
    const std::string file = Export("Quantilux", "-5;d;t;A12;40000;Fe;AR;1:2;<0.02;mg/l;OK;1,5;x;y\r\n7;d;t;12.5;901;;;;----;;;OVR;;\r\n"
                                                 "8;d;t;1E2;5E1;;;;1e-3;;;-0.5;;");
    auto has = [&](const std::string& record) { return file.find(record) != std::string::npos; };
    EXPECT_TRUE(has(Num(9, 1, -5))) << "a negative whole number is a number cell, not 65531";
    EXPECT_TRUE(has(Text(9, 4, "A12")));
    EXPECT_TRUE(has(Num(9, 5, 40000)));
    EXPECT_TRUE(has(Text(9, 9, "<0.02")));
    EXPECT_TRUE(has(Text(9, 12, "1,5")));
    EXPECT_TRUE(has(Int(10, 1, 7)));
    EXPECT_TRUE(has(Text(10, 4, "12.5")));
    EXPECT_TRUE(has(Int(10, 5, 901)));
    EXPECT_TRUE(has(Text(10, 9, "----")));
    EXPECT_TRUE(has(Text(10, 12, "OVR")));
    // Exponent forms are names rather than numbers here.
    EXPECT_TRUE(has(Text(11, 4, "1E2")));
    EXPECT_TRUE(has(Text(11, 5, "5E1")));
    EXPECT_TRUE(has(Text(11, 9, "1e-3")));
    EXPECT_TRUE(has(Num(11, 12, -0.5)));
    EXPECT_TRUE(reporter.boxes.empty()) << "no box per field";
}

TEST_F(ExportTest, NoRecordsAndFailures)
{
    // Lead-in and terminator only: the header block and the captions.
    const std::string file = Export("Nebo 210 T", "");
    EXPECT_EQ(file.substr(file.size() - 4), Bytes({0x0A, 0x00, 0x00, 0x00}));
    EXPECT_NE(file.find(Text(8, 7, "Status")), std::string::npos);
    EXPECT_EQ(file.find(Bytes({0x04, 0x00, 0x0A, 0x00, 0x08, 0x00})), std::string::npos) << "nothing in row 9";

    const std::string path = dir.Write("keep.xls", "previous export");
    EXPECT_FALSE(exporter.SetMVals("", "Quantilux", "", "", DateTime{}, path)) << "no measurement text";
    EXPECT_FALSE(exporter.SetMVals("\r\n1;" + std::string(300, 'x') + "\r\n!\r\n>", "Nebo 210 T", "", "", DateTime{}, path))
        << "a field of more than 255 characters";
    EXPECT_EQ(dir.Read("keep.xls"), "previous export");
    EXPECT_FALSE(exporter.SetMVals("\r\n1\r\n!\r\n>", "Quantilux", "", "", DateTime{}, dir.File("no/folder.xls")));
}

}  // namespace
}  // namespace kelvra
