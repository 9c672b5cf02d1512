#include "settings/CConfig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Reporter.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

struct FakeFolders : SpecialFolders {
    std::string documents;
    std::string appData;
    std::string Documents() override { return documents; }
    std::string AppData() override { return appData; }
};

class CConfigTest : public ::testing::Test {
protected:
    CConfigTest() : config(folders, reporter)
    {
        folders.documents = home.File("Documents");
        folders.appData = dir.Path();
    }
    std::string ConfigText() const { return dir.Read("KelvraConfig.ini"); }

    test::TempDir dir, home;
    FakeFolders folders;
    RecordingReporter reporter;
    CConfig config;
};

TEST_F(CConfigTest, FirstUseStoresTheDocumentsFolderAndMakesIt)
{
    // A new account may have no documents folder yet: it is made, so the first listing works.
    ASSERT_FALSE(std::filesystem::exists(folders.documents));
    EXPECT_EQ(config.WorkDir(), folders.documents);
    EXPECT_EQ(ConfigText(), "Dir = " + folders.documents) << "no line end";
    EXPECT_TRUE(std::filesystem::is_directory(folders.documents));
    EXPECT_TRUE(reporter.boxes.empty());

    // A stored folder is the user's choice: when it has gone, it is not made again.
    std::filesystem::remove(folders.documents);
    EXPECT_EQ(config.WorkDir(), folders.documents);
    EXPECT_FALSE(std::filesystem::exists(folders.documents));
}

TEST_F(CConfigTest, ReadsWhatFollowsTheFirstSixCharacters)
{
    const struct { std::string content; std::string want; } cases[] = {
        {"Dir = D:\\Lab\\Progs", "D:\\Lab\\Progs"},
        {"Dir = C:\\", "C:\\"},
        {"xyz12 D:\\Data", "D:\\Data"},      // the prefix is not compared
        {"Dir =  D:\\Data", " D:\\Data"},    // nor is anything after it trimmed
        {"abcdefD:\\Data", "D:\\Data"},
        {"Dir = D:\\Data\r\n", "D:\\Data\r\n"},  // a line end written by hand stays part of the path
        {"Dir = ", ""},                      // six characters: no directory
        {"Dir", ""},
        {"Dir = C:\\M\xFCller", "C:\\Müller"},    // ANSI file
        {"\xC4\xC4\xC4\xC4\xC4\xC4/x", "/x"},      // six characters, not six bytes
    };
    for (const auto& c : cases) {
        dir.Write("KelvraConfig.ini", c.content);
        EXPECT_EQ(config.WorkDir(), c.want) << c.content;
    }
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(CConfigTest, AnEmptyFileIsAReadFailure)
{
    dir.Write("KelvraConfig.ini", "");
    EXPECT_EQ(config.WorkDir(), "");
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].kind, MsgKind::Error);
    EXPECT_EQ(reporter.boxes[0].titleId, 1033);
}

TEST_F(CConfigTest, SettingWritesExactlyThePrefixAndThePath)
{
    ASSERT_TRUE(config.SetWorkDir("C:\\Temp"));
    EXPECT_EQ(ConfigText(), "Dir = C:\\Temp");
    EXPECT_EQ(config.WorkDir(), "C:\\Temp");

    // Replaces a read-only file as well, and keeps umlauts as ANSI bytes.
    std::filesystem::permissions(dir.File("KelvraConfig.ini"), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    ASSERT_TRUE(config.SetWorkDir("/daten/Prüfung"));
    EXPECT_EQ(ConfigText(), "Dir = /daten/Pr\xFC" "fung");
    EXPECT_EQ(config.WorkDir(), "/daten/Prüfung");
    EXPECT_TRUE(reporter.boxes.empty());
}

TEST_F(CConfigTest, APathTheFileCannotHoldIsRefusedAndTheOldOneKept)
{
    ASSERT_TRUE(config.SetWorkDir("/daten/alt"));
    EXPECT_FALSE(config.SetWorkDir("/daten/\u6C34"));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].titleId, 1033);
    EXPECT_EQ(config.WorkDir(), "/daten/alt");
}

TEST_F(CConfigTest, FailuresGiveAnEmptyDirectoryAndAnErrorBox)
{
    folders.appData = "";
    EXPECT_EQ(config.WorkDir(), "");
    EXPECT_FALSE(config.SetWorkDir("/x"));
    folders.appData = dir.File("does/not/exist");
    EXPECT_EQ(config.WorkDir(), "");
    EXPECT_FALSE(config.SetWorkDir("/x"));
    ASSERT_EQ(reporter.boxes.size(), 4u);
    for (const auto& box : reporter.boxes) {
        EXPECT_EQ(box.kind, MsgKind::Error);
        EXPECT_EQ(box.titleId, 1033);
        EXPECT_FALSE(box.text.empty());
    }
}

}  // namespace
}  // namespace kelvra
