#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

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

size_t EntriesIn(const std::string& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileIO, ReplacingKeepsTheModeBits)
{
    test::TempDir dir;
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0604), fs::perms(0444)}) {
        const std::string path = dir.Write("m.csv", "old");
        fs::permissions(path, mode, fs::perm_options::replace);
        std::string error;
        ASSERT_TRUE(WriteFileReplacing(path, "new", error)) << error;
        EXPECT_EQ(dir.Read("m.csv"), "new");
        EXPECT_EQ(fs::status(path).permissions(), mode) << std::oct << static_cast<int>(mode);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        fs::remove(path);
    }
}

TEST(FileIO, ALinkIsWrittenThroughAndStaysALink)
{
    test::TempDir dir;
    fs::create_directories(dir.File("data"));
    const std::string real = dir.Write("data/real.csv", "old");
    fs::permissions(real, fs::perms(0640), fs::perm_options::replace);
    fs::create_symlink("data/real.csv", dir.File("link.csv"));
    fs::create_symlink("link.csv", dir.File("chain.csv"));
    fs::create_symlink("made.csv", dir.File("dangling.csv"));

    const struct { const char* written; const char* link; const char* file; } cases[] = {
        {"link.csv", "data/real.csv", "data/real.csv"},
        {"chain.csv", "link.csv", "data/real.csv"},
        {"dangling.csv", "made.csv", "made.csv"},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(WriteFileReplacing(dir.File(c.written), std::string("via ") + c.written, error)) << error;
        ASSERT_TRUE(fs::is_symlink(dir.File(c.written))) << c.written;
        EXPECT_EQ(fs::read_symlink(dir.File(c.written)), c.link) << c.written;
        EXPECT_EQ(dir.Read(c.file), std::string("via ") + c.written);
    }
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
    EXPECT_EQ(EntriesIn(dir.Path()), 5u) << "data, made.csv and three links";
    EXPECT_EQ(EntriesIn(dir.File("data")), 1u) << "no temporary file beside the real one";
}

#ifndef _WIN32
// Runs `body` in a child process as `uid` and gives back its exit code. Root may write into any
// folder, so a test of a read-only folder runs as another user where it can.
int InChild(uid_t uid, const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (uid != geteuid() && setuid(uid) != 0) _exit(98);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder nobody may add a file to, with a file its owner may write and one nobody may write.
struct ReadOnlyFolder {
    ReadOnlyFolder()
    {
        fs::create_directories(dir.File("ro"));
        writable = dir.Write("ro/w.csv", "old");
        locked = dir.Write("ro/r.csv", "old");
        fs::permissions(locked, fs::perms(0444), fs::perm_options::replace);
        if (geteuid() == 0) {
            for (const std::string& p : {dir.File("ro"), writable, locked})
                if (chown(p.c_str(), user, user) != 0) ADD_FAILURE() << "chown " << p;
        }
        fs::permissions(dir.File("ro"), fs::perms(0555), fs::perm_options::replace);
    }
    test::TempDir dir;
    uid_t user = geteuid() == 0 ? 65534 : geteuid();
    std::string writable, locked;
};

TEST(FileIO, AFileInAReadOnlyFolderIsWrittenInPlace)
{
    ReadOnlyFolder ro;
    EXPECT_EQ(InChild(ro.user, [&] { std::string e; return WriteFileReplacing(ro.writable, "new", e) ? 0 : 1; }), 0);
    EXPECT_EQ(ro.dir.Read("ro/w.csv"), "new");
    // Written in place only when committed: an abandoned write leaves the file as it was.
    EXPECT_EQ(InChild(ro.user, [&] {
                  FileReplacement file;
                  std::string e;
                  if (!file.Open(ro.writable, e) || !file.Write("half")) return 1;
                  file.Abandon();
                  return 0;
              }),
              0);
    EXPECT_EQ(ro.dir.Read("ro/w.csv"), "new");
    // Neither a replacement nor a write in place is possible: the file stays as it was.
    EXPECT_EQ(InChild(ro.user, [&] { std::string e; return WriteFileReplacing(ro.locked, "new", e) || e.empty() ? 1 : 0; }), 0);
    EXPECT_EQ(ro.dir.Read("ro/r.csv"), "old");
    EXPECT_EQ(EntriesIn(ro.dir.File("ro")), 2u);
}

TEST(FileIO, AWriteThatFailsHalfWayRemovesItsTemporaryFile)
{
    test::TempDir dir;
    const std::string path = dir.Write("big.csv", "old");
    const std::string big(1 << 20, 'x');
    const std::function<bool()> writers[] = {
        [&] {
            std::string e;
            return WriteFileReplacing(path, big, e) || e.empty();
        },
        [&] {
            FileReplacement file;
            std::string e;
            if (!file.Open(path, e)) return true;
            const bool written = file.Write(big);
            return file.Commit(e) || written || e.empty();
        },
    };
    for (const auto& write : writers) {
        // A file size limit makes the operating system refuse the bytes after the first 4 KiB.
        EXPECT_EQ(InChild(geteuid(), [&] {
                      rlimit limit{4096, 4096};
                      std::signal(SIGXFSZ, SIG_IGN);
                      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
                      return write() ? 1 : 0;
                  }),
                  0);
        EXPECT_EQ(dir.Read("big.csv"), "old");
        EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    }
}

TEST(FileIO, TwoProcessesReplacingOneFileEachWriteTheirOwn)
{
    test::TempDir dir;
    const std::string path = dir.Write("shared.csv", "old");
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    char signal = 0;
    if (pid == 0) {
        FileReplacement file;
        std::string e;
        const bool started = file.Open(path, e) && file.Write("child's ");
        if (write(toParent[1], "o", 1) != 1 || read(toChild[0], &signal, 1) != 1) _exit(3);
        _exit(started && file.Write("content") && file.Commit(e) ? 0 : 1);
    }
    // The child's replacement is open and half written while this one is made and committed.
    EXPECT_EQ(read(toParent[0], &signal, 1), 1);
    {
        FileReplacement file;
        std::string error;
        EXPECT_TRUE(file.Open(path, error)) << error;
        EXPECT_TRUE(file.Write("parent's content"));
        EXPECT_TRUE(file.Commit(error)) << error;
    }
    EXPECT_EQ(dir.Read("shared.csv"), "parent's content");
    EXPECT_EQ(write(toChild[1], "c", 1), 1);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's commit succeeded";
    EXPECT_EQ(dir.Read("shared.csv"), "child's content") << "and its content is in place";
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}
#endif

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
