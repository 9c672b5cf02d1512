/*
 * Exercises the file layer: whole-file reads, atomic whole-file replacement, the streaming
 * FileReplacement (Open, then Write any number of times, then Commit or Abandon),
 * FolderReplacement's staged swap of a whole set, ScratchFolder's cleanup and the existence
 * checks. Most POSIX tests fork a child, sometimes as another user or under a file size limit, so
 * that a write fails inside the child while the parent checks afterwards that the old bytes are
 * untouched. Many tests end by counting folder entries, which proves that no temporary file or
 * hidden staging folder was left behind. Before a commit, none of the tests sees any change at the
 * target.
 */
#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "core/StringTable.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#endif

namespace kelvra {
namespace {

namespace fs = std::filesystem;

TEST(FileIO, ReadsAndReplacesWholeFilesByteForByte)
{
    test::TempDir dir;
    std::string bytes;
    // Every byte value from 0 to 255, NUL and CR/LF included, so a text-mode translation or a cut
    // at a zero byte would change the bytes read back.
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    std::string error;
    const std::string path = dir.File("data.csv");
    ASSERT_TRUE(WriteFileReplacing(path, bytes, error)) << error;
    // The second write replaces an existing file with a longer content, so an append or a stale
    // tail would show in the comparison.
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
    // Mode 0400 leaves the file itself not writable, yet the replacement must still succeed and
    // the content must change.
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
    // The reason is the table's kFileIsFolder text, filled with the target path as its only
    // argument.
    EXPECT_EQ(error, ResFormat(txt::kFileIsFolder, {dir.File("target")}));
    EXPECT_TRUE(fs::is_directory(dir.File("target/inner")));
    // Exactly one entry means only the target folder remains and the temporary file was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "temporary removed";

    // A missing parent folder makes the write fail; the reason text is not checked here.
    EXPECT_FALSE(WriteFileReplacing(dir.File("missing/file.csv"), "x", error));
    std::string bytes = "untouched";
    // A failed read must leave the output string as it was, not empty it.
    EXPECT_FALSE(ReadFileBytes(dir.File("nothing.csv"), bytes, error));
    EXPECT_EQ(bytes, "untouched");
}

// Counts the direct entries of one folder without descending into subfolders.
size_t EntriesIn(const std::string& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileIO, ReplacingKeepsTheModeBits)
{
    test::TempDir dir;
    // Group and other bits, the execute bit and a fully read-only 0444 are all included; each one
    // must come back exactly, so a default mode or the umask would make the check fail.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0604), fs::perms(0444)}) {
        const std::string path = dir.Write("m.csv", "old");
        fs::permissions(path, mode, fs::perm_options::replace);
        std::string error;
        ASSERT_TRUE(WriteFileReplacing(path, "new", error)) << error;
        EXPECT_EQ(dir.Read("m.csv"), "new");
        EXPECT_EQ(fs::status(path).permissions(), mode) << std::oct << static_cast<int>(mode);
        // Gives the owner every right again before the file is removed, so the next round starts
        // from a freshly written file.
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
    // The link targets are relative and resolve from the link's own folder, so chain.csv leads to
    // data/real.csv through link.csv.
    fs::create_symlink("data/real.csv", dir.File("link.csv"));
    fs::create_symlink("link.csv", dir.File("chain.csv"));
    fs::create_symlink("made.csv", dir.File("dangling.csv"));

    // Each case gives the name written to, the target read_symlink must still return afterwards,
    // and the file where the bytes must land; the dangling link creates its missing target
    // made.csv.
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
    // The real file behind the links keeps its 0640 mode through all three writes.
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
    // The five entries are data, made.csv, link.csv, chain.csv and dangling.csv.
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
        // Exit code 98 marks a failed setuid, distinct from the 0 and 1 the bodies return; setuid
        // is skipped when the child already runs as that user.
        if (uid != geteuid() && setuid(uid) != 0) _exit(98);
        _exit(body());
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1, which never equals
    // an expected code.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder nobody may add a file to, with a file its owner may write and one nobody may write.
struct ReadOnlyFolder {
    // The files are written before the folder drops to 0555, because after that no entry can be
    // created in it. Under root, the folder and both files go to the test user, so the child does
    // not keep root's right to write anywhere.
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
    // When the test runs as root, the user is 65534; otherwise it is the current user. The field
    // is declared after dir, so it is set before the constructor body's chown loop reads it.
    uid_t user = geteuid() == 0 ? 65534 : geteuid();
    std::string writable, locked;
};

TEST(FileIO, AFileInAReadOnlyFolderIsWrittenInPlace)
{
    ReadOnlyFolder ro;
    // No temporary file can be made in the folder, yet the owner's writable file is replaced
    // anyway, in place.
    EXPECT_EQ(InChild(ro.user, [&] { std::string e; return WriteFileReplacing(ro.writable, "new", e) ? 0 : 1; }), 0);
    EXPECT_EQ(ro.dir.Read("ro/w.csv"), "new");
    // Written in place only when committed: an abandoned write leaves the file as it was.
    EXPECT_EQ(InChild(ro.user, [&] {
                  FileReplacement file;
                  std::string e;
                  // Open and Write both succeed; only the missing commit keeps "half" out of the
                  // file.
                  if (!file.Open(ro.writable, e) || !file.Write("half")) return 1;
                  file.Abandon();
                  return 0;
              }),
              0);
    EXPECT_EQ(ro.dir.Read("ro/w.csv"), "new");
    // Neither a replacement nor a write in place is possible: the file stays as it was.
    EXPECT_EQ(InChild(ro.user, [&] { std::string e; return WriteFileReplacing(ro.locked, "new", e) || e.empty() ? 1 : 0; }), 0);
    EXPECT_EQ(ro.dir.Read("ro/r.csv"), "old");
    // Only w.csv and r.csv remain, so no failed attempt left a file in the folder.
    EXPECT_EQ(EntriesIn(ro.dir.File("ro")), 2u);
}

std::string SomeBytes(size_t n)
{
    // The seed is fixed, so the same n always yields the same bytes.
    std::mt19937 random(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Writes `bytes` in pieces into `path` as the worksheet writer does; 0 when it failed with a reason.
int FailsInPieces(const std::string& path, const std::string& bytes)
{
    FileReplacement file;
    std::string e;
    if (!file.Open(path, e)) return e.empty() ? 1 : 0;
    // The file is written in 4096-byte pieces and each Write result is ignored, so the failure
    // must be reported by Commit.
    for (size_t at = 0; at < bytes.size(); at += 4096) file.Write(std::string_view(bytes).substr(at, 4096));
    // The function returns 0 only when the commit fails and gives a reason; an open that fails
    // with a reason also counts as 0.
    return file.Commit(e) || e.empty() ? 1 : 0;
}

TEST(FileIO, AFailedWriteInPlaceLeavesTheOldFileByteIdentical)
{
    ReadOnlyFolder ro;
    const std::string old = SomeBytes(4096);
    ro.dir.Write("ro/w.csv", old);
    // One MiB, far beyond the 8192-byte limit the child sets.
    const std::string big = SomeBytes(1 << 20);
    for (const auto& write : std::vector<std::function<int()>>{
             [&] { std::string e; return WriteFileReplacing(ro.writable, big, e) || e.empty() ? 1 : 0; },
             [&] { return FailsInPieces(ro.writable, big); },
         }) {
        // A file size limit stands in for a full disk: the system refuses the bytes beyond 8 KiB.
        EXPECT_EQ(InChild(ro.user, [&] {
                      rlimit limit{8192, 8192};
                      // With SIGXFSZ ignored, a write past the limit returns an error instead of
                      // killing the child, so the code's own failure path runs.
                      std::signal(SIGXFSZ, SIG_IGN);
                      // The child returns 2 when the limit cannot be set, which fails the check
                      // against 0.
                      return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? write() : 2;
                  }),
                  0);
        // The comparison uses == so that a failure prints the message rather than both 4096-byte
        // strings.
        EXPECT_TRUE(ro.dir.Read("ro/w.csv") == old) << "the old content, byte for byte";
    }
    EXPECT_EQ(EntriesIn(ro.dir.File("ro")), 2u);
}

// A small file system of its own (tmpfs), where this test may mount one.
struct SmallDisk {
    // Mounting needs privileges; mounted records whether it worked, and only a mounted disk is
    // detached again.
    explicit SmallDisk(const std::string& at) : path(at)
    {
        fs::create_directories(path);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH unmounts lazily, so the unmount also succeeds while something still uses the
        // mount.
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
    std::string path;
    bool mounted = false;
};

TEST(FileIO, AFullDiskLeavesAFileWrittenInPlaceAsItWas)
{
    ReadOnlyFolder ro;
    SmallDisk disk(ro.dir.File("disk"));
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (it needs root)";
    const std::string folder = disk.path + "/ro", path = folder + "/sheet.xls";
    fs::create_directories(folder);
    const std::string old = SomeBytes(4096);
    { std::ofstream(path, std::ios::binary) << old; }
    { std::ofstream(disk.path + "/filler", std::ios::binary) << SomeBytes(40 * 1024); }
    if (geteuid() == 0) {
        for (const std::string& p : {folder, path}) {
            ASSERT_EQ(chown(p.c_str(), ro.user, ro.user), 0);
        }
    }
    fs::permissions(folder, fs::perms(0555), fs::perm_options::replace);

    const std::string big = SomeBytes(61440);
    EXPECT_EQ(InChild(ro.user, [&] {
                  std::string e;
                  // The failure must carry kFileDiskFull with the path as given.
                  return !WriteFileReplacing(path, big, e) && e == ResFormat(txt::kFileDiskFull, {path}) ? 0 : 1;
              }),
              0);
    std::string back, error;
    ASSERT_TRUE(ReadFileBytes(path, back, error));
    EXPECT_TRUE(back == old) << "the old content, byte for byte: " << back.size() << " bytes";
    // The streaming writer must also fail and leave the old bytes.
    EXPECT_EQ(InChild(ro.user, [&] { return FailsInPieces(path, big); }), 0);
    ASSERT_TRUE(ReadFileBytes(path, back, error));
    EXPECT_TRUE(back == old);
    // What fits is written.
    EXPECT_EQ(InChild(ro.user, [&] { std::string e; return WriteFileReplacing(path, "klein", e) ? 0 : 1; }), 0);
    ASSERT_TRUE(ReadFileBytes(path, back, error));
    EXPECT_EQ(back, "klein");
    // The folder becomes writable again so that TempDir can remove it.
    fs::permissions(folder, fs::perms(0755), fs::perm_options::replace);
}

TEST(FileIO, ADeviceOrAPipeIsWrittenIntoAndNeverReplaced)
{
    test::TempDir dir;
    const std::string full = dir.File("full"), null = dir.File("null"), fifo = dir.File("fifo");
    // Device nodes of its own: the real ones in /dev are never a test's target.
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 || mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here (it needs root)";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    fs::create_symlink("full", dir.File("link"));

    std::string error;
    // A write to the device fails as a full disk and must not replace the node with a regular
    // file.
    EXPECT_FALSE(WriteFileReplacing(full, std::string(100000, 'x'), error));
    EXPECT_EQ(error, ResFormat(txt::kFileDiskFull, {full}));
    // Writing through a link to the device fails in the same way, and the reason names the link
    // path as given.
    EXPECT_FALSE(WriteFileReplacing(dir.File("link"), "x", error));
    EXPECT_EQ(error, ResFormat(txt::kFileDiskFull, {dir.File("link")}));
    EXPECT_EQ(FailsInPieces(full, std::string(100000, 'x')), 0);
    EXPECT_TRUE(WriteFileReplacing(null, "bytes", error)) << error;

    // A pipe nobody reads is refused at once instead of waited on; one with a reader gets the bytes.
    EXPECT_FALSE(WriteFileReplacing(fifo, "bytes", error));
    EXPECT_EQ(error, ResFormat(txt::kFileNoReader, {fifo}));
    // The reader is opened without blocking, so this open returns although no writer is there yet.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(WriteFileReplacing(fifo, "durch die Leitung", error)) << error;
    char got[64] = {};
    // 17 is the length of "durch die Leitung": the pipe got the whole content in one piece.
    EXPECT_EQ(read(reader, got, sizeof got), 17);
    EXPECT_EQ(std::string(got), "durch die Leitung");
    close(reader);

    // symlink_status inspects each node itself, so a device or pipe replaced by a regular file, or
    // a link replaced by its target, would fail these checks.
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full)));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null)));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
    // The four entries are full, null, fifo and link; the socket is made only afterwards.
    EXPECT_EQ(EntriesIn(dir.Path()), 4u) << "no temporary file";

