/*
 * Checks CExcelFile's spreadsheet output byte for byte. FileOf runs a write step between
 * CreateFile and CloseFile in a temporary folder and returns the finished file, and every expected
 * value frames its records with the same start and end records. The cases fix the record bytes,
 * how numbers and text are converted, and which inputs are refused without writing anything. The
 * later tests cover the order of calls, with nothing before CreateFile and one CreateFile per open
 * file. They also check that the target is replaced only when a file is closed, and how two
 * writers, a symlink and read-only mode bits are handled.
 */
#include "measure/CExcelFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/Bytes.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using test::Bytes;
using test::DoubleBytes;

// Start and end records that every file made through CreateFile and CloseFile carries around its
// cells; an empty write step yields just these two.
const std::string kBof = Bytes({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x0A, 0x00});
const std::string kEof = Bytes({0x0A, 0x00, 0x00, 0x00});

// The bytes of a file made by `write` between CreateFile and CloseFile.
template <typename F>
std::string FileOf(F write)
{
    // The folder outlives the inner block, so the file can still be read after the CExcelFile
    // object is gone.
    test::TempDir dir;
    {
        CExcelFile file;
        EXPECT_EQ(file.CreateFile(dir.File("t.xls")), 0);
        write(file);
        EXPECT_EQ(file.CloseFile(), 0);
    }
    // Read only once the CExcelFile object has been destroyed at the end of the inner block.
    return dir.Read("t.xls");
}

TEST(CExcelFile, RecordsByteForByte)
{
    // WriteValue's row and column are 1-based: row 1 and column 1 become the two zero pairs,
    // followed by the attribute bytes, the length byte 1 and the letter.
    EXPECT_EQ(FileOf([](CExcelFile& f) { EXPECT_EQ(f.WriteValue(2, 0, 1, 0, 1, 1, std::string("A")), 0); }),
              kBof + Bytes({0x04, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 1, 1, 0x41}) + kEof);

    // Each case runs in a fresh file. Worked from the cases: row 9 and column 5 come out as 8 and
    // 4, low byte first; 901 is 0x0385 and so the bytes 0x85, 0x03; 2.5 rounds to the even 2. The
    // twelve characters of "Messgerät: µ" give the length 20, which is 8 plus 12, since each
    // character becomes one byte. Row 65536 is the last one written, as 0xFF 0xFF.
    const struct { const char* name; std::function<void(CExcelFile&)> write; std::string record; } cases[] = {
        {"number cell", [](CExcelFile& f) { f.WriteValue(1, 0, 3, 0, 9, 5, 1.5); },
         Bytes({0x03, 0x00, 0x0F, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03}) + DoubleBytes(1.5)},
        {"number cell from text", [](CExcelFile& f) { f.WriteValue(1, 0, 3, 0, 9, 5, std::string(" 1.5 ")); },
         Bytes({0x03, 0x00, 0x0F, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03}) + DoubleBytes(1.5)},
        {"integer cell", [](CExcelFile& f) { f.WriteValue(0, 0, 3, 0, 10, 1, std::string("901")); },
         Bytes({0x02, 0x00, 0x09, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x85, 0x03})},
        {"integer rounds to even", [](CExcelFile& f) { f.WriteValue(0, 0, 3, 0, 1, 1, 2.5); },
         Bytes({0x02, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 3, 0x02, 0x00})},
        {"column width", [](CExcelFile& f) { f.SetColumnWidth(1, 7, 10); }, Bytes({0x24, 0x00, 0x04, 0x00, 0x00, 0x06, 0x00, 0x0A})},
        {"font", [](CExcelFile& f) { f.SetFont("Arial", 10, 0); },
         Bytes({0x31, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x05}) + "Arial"},
        {"top margin", [](CExcelFile& f) { f.SetMargin(CExcelFile::TopMargin, 1.5); },
         Bytes({0x28, 0x00, 0x08, 0x00}) + DoubleBytes(1.5)},
        {"gridlines", [](CExcelFile& f) { f.PrintGridLines(false); }, Bytes({0x2B, 0x00, 0x02, 0x00, 0x00, 0x00})},
        {"protection", [](CExcelFile& f) { f.ProtectSpreadsheet(true); }, Bytes({0x12, 0x00, 0x02, 0x00, 0x01, 0x00})},
        {"header", [](CExcelFile& f) { f.SetHeader("Kopf"); }, Bytes({0x14, 0x00, 0x05, 0x00, 0x04}) + "Kopf"},
        {"footer", [](CExcelFile& f) { f.SetFooter(""); }, Bytes({0x15, 0x00, 0x01, 0x00, 0x00})},
        {"password", [](CExcelFile& f) { f.SetFilePassword("pw"); }, Bytes({0x2F, 0x00, 0x02, 0x00}) + "pw"},
        {"umlaut as one byte", [](CExcelFile& f) { f.WriteValue(2, 0, 1, 0, 2, 1, std::string("Messgerät: µ")); },
         Bytes({0x04, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 1, 12}) + "Messger\xE4t: \xB5"},
        {"no code page byte: ?", [](CExcelFile& f) { f.WriteValue(2, 0, 1, 0, 1, 1, std::string("\u6C34")); },
         Bytes({0x04, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 1, 1, '?'})},
        {"integer cell bounds", [](CExcelFile& f) {
             // Both ends of the integer cell's range are accepted: 32767 gives 0xFF 0x7F and
             // -32768 gives 0x00 0x80.
             EXPECT_EQ(f.WriteValue(0, 0, 3, 0, 1, 1, std::string("32767")), 0);
             EXPECT_EQ(f.WriteValue(0, 0, 3, 0, 1, 1, -32768.0), 0);
         },
         Bytes({0x02, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0x7F}) +
             Bytes({0x02, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 3, 0x00, 0x80})},
        {"minus zero keeps its sign", [](CExcelFile& f) { f.WriteValue(1, 0, 3, 0, 1, 1, std::string("-0")); },
         Bytes({0x03, 0x00, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 3}) + DoubleBytes(-0.0)},
        // Bytes Windows-1252 leaves undefined make one spreadsheet reader refuse the whole file.
        {"undefined code page bytes: ?", [](CExcelFile& f) { f.SetHeader("a\u0081b\u008Dc\u008Fd\u0090e\u009Df\u00A0"); },
         Bytes({0x14, 0x00, 0x0D, 0x00, 0x0C}) + "a?b?c?d?e?f\xA0"},
        {"row 65536", [](CExcelFile& f) { f.WriteValue(2, 0, 1, 0, 65536, 1, std::string("x")); },
         Bytes({0x04, 0x00, 0x09, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 1, 1, 'x'})},
        {"other value type: nothing", [](CExcelFile& f) { EXPECT_EQ(f.WriteValue(3, 0, 1, 0, 1, 1, 1.0), 0); }, ""},
    };
    // The case name in the message tells which record differs.
    for (const auto& c : cases) EXPECT_EQ(FileOf(c.write), kBof + c.record + kEof) << c.name;
}

