/*
 * Asks once with the file names listed, then moves each file to the trash through Trash and
 * reports every file that stayed.
 */
#include "settings/SafeDelete.h"

#include <algorithm>
#include <filesystem>

#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

namespace {

std::string FileNameOf(const std::string& path)
{
    const std::u8string name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace

int SafeDeleteFiles(const std::vector<std::string>& files, int16_t count, Reporter& reporter, Trash& trash)
{
    // A negative count counts as zero, and the list size caps it: count 5 with three files asks
    // about three.
    const size_t n = std::min(files.size(), static_cast<size_t>(std::max<int16_t>(count, 0)));
    if (n == 0) return 0;
    std::vector<std::string> lines = {n == 1 ? ResText(txt::kTrashOne) : ResFormat(txt::kTrashMany, {std::to_string(n)})};
    // At most 20 names go into the question; with 25 files the list ends in "..." after the
    // twentieth.
    for (size_t i = 0; i < n && i < 20; ++i) lines.push_back(FileNameOf(files[i]));
    if (n > 20) lines.push_back("...");
    if (reporter.Question(JoinLines(lines), MsgButtons::YesNoDefaultNo) != MsgAnswer::Yes) return 1;
    std::vector<std::string> failed;
    // Every file is tried, even after an earlier one fails.
    for (size_t i = 0; i < n; ++i)
        if (!trash.MoveToTrash(files[i])) failed.push_back(files[i]);
    if (failed.empty()) return 0;
    // Without a trash the files stay where they are: deleting them for good was not asked for.
    std::vector<std::string> message = {ResText(txt::kTrashFailed)};
    message.insert(message.end(), failed.begin(), failed.end());
    reporter.Error(JoinLines(message));
    return 2;
}

}  // namespace kelvra