    // A socket is neither: refused.
    const std::string socketPath = dir.File("sock");
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts the path at the size of sun_path and always ends it with NUL.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // The socket case is skipped when no socket can be made or bound here.
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        EXPECT_FALSE(WriteFileReplacing(socketPath, "x", error));
        EXPECT_EQ(error, ResFormat(txt::kFileNoDevice, {socketPath}));
        EXPECT_TRUE(fs::is_socket(fs::symlink_status(socketPath)));
    }
    if (s >= 0) close(s);
}

// The hidden folders beside a set's folder (a writer's new or old set).
size_t HiddenBeside(const std::string& parent)
{
    size_t n = 0;
    // Counts every entry whose name starts with a dot, which is how the staging folders of a set
    // are recognised.
    for (const auto& e : fs::directory_iterator(parent)) n += e.path().filename().string().front() == '.';
    return n;
}

std::map<std::string, std::string> FilesIn(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string bytes, error;
        // A failed read leaves bytes empty, so a subfolder would map to an empty string.
        ReadFileBytes(e.path().string(), bytes, error);
        files[e.path().filename().string()] = bytes;
    }
    return files;
}

TEST(FileIO, AFolderSetIsReplacedWholeOrNotAtAll)
{
    test::TempDir dir;
    const std::string folder = dir.File("sicherung");
    // The predicate tells FolderReplacement which existing files the target folder may hold before
    // it is replaced.
    const auto isSet = [](const std::string& name) { return name.ends_with(".set"); };
    const auto writeSet = [&](FolderReplacement& set, const std::vector<std::string>& names, const std::string& tag) {
        for (const std::string& name : names) {
            std::string error;
            ASSERT_TRUE(WriteFileReplacing(JoinPath(set.Staging(), name), tag + " " + name, error)) << error;
        }
    };
    std::string error;
    {
        FolderReplacement set;
        // The path has a trailing slash here and none in the later calls; both name the same
        // target.
        ASSERT_TRUE(set.Open(folder + "/", isSet, error)) << error;
        writeSet(set, {"a.set", "b.set", "c.set"}, "alt");
        // The staged files live elsewhere, so the target does not exist until the commit.
        EXPECT_FALSE(fs::exists(folder)) << "nothing in place before the commit";
        ASSERT_TRUE(set.Commit(error)) << error;
    }
    const auto old = FilesIn(folder);
    ASSERT_EQ(old.size(), 3u);
    EXPECT_EQ(old.at("b.set"), "alt b.set");
    EXPECT_EQ(HiddenBeside(dir.Path()), 0u);

    {
        // A FolderReplacement destroyed without Commit discards its staging and leaves the old set
        // and no hidden folder.
        FolderReplacement set;  // given up half-way
        ASSERT_TRUE(set.Open(folder, isSet, error)) << error;
        writeSet(set, {"a.set", "d.set"}, "neu");
    }
    EXPECT_EQ(FilesIn(folder), old);
    EXPECT_EQ(HiddenBeside(dir.Path()), 0u);

    // SIGKILL ends the child without running destructors, so its staging folder stays behind
    // beside the target.
    const pid_t pid = fork();  // killed half-way
    if (pid == 0) {
        FolderReplacement set;
        std::string e;
        if (set.Open(folder, isSet, e)) WriteFileReplacing(JoinPath(set.Staging(), "a.set"), "neu", e);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(FilesIn(folder), old);
    EXPECT_EQ(HiddenBeside(dir.Path()), 1u) << "what the killed writer left";

    {
        FolderReplacement set;
        ASSERT_TRUE(set.Open(folder, isSet, error)) << error;
        // The next Open removes the leftover and makes its own staging folder, so the count stays
        // at one.
        EXPECT_EQ(HiddenBeside(dir.Path()), 1u) << "the leftover cleared, the new set's folder made";
        writeSet(set, {"a.set", "d.set"}, "neu");
        ASSERT_TRUE(set.Commit(error)) << error;
    }
    // The commit swaps the whole set: b.set and c.set are gone, not merged with the new files.
    EXPECT_EQ(FilesIn(folder), (std::map<std::string, std::string>{{"a.set", "neu a.set"}, {"d.set", "neu d.set"}}));
    EXPECT_EQ(HiddenBeside(dir.Path()), 0u);

    // A folder that holds anything but a set is refused and left alone.
    dir.Write("sicherung/notizen.txt", "meine");
    FolderReplacement set;
    // notizen.txt fails the predicate, so Open refuses with kFolderHoldsOtherFiles; the three
    // files are a.set, d.set and notizen.txt.
    EXPECT_FALSE(set.Open(folder, isSet, error));
    EXPECT_EQ(error, ResFormat(txt::kFolderHoldsOtherFiles, {folder}));
    EXPECT_EQ(dir.Read("sicherung/notizen.txt"), "meine");
    EXPECT_EQ(FilesIn(folder).size(), 3u);
    EXPECT_EQ(HiddenBeside(dir.Path()), 0u);
}

TEST(FileIO, AWriteThatFailsHalfWayRemovesItsTemporaryFile)
{
    test::TempDir dir;
    const std::string path = dir.Write("big.csv", "old");
    const std::string big(1 << 20, 'x');
    // Each writer returns true on an outcome the test rejects; the second one also requires Write
    // itself to report the failure of the 1 MiB write.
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
                      // Under this limit the system refuses every byte beyond the first 4096, so
                      // both writers fail part-way.
                      rlimit limit{4096, 4096};
                      std::signal(SIGXFSZ, SIG_IGN);
                      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
                      return write() ? 1 : 0;
                  }),
                  0);
        EXPECT_EQ(dir.Read("big.csv"), "old");
        // Only big.csv remains, so the temporary file of the failed write was removed.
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
        // The child opens its replacement and writes the first half, then signals the parent and
        // waits before it finishes.
        const bool started = file.Open(path, e) && file.Write("child's ");
        // Exit code 3 marks a broken handshake, distinct from the 1 of a failed write.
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
    // The parent's commit is visible while the child's replacement is still open.
    EXPECT_EQ(dir.Read("shared.csv"), "parent's content");
    // This releases the child. Its later commit then replaces the parent's content, so the last
    // commit wins and the two temporary files never collide.
    EXPECT_EQ(write(toChild[1], "c", 1), 1);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's commit succeeded";
    EXPECT_EQ(dir.Read("shared.csv"), "child's content") << "and its content is in place";
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// The id of a process that has ended and been reaped: the id a killed writer's names carry.
pid_t EndedProcess()
{
    // The child exits at once and is reaped, so its id belongs to no running process unless the id
    // is reused.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// A process that runs until the returned descriptor is closed.
pid_t RunningProcess(int& release)
{
    int p[2];
    if (pipe(p) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // The child closes its own copy of the write end; otherwise its read would never see
        // end-of-file once the parent closes the descriptor.
        close(p[1]);
        char c = 0;
        // The read blocks until the parent closes the write end and then returns 0 at end-of-file.
        static_cast<void>(read(p[0], &c, 1));
        _exit(0);
    }
    close(p[0]);
    release = p[1];
    return pid;
}

void MakeOld(const std::string& path)
{
    // Two hours back is old enough for the cleanup, as the fresh case kept in each test shows.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
}

std::string Id(pid_t pid) { return std::to_string(pid); }

// What a killed writer left beside its target (its temporary file) goes with the next write into
// that folder: only names of ours, of a process that no longer runs, untouched for long enough.
TEST(FileIO, AKilledWritersTemporaryFileGoesWithTheNextWriteIntoItsFolder)
{
    test::TempDir dir;
    const pid_t gone = EndedProcess();
    int release = -1;
    const pid_t running = RunningProcess(release);
    ASSERT_GT(running, 0);
    // A name is cleared only if it has the form target.kelvra-pid-n-eight hex digits.tmp, the pid
    // belongs to no running process and the file is old. Each case that is kept breaks exactly one
    // of these rules: an x before the pid, a .bak suffix, four hex digits, a running or own pid,
    // or a fresh time.
    const struct {
        std::string name;
        bool old;
        bool cleared;
    } cases[] = {
        {"daten.xls.kelvra-" + Id(gone) + "-1-0badcafe.tmp", true, true},
        {"andere.csv.kelvra-" + Id(gone) + "-17-12345678.tmp", true, true},
        {"daten.xls.kelvra-" + Id(gone) + "-2-0badcafe.tmp", false, false},     // too fresh to be sure
        {"daten.xls.kelvra-" + Id(running) + "-1-0badcafe.tmp", true, false},   // its writer still runs
        {"daten.xls.kelvra-" + Id(getpid()) + "-99-0badcafe.tmp", true, false}, // this process's own
        {"daten.xls.kelvra-x" + Id(gone) + "-1-0badcafe.tmp", true, false},
        {"daten.xls.kelvra-" + Id(gone) + "-1-0badcafe.tmp.bak", true, false},
        {"daten.xls.kelvra-" + Id(gone) + "-1-cafe.tmp", true, false},
        {"notiz.tmp", true, false},
    };
    for (const auto& c : cases) {
        dir.Write(c.name, "half");
        if (c.old) MakeOld(dir.File(c.name));
    }
    // A folder of that name is not a temporary file of ours.
    const std::string folder = "ordner.kelvra-" + Id(gone) + "-3-0badcafe.tmp";
    fs::create_directory(dir.File(folder));
    MakeOld(dir.File(folder));

    std::string error;
    // Writing any file into the folder runs the cleanup of leftover temporary files.
    ASSERT_TRUE(WriteFileReplacing(dir.File("neu.csv"), "neu", error)) << error;
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.File(c.name)), !c.cleared) << c.name;
    // An old folder with a matching name is kept, because only regular files count as temporary
    // files.
    EXPECT_TRUE(fs::is_directory(dir.File(folder)));
    EXPECT_EQ(dir.Read("neu.csv"), "neu");
    close(release);
    waitpid(running, nullptr, 0);
}