TEST(CExcelFile, RefusalsWriteNothingOfTheRecord)
{
    // 255 characters is the most a text cell takes, as the single length byte before the text
    // allows.
    const std::string text255(255, 'x');
    std::string file = FileOf([&](CExcelFile& f) {
        EXPECT_EQ(f.WriteValue(2, 0, 1, 0, 1, 1, text255), 0);
        // One character more is refused with kOverflow, and nothing of it reaches the file.
        EXPECT_EQ(f.WriteValue(2, 0, 1, 0, 1, 1, text255 + "y"), CExcelFile::kOverflow);
        EXPECT_EQ(f.SetFont(std::string(256, 'F'), 10, 0), CExcelFile::kOverflow);
        // 32768 is one past the integer cell's top; -32768.6 rounds to -32769, one past its
        // bottom.
        EXPECT_EQ(f.WriteValue(0, 0, 3, 0, 1, 1, std::string("32768")), CExcelFile::kOverflow);
        EXPECT_EQ(f.WriteValue(0, 0, 3, 0, 1, 1, -32768.6), CExcelFile::kOverflow);
        // Text that does not parse as the cell's type is a type mismatch, not a text cell.
        EXPECT_EQ(f.WriteValue(0, 0, 3, 0, 1, 1, std::string("A12")), CExcelFile::kTypeMismatch);
        EXPECT_EQ(f.WriteValue(1, 0, 3, 0, 1, 1, std::string("<0.02")), CExcelFile::kTypeMismatch);
        // Only rows from 1 to 65536 are accepted.
        EXPECT_EQ(f.WriteValue(2, 0, 1, 0, 0, 1, std::string("x")), CExcelFile::kOverflow);
        EXPECT_EQ(f.WriteValue(2, 0, 1, 0, 65537, 1, std::string("x")), CExcelFile::kOverflow);
    });
    // 12 bytes of record head plus the 255 characters: the one accepted cell and nothing from the
    // seven refusals.
    EXPECT_EQ(file.size(), kBof.size() + 12 + 255 + kEof.size()) << "only the 255-character cell";
}

