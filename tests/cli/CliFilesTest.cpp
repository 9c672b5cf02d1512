// kelvra-cli writing files: a device or a pipe is written into and never replaced, a file
// that is replaced reaches the disk, its folder too, before the command says it is done, and what
// a killed export left is cleared by a later run.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>

#include "core/StringTable.h"

// Each test runs the built kelvra-cli as a child process on daten.csv in m_dir, which every
// DataFile call rewrites, and judges it by exit code, standard error, the kind of file left on
// disk and, in the strace test, the order of its system calls.
class CliFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Result {
        int code = -1;
        QByteArray out, err;
    };
    Result Run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        // After 60 s without an end, the default Result comes back with code -1 and empty output,
        // so a hung command fails every check on the exit code.
        if (!p.waitForFinished(60000)) return {};
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // KELVRA_BIN_DIR is joined to the literal, so the build has to define it as a string literal;
    // the source file comes before the target.
    Result Export(const QString& target) { return Run(KELVRA_BIN_DIR "/kelvra-cli", {"export", DataFile(), target}); }
    QString DataFile()
    {
        // Each call truncates and rewrites the same daten.csv with two records; a failed open is
        // not reported, and the path is returned anyway.
        const QString path = m_dir.filePath("daten.csv");
        QFile csv(path);
        if (csv.open(QIODevice::WriteOnly | QIODevice::Truncate))
            csv.write("METER;S/N;USER;DATE;TIME\r\nNebo 650 IR;N1;Anna;3/7/2024;9:5:3\r\n\r\n"
                      "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME\r\n"
                      "1;07.03.24;09:01;12;0.52;NTU;OK;-;01.03.24;08:00\r\n"
                      "2;07.03.24;09:02;13;0.61;NTU;OK;-;01.03.24;08:00");
        return path;
    }
    static mode_t Kind(const QString& path)
    {
        struct stat st {};
        // lstat reads the node itself without following a link, and masking with S_IFMT keeps only
        // the type bits, so a regular file gives S_IFREG and a missing path gives 0, which matches
        // no expected kind.
        return lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
    // The expected text is built with the program's own ResFormat from the same id and path, so
    // the checks hold whatever the wording is.
    static QByteArray Message(int id, const QString& path) { return QByteArray::fromStdString(kelvra::ResFormat(id, {path.toStdString()})); }

private slots:
    void exportIntoADeviceOrAPipeWritesIntoIt()
    {
        // Device nodes of the test's own: the real ones in /dev are never a target here.
        const QString full = m_dir.filePath("full"), null = m_dir.filePath("null"), fifo = m_dir.filePath("fifo");
        // The first node is expected to refuse writes with the disk-full message and the second to
        // accept them; making them needs privileges, so the test skips instead of failing.
        if (mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0 ||
            mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("no device node can be made here (it needs root)");
        // A FIFO needs no privilege, so failing to make one is an error.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);

        Result r = Export(full);
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(Message(kelvra::txt::kFileDiskFull, full)), r.err.constData());
        // The node must still be a character device afterwards: the export wrote into it instead
        // of putting a new file in its place.
        QCOMPARE(Kind(full), mode_t(S_IFCHR));

        r = Export(null);
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(Kind(null), mode_t(S_IFCHR));

        r = Export(fifo);  // nobody reads it
        // A FIFO with no reader must be reported with code 6 and not waited on; a command that
        // blocked would reach Run's 60 s limit and give code -1.
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(Message(kelvra::txt::kFileNoReader, fifo)), r.err.constData());
        QCOMPARE(Kind(fifo), mode_t(S_IFIFO));

        // Standard output is a pipe here: the worksheet comes out of it.
        r = Export("/dev/stdout");
        QVERIFY2(r.code == 0, r.err.constData());
        // The lengths are given because the literals hold NUL bytes, where the plain char pointer
        // constructor would stop; only the first 8 and last 4 bytes of the worksheet are compared.
        QVERIFY(r.out.startsWith(QByteArray("\x09\x00\x04\x00\x02\x00\x0A\x00", 8)));
        QVERIFY(r.out.endsWith(QByteArray("\x0A\x00\x00\x00", 4)));
    }

    // Sets a file's or a folder's (and its entries') time of change two hours back.
    static void Age(const QString& path)
    {
        const QFileInfo info(path);
        // Hidden entries are included, so no entry inside the folder keeps a recent time.
        if (info.isDir())
            for (const QString& entry : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                Age(QDir(path).filePath(entry));
        timeval now {};
        gettimeofday(&now, nullptr);
        const timeval then[2] = {{now.tv_sec - 7200, 0}, {now.tv_sec - 7200, 0}};
        // Access and modification time are both set to the current second minus 7200 s, with no
        // microseconds; lutimes changes a link's own times instead of its target's.
        QVERIFY(lutimes(QFile::encodeName(path).constData(), then) == 0);
    }

    // Starts `args` with TMPDIR `temp` and kills it (SIGKILL) once `where` holds an entry
    // matching `pattern`; false when the command ended before.
    static bool KillWhenThere(const QStringList& args, const QString& temp, const QString& where, const QString& pattern)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", temp);
        p.setProcessEnvironment(env);
        p.start(KELVRA_BIN_DIR "/kelvra-cli", args);
        // qWaitFor keeps the event loop running and polls for up to 120 s; an entry that only
        // appears after the process ended does not count, so false means there was nothing to
        // kill.
        const bool seen = QTest::qWaitFor(
            [&] { return p.state() == QProcess::Running && !QDir(where).entryList({pattern}, QDir::AllEntries | QDir::Hidden).isEmpty(); },
            120000);
        // SIGKILL cannot be caught, so the command gets no chance to remove its temporary file or
        // folder.
        if (seen) kill(static_cast<pid_t>(p.processId()), SIGKILL);
        // Waiting reaps the killed process before the caller looks at what it left.
        p.waitForFinished(60000);
        return seen;
    }

    void whatAKilledExportLeftGoesWithALaterRun()
    {
        QTemporaryDir temp, out;
        QString big = m_dir.filePath("gross.csv");
        {
            QFile csv(big);
            QVERIFY(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray text = "METER;S/N;USER;DATE;TIME\r\nNebo 650 IR;N1;Anna;3/7/2024;9:5:3\r\n\r\n"
                              "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME";
            // 65000 records make the export long enough to be caught while writing; record i has
            // ID i % 1000 and value 0.(i % 90 + 10), so record 1 reads 0.11 and record 90 reads
            // 0.10.
            for (int i = 1; i <= 65000; ++i)
                text += "\r\n" + QByteArray::number(i) + ";07.03.24;09:01;" + QByteArray::number(i % 1000) + ";0." +
                        QByteArray::number(i % 90 + 10) + ";NTU;OK;-;01.03.24;08:00";
            csv.write(text);
        }
        // An .xls is written beside its target piece by piece; an .xlsx in a scratch folder first.
        QVERIFY2(KillWhenThere({"export", big, out.filePath("liste.xls")}, temp.path(), out.path(), "liste.xls.kelvra-*.tmp"),
                 "the export ended before it could be killed");
        QVERIFY2(KillWhenThere({"export", big, out.filePath("liste.xlsx")}, temp.path(), temp.path(), "kelvra-*.tmp"),
                 "the export ended before it could be killed");
        // The .xls run leaves a file beside its target and the .xlsx run a folder in TMPDIR;
        // exactly one of each must be there.
        const QStringList leftBeside = QDir(out.path()).entryList({"*.tmp"}, QDir::Files);
        const QStringList leftInTemp = QDir(temp.path()).entryList({"kelvra-*.tmp"}, QDir::Dirs);
        QCOMPARE(leftBeside.size(), 1);
        QCOMPARE(leftInTemp.size(), 1);
        // Just left, they could as well belong to a writer that cannot be asked: they stay.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", temp.path());
        QProcess later;
        later.setProcessEnvironment(env);
        // The same TMPDIR as the killed runs, so this export sees the folder left in it.
        later.start(KELVRA_BIN_DIR "/kelvra-cli", {"export", DataFile(), out.filePath("klein.csv")});
        QVERIFY(later.waitForFinished(60000) && later.exitCode() == 0);
        // Leftovers this fresh must still be there, under the same names.
        QCOMPARE(QDir(out.path()).entryList({"*.tmp"}, QDir::Files), leftBeside);
        QCOMPARE(QDir(temp.path()).entryList({"kelvra-*.tmp"}, QDir::Dirs), leftInTemp);

        // Once they are two hours old, the same leftovers must be removed by the next run.
        for (const QString& name : leftBeside) Age(out.filePath(name));
        for (const QString& name : leftInTemp) Age(temp.filePath(name));
        later.start(KELVRA_BIN_DIR "/kelvra-cli", {"export", DataFile(), out.filePath("klein.csv")});
        QVERIFY(later.waitForFinished(60000) && later.exitCode() == 0);
        // Only this export's own klein.csv may stay beside the targets, and TMPDIR must end with
        // nothing in it.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"klein.csv"});
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    void aReplacedFileAndItsFolderReachTheDiskBeforeItIsDone()
    {
        const QString strace = QStandardPaths::findExecutable("strace");
        if (strace.isEmpty()) QSKIP("strace is not installed");
        const QString out = m_dir.filePath("daten.xls"), log = m_dir.filePath("strace.log");
        const QString data = DataFile();
        // An empty file is put at the target first, so the export has to replace an existing file
        // instead of creating one.
        QFile::remove(out);
        QVERIFY(QFile(out).open(QIODevice::WriteOnly));  // an old file that is replaced
        // A program built with AddressSanitizer cannot look for leaks while it is traced.
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        // -f follows child processes and threads, only open, sync and rename calls are logged, and
        // -E appends detect_leaks=0 to any ASAN_OPTIONS already set, joined by a colon:
        // "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0", and an empty value becomes
        // just "detect_leaks=0".
        const Result r = Run(strace, {"-f", "-o", log, "-e", "trace=openat,open,fsync,fdatasync,rename,renameat,renameat2",
                                      "-E", "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0",
                                      KELVRA_BIN_DIR "/kelvra-cli", "export", data, out});
        // A failure whose error text mentions ptrace is taken as tracing being refused here, not
        // as a failure of the export.
        if (r.code != 0 && r.err.contains("ptrace")) QSKIP("strace may not trace here");
        QVERIFY2(r.code == 0, r.err.constData());
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList calls = QString::fromUtf8(file.readAll()).split('\n');

        // The temporary file is made, flushed and renamed over the target; then the folder is flushed.
        const QString tempName = QRegularExpression::escape(out) + "\\.kelvra-[0-9a-f-]+\\.tmp";
        // Group 2 is the temporary path and group 3 the descriptor returned at the end of the line
        // that creates it.
        const QRegularExpression made("open(at)?\\(.*\"(" + tempName + ")\".*O_CREAT.* = (\\d+)$");
        const QRegularExpression renamed("rename(at2?)?\\(.*\"" + tempName + "\".*\"" + QRegularExpression::escape(out) + "\".* = 0");
        // A directory open of m_dir; group 2 is the descriptor the folder sync has to use.
        const QRegularExpression folder("open(at)?\\(.*\"" + QRegularExpression::escape(m_dir.path()) + "\".*O_DIRECTORY.* = (\\d+)$");
        int madeAt = -1, renamedAt = -1, folderAt = -1;
        QString tempFd, folderFd;
        // Only the first creation is kept, the last matching rename wins, and only the first
        // folder open after a rename counts.
        for (int i = 0; i < calls.size(); ++i) {
            if (const auto m = made.match(calls[i]); m.hasMatch() && madeAt < 0) {
                madeAt = i;
                tempFd = m.captured(3);
            } else if (renamed.match(calls[i]).hasMatch()) {
                renamedAt = i;
            } else if (const auto f = folder.match(calls[i]); f.hasMatch() && renamedAt >= 0 && folderAt < 0) {
                folderAt = i;
                folderFd = f.captured(2);
            }
        }
        QVERIFY2(madeAt >= 0 && renamedAt > madeAt, qPrintable(calls.join('\n')));
        // Looks for an fsync or fdatasync of fd that returned 0 strictly between the two lines;
        // passing calls.size() as to searches to the end of the log.
        auto syncedBetween = [&](const QString& fd, int from, int to) {
            const QRegularExpression sync("f(data)?sync\\(" + fd + "\\) += 0");
            for (int i = from + 1; i < to; ++i)
                if (sync.match(calls[i]).hasMatch()) return true;
            return false;
        };
        QVERIFY2(syncedBetween(tempFd, madeAt, renamedAt), "the new file is flushed before its rename");
        QVERIFY2(folderAt > renamedAt && syncedBetween(folderFd, folderAt, calls.size()),
                 "the folder is flushed after the rename");
    }
};

QTEST_GUILESS_MAIN(CliFilesTest)
#include "CliFilesTest.moc"