// The scratch folders of processes that no longer run go when the next one is made.
TEST(FileIO, AKilledWritersScratchFolderGoesWithTheNextOne)
{
    test::TempDir temp;
    const char* before = std::getenv("TMPDIR");
    const std::string old = before ? before : "";
    // TMPDIR points at the test's folder so that ScratchFolder makes its folder there, and the
    // previous value is restored at the end.
    setenv("TMPDIR", temp.Path().c_str(), 1);
    const pid_t gone = EndedProcess();
    int release = -1;
    const pid_t running = RunningProcess(release);
    ASSERT_GT(running, 0);
    const struct {
        std::string name;
        bool old;
        bool cleared;
    } cases[] = {
        {"kelvra-" + Id(gone) + "-1-0badcafe.tmp", true, true},
        {"kelvra-" + Id(gone) + "-2-0badcafe.tmp", false, false},
        {"kelvra-" + Id(running) + "-1-0badcafe.tmp", true, false},
        {"kelvra-cli-" + Id(gone) + ".tmp", true, false},
    };
    for (const auto& c : cases) {
        fs::create_directory(temp.File(c.name));
        temp.Write(c.name + "/sheet.xlsx", std::string(1000, 'x'));
        // Both the file and the folder are aged, because the busy case shows that a recently
        // changed content keeps a folder alive.
        if (c.old) {
            MakeOld(temp.File(c.name + "/sheet.xlsx"));
            MakeOld(temp.File(c.name));
        }
    }
    // A folder whose content changed lately is still in use, however old the folder itself.
    const std::string busy = "kelvra-" + Id(gone) + "-3-0badcafe.tmp";
    fs::create_directory(temp.File(busy));
    temp.Write(busy + "/sheet.xlsx", "x");
    // Only the folder is aged; its sheet keeps a fresh time.
    MakeOld(temp.File(busy));
    {
        ScratchFolder scratch;
        std::string error;
        // Creating a scratch folder runs the cleanup of the old ones.
        ASSERT_TRUE(scratch.Create(error)) << error;
        for (const auto& c : cases) EXPECT_EQ(fs::exists(temp.File(c.name)), !c.cleared) << c.name;
        EXPECT_TRUE(fs::exists(temp.File(busy + "/sheet.xlsx")));
    }
    if (before)
        setenv("TMPDIR", old.c_str(), 1);
    else
        unsetenv("TMPDIR");
    close(release);
    waitpid(running, nullptr, 0);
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
    // An empty folder gives the name alone, with no separator before it.
    EXPECT_EQ(JoinPath("", "x"), "x");
}

}  // namespace
}  // namespace kelvra
