#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

TEST(FileIO, ReadsAndReplacesWholeFilesByteForByte)
{
    test::TempDir dir;
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    std::string error;
    const std::string path = dir.File("data.csv");
    ASSERT_TRUE(WriteFileReplacing(path, bytes, error)) << error;
    ASSERT_TRUE(WriteFileReplacing(path, bytes + "more", error)) << error;
    std::string back;
    ASSERT_TRUE(ReadFileBytes(path, back, error)) << error;
    EXPECT_EQ(back, bytes + "more");
    EXPECT_EQ(fs::directory_iterator(dir.Path())->path().filename(), "data.csv") << "no temporary file left";
}

TEST(FileIO, ReplacesAReadOnlyFile)
{
    test::TempDir dir;
    const std::string path = dir.Write("ro.ini", "old");
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace);
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(path, "new", error)) << error;
    EXPECT_EQ(dir.Read("ro.ini"), "new");
}

TEST(FileIO, AFailedWriteKeepsTheOldFile)
{
    test::TempDir dir;
    // The target is a folder with content: the rename over it must fail, and nothing is lost.
    fs::create_directories(dir.File("target/inner"));
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(dir.File("target"), "new", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir.File("target/inner")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "temporary removed";

    EXPECT_FALSE(WriteFileReplacing(dir.File("missing/file.csv"), "x", error));
    std::string bytes = "untouched";
    EXPECT_FALSE(ReadFileBytes(dir.File("nothing.csv"), bytes, error));
    EXPECT_EQ(bytes, "untouched");
}

TEST(FileIO, ExistenceOfFilesAndFolders)
{
    test::TempDir dir;
    const std::string file = dir.Write("a.txt", "");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.File("b.txt")));
    EXPECT_EQ(JoinPath("", "x"), "x");
}

}  // namespace
}  // namespace kelvra
