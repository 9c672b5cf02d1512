// The help folders the program ships: the full program's and the single-model installation's.
// Every topic a window can ask for with F1 has a page of its own in both, and every local link and
// picture of their pages leads somewhere.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>

#include "archive/ui/ArchiveWindows.h"
#include "ui/HelpWindow.h"
#include "ui/LoadCaptions.h"

using namespace kelvra;

namespace {

const QString kSources = QDir::cleanPath(KELVRA_TESTS_DIR "/../src");
const QString kHelpRoot = QDir::cleanPath(KELVRA_TESTS_DIR "/../resources/Help");

QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The topics the windows give themselves: the numbers handed to SetHelpContext, the constants of
// the `help` namespaces and the windows' `kHelpTopic`, read from the sources, so that the topic of
// a window added later is checked without a list here to keep up.
QList<int> TopicsInSources()
{
    static const QRegularExpression call(R"(SetHelpContext\(([^;]*)\);)");
    static const QRegularExpression number(R"(\b(\d{5})\b)");
    static const QRegularExpression helpNamespace(R"(namespace help \{([^}]*)\})");
    static const QRegularExpression constant(R"(constexpr int k\w+ = (\d+);)");
    static const QRegularExpression windowTopic(R"(constexpr int kHelpTopic = (\d+);)");
    QSet<int> topics;
    QDirIterator it(kSources, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = ReadText(it.next());
        for (auto c = call.globalMatch(text); c.hasNext();)
            for (auto n = number.globalMatch(c.next().captured(1)); n.hasNext();) topics << n.next().captured(1).toInt();
        for (auto h = helpNamespace.globalMatch(text); h.hasNext();)
            for (auto k = constant.globalMatch(h.next().captured(1)); k.hasNext();) topics << k.next().captured(1).toInt();
        for (auto k = windowTopic.globalMatch(text); k.hasNext();) topics << k.next().captured(1).toInt();
    }
    QList<int> sorted(topics.begin(), topics.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The places a link may point to inside a page: its `<a name="...">` and `id="..."` marks.
QSet<QString> AnchorsOf(const QString& page)
{
    static const QRegularExpression mark("\\b(?:name|id)\\s*=\\s*\"([^\"]+)\"", QRegularExpression::CaseInsensitiveOption);
    QSet<QString> anchors;
    const QString text = ReadText(page);
    for (auto m = mark.globalMatch(text); m.hasNext();) anchors << m.next().captured(1);
    return anchors;
}

// The help folder of a help file the main window chooses from the string table.
QString HelpFolderOf(int helpFileId) { return HelpSetFolder(kHelpRoot, ResQString(helpFileId)); }

}  // namespace

class HelpPagesTest : public QObject {
    Q_OBJECT

    static void helpFolders()
    {
        QTest::addColumn<QString>("folder");
        // 1215: the full program's help, 1244: the single-model installation's (Nebo 650 only).
        for (int id : {1215, 1244}) {
            const QString folder = HelpFolderOf(id);
            QTest::newRow(qPrintable(QFileInfo(folder).fileName())) << folder;
        }
    }

private slots:
    void everyTopicHasItsPage_data() { helpFolders(); }
    void everyTopicHasItsPage()
    {
        QFETCH(QString, folder);
        const QList<int> topics = TopicsInSources();
        // The reading of the sources must find the topics known to exist, or it proves nothing.
        for (int known : {help::kLogin, help::kMainWindow, help::kMeterSearch, help::kArchiveWindow, help::kTrendWindow,
                          help::kCalHistoryWindow, help::kAuditTrailWindow, 10000, 20000, 20030, 30010, 30020})
            QVERIFY2(topics.contains(known), qPrintable(QString("topic %1 not found in the sources").arg(known)));

        HelpWindow help(nullptr);
        QVERIFY2(help.ShowTopic(folder, 0), qPrintable(folder));
        QCOMPARE(QFileInfo(help.CurrentPage()).fileName(), QString("index.html"));
        QStringList missing;
        for (int topic : topics) {
            QVERIFY(help.ShowTopic(folder, topic));
            // A topic without a page falls back to the contents: F1 then says nothing about the window.
            if (QFileInfo(help.CurrentPage()).fileName() == "index.html") missing << QString::number(topic);
        }
        QVERIFY2(missing.isEmpty(), qPrintable("topics without a page: " + missing.join(", ")));
    }

    void everyLocalLinkAndPictureResolves_data() { helpFolders(); }
    void everyLocalLinkAndPictureResolves()
    {
        QFETCH(QString, folder);
        static const QRegularExpression reference("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\"", QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression scheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:)");
        const QDir dir(folder);
        const QStringList pages = dir.entryList({"*.html"}, QDir::Files);
        QVERIFY2(pages.contains("index.html"), qPrintable(folder));
        QStringList broken;
        int links = 0;
        for (const QString& page : pages) {
            const QString text = ReadText(dir.filePath(page));
            for (auto m = reference.globalMatch(text); m.hasNext();) {
                const QString target = m.next().captured(1);
                if (scheme.match(target).hasMatch()) continue;  // web and mail addresses leave the folder
                ++links;
                const qsizetype hash = target.indexOf('#');
                const QString file = hash < 0 ? target : target.left(hash);
                const QString anchor = hash < 0 ? QString() : target.mid(hash + 1);
                const QString path = file.isEmpty() ? dir.filePath(page) : QDir::cleanPath(dir.filePath(file));
                const bool inFolder = path.startsWith(dir.path() + '/');
                if (!inFolder || !QFileInfo(path).isFile() || (!anchor.isEmpty() && !AnchorsOf(path).contains(anchor)))
                    broken << page + ": " + target;
            }
        }
        QVERIFY(links > pages.size());  // every page has at least its navigation bar
        QVERIFY2(broken.isEmpty(), qPrintable("links and pictures that lead nowhere:\n" + broken.join('\n')));
    }

    // The single-model installation calls itself "das Programm": its help never names the full program.
    void singleModelHelpNamesNoOtherProgram()
    {
        const QDir dir(HelpFolderOf(1244));
        QStringList naming;
        for (const QString& page : dir.entryList({"*.html"}, QDir::Files))
            if (ReadText(dir.filePath(page)).contains("Kelvra", Qt::CaseInsensitive)) naming << page;
        QVERIFY(!dir.entryList({"*.html"}, QDir::Files).isEmpty());
        QVERIFY2(naming.isEmpty(), qPrintable("pages naming the full program: " + naming.join(", ")));
    }
};

QTEST_MAIN(HelpPagesTest)
#include "HelpPagesTest.moc"
