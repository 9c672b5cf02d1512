// The Debian package as a lab gets it: built by cpack from this build folder, unpacked into a
// temporary root with dpkg-deb, and run from there with nothing but the system's libraries.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Builds the Debian package once in initTestCase and unpacks it under m_tmp; every later slot
// reads m_deb and m_root, so they all rely on initTestCase having passed. A QSKIP there skips the
// whole class.
class PackageTest : public QObject {
    Q_OBJECT

    struct Result {
        // -1 marks a run that timed out or did not exit normally (see Run), so it never equals a
        // real exit code of 0.
        int code = -1;
        QString out, err;
    };

    // Holds the cpack output folder, the unpacked root and the extracted control files; all of it
    // is removed when the test object goes.
    QTemporaryDir m_tmp;
    QString m_deb;
    QDir m_root;  // the unpacked package

    // Waits at most 240 seconds. A timeout returns -1 with the message put in err, and a crash
    // also gives -1, so a caller that checks for 0 fails in both cases. Output is read only after
    // the process has ended.
    static Result Run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(240000)) return {-1, {}, program + " did not finish"};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Paths must be relative, such as "usr/bin/kelvra". QDir::filePath returns an absolute path
    // unchanged, so "/usr/bin/kelvra" would point into the real system instead of the unpacked
    // tree.
    QString Installed(const QString& path) const { return m_root.filePath(path); }

    // The value after "Label:" in the padded lines of `kelvra-cli settings`.
    static QString SettingsValue(const QString& out, const QString& label)
    {
        // The label is escaped, so the dot in "Settings.ini" matches only a dot, and
        // MultilineOption anchors ^ and $ at each line. For "Logo:    /r/Logo_0.gif", captured(1)
        // is "/r/Logo_0.gif". If no line matches, the result is an empty string.
        const QRegularExpression line("^" + QRegularExpression::escape(label) + ":\\s*(.*)$",
                                      QRegularExpression::MultilineOption);
        return line.match(out).captured(1);
    }

    static QString ReadText(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file gives an empty string, so later content checks fail instead
        // of crashing.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test of the class.
        if (QStandardPaths::findExecutable("dpkg-deb").isEmpty())
            QSKIP("dpkg-deb is missing: the Debian package cannot be built and unpacked here");
        QVERIFY(m_tmp.isValid());
        const QString out = m_tmp.filePath("out");
        // KELVRA_CPACK and KELVRA_BUILD_DIR are string macros from the build. Adjacent literals
        // join the folder and the config file name, and -B sends the package into "out".
        const Result pack = Run(KELVRA_CPACK, {"-G", "DEB", "--config", KELVRA_BUILD_DIR "/CPackConfig.cmake", "-B", out});
        QVERIFY2(pack.code == 0, qPrintable(pack.out + pack.err));
        const QStringList debs = QDir(out).entryList({"kelvra_*.deb"}, QDir::Files);
        // Exactly one package must match, otherwise m_deb could name a stale or foreign file.
        QCOMPARE(debs.size(), 1);
        m_deb = QDir(out).filePath(debs.first());
        m_root.setPath(m_tmp.filePath("root"));
        // dpkg-deb -x only extracts the file tree and runs no maintainer scripts, so the package
        // is checked as shipped.
        const Result unpack = Run("dpkg-deb", {"-x", m_deb, m_root.path()});
        QVERIFY2(unpack.code == 0, qPrintable(unpack.err));
    }

    void dependsOnRuntimePackagesOnly()
    {
        // -f prints only the value of the named control field.
        const Result depends = Run("dpkg-deb", {"-f", m_deb, "Depends"});
        QCOMPARE(depends.code, 0);
        QSet<QString> names;
        // Splitting on both ',' and '|' also checks each alternative of a choice. For example,
        // "libc6 (>= 2.34), libfoo | libbar" yields three entries.
        for (const QString& entry : depends.out.split(QRegularExpression("[,|]"), Qt::SkipEmptyParts)) {
            // Keeps the first word and drops any ":arch" qualifier, so " libc6 (>= 2.34)" becomes
            // "libc6".
            const QString name = entry.trimmed().section(' ', 0, 0).section(':', 0, 0);
            if (name.isEmpty()) continue;
            QVERIFY2(!name.endsWith("-dev") && !name.endsWith("-dev-tools"),
                     qPrintable("development package among the dependencies: " + depends.out));
            names.insert(name);
        }
        // Every listed runtime package must appear by name; extra dependencies are allowed.
        for (const char* needed : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6",
                                   "libqt6printsupport6", "libqt6svg6", "qt6-qpa-plugins", "qt6-translations-l10n",
                                   "fonts-dejavu-core", "libc6", "libstdc++6", "libxlsxwriter4"})
            QVERIFY2(names.contains(needed), qPrintable(QString(needed) + " missing in: " + depends.out));

        // The installation's settings are a configuration file dpkg keeps local changes of.
        const QString control = m_tmp.filePath("control");
        // -e extracts the control area, where the conffiles list lives.
        QCOMPARE(Run("dpkg-deb", {"-e", m_deb, control}).code, 0);
        // An exact comparison means Settings.ini must be the only conffile.
        QCOMPARE(ReadText(control + "/conffiles"), QString("/etc/kelvra/Settings.ini\n"));
    }

    void layoutFollowsTheLinuxConventions()
    {
        // Exact lists of top-level entries: any other folder in the package fails the check.
        QCOMPARE(m_root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"etc", "usr"}));
        QCOMPARE(QDir(Installed("usr")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"bin", "share"}));
        // The three programs and nothing else: no test or benchmark program comes along.
        QCOMPARE(QDir(Installed("usr/bin")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"kelvra", "kelvra-cli", "kelvra-metersim"}));
        // The file must also have an execute bit, not just be present.
        for (const char* program : {"kelvra", "kelvra-cli", "kelvra-metersim"})
            QVERIFY(QFileInfo(Installed(QString("usr/bin/") + program)).isExecutable());

        // Every picture and help page of the source tree is in the data folder.
        const QDir resources(KELVRA_SOURCE_DIR "/resources");
        // Counts the files compared, so that an empty or wrong source folder cannot make the loop
        // pass without checking anything.
        int files = 0;
        for (const char* folder : {"Grafics", "Help"}) {
            // Walks every file below Grafics and Help, including subfolders.
            QDirIterator it(resources.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                // The path relative to resources, such as "Help/x.html", is the same path below
                // usr/share/kelvra. Only existence and size are compared, not content.
                const QString rel = resources.relativeFilePath(it.next());
                const QFileInfo installed(Installed("usr/share/kelvra/" + rel));
                QVERIFY2(installed.isFile() && installed.size() == it.fileInfo().size(), qPrintable(rel));
                ++files;
            }
        }
        QVERIFY(files > 20);

        // "Settings.ini" sits in /etc/kelvra; the data folder links to it with an absolute link, as
        // Debian asks of a link from /usr into /etc.
        QFile source(KELVRA_SOURCE_DIR "/resources/Settings.ini");
        QFile etc(Installed("etc/kelvra/Settings.ini"));
        QVERIFY(source.open(QIODevice::ReadOnly) && etc.open(QIODevice::ReadOnly));
        // The file installed in /etc must be byte-identical to the one in the source tree.
        QCOMPARE(etc.readAll(), source.readAll());
        const QFileInfo link(Installed("usr/share/kelvra/Settings.ini"));
        // symLinkTarget gives the absolute target. That target is the host's /etc, which the
        // unpacked tree does not provide, so only the link itself is checked.
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QString("/etc/kelvra/Settings.ini"));
    }

    // What Debian asks of a package beside its programs, and Debian's own checker on it.
    void debianDocumentsManualPagesAndLintian()
    {
        const QString copyright = ReadText(Installed("usr/share/doc/kelvra/copyright"));
        QVERIFY(copyright.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(copyright.contains("\nFiles: *\n"));
        // The change log names the package's version, the metainfo's newest release the program's.
        const QString version = Run("dpkg-deb", {"-f", m_deb, "Version"}).out.trimmed();
        // gzip -dc decompresses to standard output without touching the file.
        QProcess gunzip;
        gunzip.start("gzip", {"-dc", Installed("usr/share/doc/kelvra/changelog.Debian.gz")});
        QVERIFY(gunzip.waitForFinished(10000));
        // The first changelog line must start with "kelvra (VERSION) ", where VERSION is the
        // package's full Version field.
        QVERIFY2(QString::fromUtf8(gunzip.readAllStandardOutput()).startsWith("kelvra (" + version + ") "), qPrintable(version));
        const QString metainfo = ReadText(Installed("usr/share/metainfo/com.kelvra.Kelvra.metainfo.xml"));
        // section('-', 0, 0) drops the Debian revision, so "1.2.0-1" becomes "1.2.0", which must
        // appear as a release version.
        QVERIFY2(metainfo.contains("<release version=\"" + version.section('-', 0, 0) + "\""), qPrintable(version));

        // A manual page for every program, made from its help: the page names the program's options.
        for (const char* program : {"kelvra", "kelvra-cli", "kelvra-metersim"}) {
            QProcess page;
            page.start("gzip", {"-dc", Installed(QString("usr/share/man/man1/") + program + ".1.gz")});
            QVERIFY(page.waitForFinished(10000));
            const QString text = QString::fromUtf8(page.readAllStandardOutput());
            // roff header: the upper-case program name followed by section "1".
            QVERIFY2(text.contains(".TH " + QString(program).toUpper() + " \"1\""), program);
            // roff writes hyphens as "\-", so "--help" appears as "\-\-help".
            QVERIFY2(text.contains("\\-\\-help"), program);
        }
        // KELVRA_PACKAGE_VERSION is joined with the literals, so the output must be exactly
        // "kelvra <version>" and one newline.
        QCOMPARE(Run(Installed("usr/bin/kelvra"), {"--version"}).out, QString("kelvra " KELVRA_PACKAGE_VERSION "\n"));
        QCOMPARE(Run(Installed("usr/bin/kelvra-cli"), {"--version"}).out, QString("kelvra-cli " KELVRA_PACKAGE_VERSION "\n"));

        // lintian: no error and no warning. It would rather not run as root; it needs no rights.
        const QString lintian = QStandardPaths::findExecutable("lintian");
        // A QSKIP here skips only the rest of this slot; the checks above have already passed.
        if (lintian.isEmpty()) QSKIP("lintian is not installed: the package was not checked by Debian's checker");
        QStringList command = {lintian, m_deb};
        // When running as root with setpriv available, lintian runs under another user. That user
        // must be able to enter each folder (execute bit) and read the package, so the permissions
        // are widened first.
        if (geteuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty()) {
            QFile::setPermissions(m_tmp.path(), QFile::permissions(m_tmp.path()) | QFile::ExeOther | QFile::ReadOther);
            QFile::setPermissions(QFileInfo(m_deb).path(), QFile::permissions(QFileInfo(m_deb).path()) | QFile::ExeOther | QFile::ReadOther);
            QFile::setPermissions(m_deb, QFile::permissions(m_deb) | QFile::ReadOther);
            // Arguments to setpriv: switch user and group, drop extra groups, then start lintian
            // through env with HOME set to /tmp.
            command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "env", "HOME=/tmp", lintian, m_deb};
            const Result r = Run("setpriv", command);
            // lintian starts error lines with "E: " and warning lines with "W: ". Multiline mode
            // finds them at any line start; other tags are let through.
            QVERIFY2(!r.out.contains(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)), qPrintable(r.out + r.err));
            return;
        }
        // Run directly when not root, or when setpriv is missing.
        const Result r = Run(lintian, {m_deb});
        QVERIFY2(!r.out.contains(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)), qPrintable(r.out + r.err));
    }

    void desktopEntryIconsAndMetainfo()
    {
        const QString id = "com.kelvra.Kelvra";
        const QString desktop = ReadText(Installed("usr/share/applications/" + id + ".desktop"));
        QVERIFY(desktop.contains("\nExec=kelvra\n"));
        QVERIFY(desktop.contains("\nIcon=" + id + "\n"));
        const QString metainfo = ReadText(Installed("usr/share/metainfo/" + id + ".metainfo.xml"));
        QVERIFY(metainfo.contains("<id>" + id + "</id>"));
        QVERIFY(metainfo.contains("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"));

        // Besides the scalable SVG, each folder named like "48x48" must hold a PNG of exactly
        // those pixel dimensions.
        const QDir hicolor(Installed("usr/share/icons/hicolor"));
        QVERIFY(hicolor.exists("scalable/apps/" + id + ".svg"));
        // Each fixed-size icon is a picture of the size of its folder.
        for (const QString& size : hicolor.entryList({"*x*"}, QDir::Dirs)) {
            // A missing or unreadable PNG gives a null image and fails the check with the folder
            // name.
            const QImage icon(hicolor.filePath(size + "/apps/" + id + ".png"));
            QVERIFY2(!icon.isNull(), qPrintable(size));
            QCOMPARE(QString("%1x%2").arg(icon.width()).arg(icon.height()), size);
        }

        // The desktop's own checkers, where they are installed (scripts/deps.sh installs them).
        const QString validateDesktop = QStandardPaths::findExecutable("desktop-file-validate");
        const QString appstream = QStandardPaths::findExecutable("appstreamcli");
        // Both tools are needed; if either is missing, the rest of this slot is skipped.
        if (validateDesktop.isEmpty() || appstream.isEmpty())
            QSKIP("desktop-file-validate or appstreamcli is missing: the desktop files were not validated");
        const Result d = Run(validateDesktop, {Installed("usr/share/applications/" + id + ".desktop")});
        // Requires empty standard output as well as exit code 0, so a run that succeeds but prints
        // messages still fails.
        QVERIFY2(d.code == 0 && d.out.isEmpty(), qPrintable(d.out + d.err));
        // --no-net keeps appstreamcli from checking over the network.
        const Result m = Run(appstream, {"validate", "--no-net", Installed("usr/share/metainfo/" + id + ".metainfo.xml")});
        QVERIFY2(m.code == 0, qPrintable(m.out + m.err));
    }

    void installedProgramsRunAndFindTheirDataFolder()
    {
        const QString cli = Installed("usr/bin/kelvra-cli");
        const Result help = Run(cli, {"--help"});
        QCOMPARE(help.code, 0);
        // The help text is German and must start with the usage line.
        QVERIFY(help.out.startsWith("Aufruf: kelvra-cli"));

        // "strings 1000" prints the text with that number; the expected "&Datei" shows the
        // installed program found its texts.
        const Result text = Run(cli, {"strings", "1000"});
        QCOMPARE(text.code, 0);
        QCOMPARE(text.out, QString("&Datei\n"));

        const Result settings = Run(cli, {"settings"});
        QCOMPARE(settings.code, 0);
        // The link points into the machine's /etc, which an unpacked tree does not change: the data
        // folder is found all the same.
        QVERIFY(SettingsValue(settings.out, "Settings.ini").startsWith(Installed("usr/share/kelvra/Settings.ini")));
        // The picture and help paths must resolve below the unpacked data folder, not the system
        // one.
        QCOMPARE(SettingsValue(settings.out, "Logo"), Installed("usr/share/kelvra/Grafics/Logo_0.gif"));
        QCOMPARE(SettingsValue(settings.out, "Hilfe"), Installed("usr/share/kelvra/Help"));
        QCOMPARE(SettingsValue(settings.out, "AppName"), QString("Kelvra"));

        QCOMPARE(Run(Installed("usr/bin/kelvra-metersim"), {"--help"}).code, 0);
    }

};

QTEST_GUILESS_MAIN(PackageTest)
#include "PackageTest.moc"