TEST(CExcelFile, LifecycleAndReplacement)
{
    test::TempDir dir;
    const std::string path = dir.Write("t.xls", "old");
    {
        CExcelFile file;
        // Before CreateFile, every call answers kNoFile.
        EXPECT_EQ(file.WriteValue(2, 0, 1, 0, 1, 1, std::string("x")), CExcelFile::kNoFile);
        EXPECT_EQ(file.CloseFile(), CExcelFile::kNoFile);
        ASSERT_EQ(file.CreateFile(path), 0);
        // A second CreateFile while a file is open is refused with -1, and the first file stays
        // open.
        EXPECT_EQ(file.CreateFile(dir.File("other.xls")), -1);
        // The old content stays in place while the new file is still being written.
        EXPECT_EQ(dir.Read("t.xls"), "old") << "replaced only when complete";
        file.WriteValue(2, 0, 1, 0, 1, 1, std::string("A"));
    }  // destroyed while open: closed with the end-of-file record
    EXPECT_EQ(dir.Read("t.xls"), kBof + Bytes({0x04, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 1, 1, 0x41}) + kEof);
    {
        CExcelFile file;
        ASSERT_EQ(file.CreateFile(path), 0);
        file.WriteValue(2, 0, 1, 0, 1, 1, std::string("half"));
        // Discard drops what was written since CreateFile.
        file.Discard();
    }
    // The 13 bytes are the one-letter cell from the first block, so that file is still in place.
    EXPECT_EQ(dir.Read("t.xls").size(), kBof.size() + 13 + kEof.size()) << "a discarded file replaces nothing";
    CExcelFile file;
    // A folder that does not exist makes CreateFile fail, and the object is then not open.
    EXPECT_NE(file.CreateFile(dir.File("missing/folder/x.xls")), 0);
    EXPECT_FALSE(file.IsOpen());
}

TEST(CExcelFile, TwoWritersOfOneFileEachWriteTheirOwn)
{
    test::TempDir dir;
    const std::string path = dir.File("t.xls");
    CExcelFile first, second;
    ASSERT_EQ(first.CreateFile(path), 0);
    // Both writers open the same path at once, and each writes its own file.
    ASSERT_EQ(second.CreateFile(path), 0);
    first.WriteValue(2, 0, 1, 0, 1, 1, std::string("first"));
    second.WriteValue(2, 0, 1, 0, 1, 1, std::string("second"));
    EXPECT_EQ(first.CloseFile(), 0);
    // Closing the first writer puts its file in place while the second is still open.
    EXPECT_NE(dir.Read("t.xls").find("first"), std::string::npos);
    EXPECT_EQ(second.CloseFile(), 0);
    EXPECT_NE(dir.Read("t.xls").find("second"), std::string::npos) << "the last file closed is in place";
    // The second close replaces the first writer's file entirely.
    EXPECT_EQ(dir.Read("t.xls").find("first"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
}

TEST(CExcelFile, ReplacesThroughALinkAndKeepsTheModeBits)
{
    namespace fs = std::filesystem;
    test::TempDir dir;
    const std::string real = dir.Write("real.xls", "old");
    // The target is made read-only for everyone, owner included.
    fs::permissions(real, fs::perms(0440), fs::perm_options::replace);
    fs::create_symlink("real.xls", dir.File("link.xls"));
    {
        CExcelFile file;
        // Creating through the link writes the file the link points to.
        ASSERT_EQ(file.CreateFile(dir.File("link.xls")), 0);
        EXPECT_EQ(file.CloseFile(), 0);
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("link.xls")));
    EXPECT_EQ(dir.Read("real.xls"), kBof + kEof);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0440)) << "a read-only file is replaced and stays read-only";
    // Two entries, the file and the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2);
}

}  // namespace
}  // namespace kelvra
