/*
 * Tests SafeDeleteFiles against a trash that records what it moves. Only the first count files are
 * offered, after a confirmation box listing their file names. Declining leaves every file and
 * returns 1. A count of zero asks nothing and returns 0. A file the trash refuses stays, is named
 * by full path in an error box, and the call returns 2.
 */
#include "settings/SafeDelete.h"

#include <gtest/gtest.h>

#include "core/Platform.h"
#include "core/Reporter.h"

namespace kelvra {
namespace {

struct ListTrash : Trash {
    std::vector<std::string> moved;
    // A path equal to this one is refused; any other path is recorded as moved.
    std::string refuse;  // this file cannot be moved
    bool MoveToTrash(const std::string& path) override
    {
        if (path == refuse) return false;
        moved.push_back(path);
        return true;
    }
};

TEST(SafeDelete, AsksFirstAndMovesOnlyTheCountedFiles)
{
    RecordingReporter reporter;
    ListTrash trash;
    reporter.answers = {MsgAnswer::No};
    // The reporter's first answer is No, so nothing is moved and the result is 1.
    EXPECT_EQ(SafeDeleteFiles({"/w/PROG 901.csv", "/w/PROG 902.csv"}, 2, reporter, trash), 1);
    EXPECT_TRUE(trash.moved.empty());
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "Diese 2 Dateien in den Papierkorb verschieben?\r\nPROG 901.csv\r\nPROG 902.csv");

    EXPECT_EQ(SafeDeleteFiles({"/w/PROG 901.csv", "/w/PROG 902.csv"}, 1, reporter, trash), 0);
    EXPECT_EQ(trash.moved, std::vector<std::string>{"/w/PROG 901.csv"});
    // With one file the question uses the singular wording.
    EXPECT_EQ(reporter.boxes.back().text, "Diese Datei in den Papierkorb verschieben?\r\nPROG 901.csv");
    EXPECT_EQ(SafeDeleteFiles({"/w/a.csv"}, 0, reporter, trash), 0) << "nothing to delete, nothing asked";
    EXPECT_EQ(reporter.boxes.size(), 2u);
}

TEST(SafeDelete, AFileThatCannotBeMovedStaysAndIsNamed)
{
    RecordingReporter reporter;
    ListTrash trash;
    trash.refuse = "/w/b.csv";
    // The first file is still moved; only the refused one is reported.
    EXPECT_EQ(SafeDeleteFiles({"/w/a.csv", "/w/b.csv"}, 2, reporter, trash), 2);
    EXPECT_EQ(trash.moved, std::vector<std::string>{"/w/a.csv"});
    ASSERT_EQ(reporter.boxes.size(), 2u);
    EXPECT_EQ(reporter.boxes[1].kind, MsgKind::Error);
    EXPECT_EQ(reporter.boxes[1].text, "Folgende Dateien konnten nicht in den Papierkorb verschoben werden:\r\n/w/b.csv");
}

}  // namespace
}  // namespace kelvra
