// An import archived while another program holds the archive's write lock: the program shows its
// wait window with the reason and stays responsive; the other program done, the records are added
// and the window goes; Abbrechen gives the wait up, in German, with nothing added.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/frmMain.h"
#include "platform/QtDatabase.h"
#include "services/Services.h"
#include "support/ArchiveCases.h"
#include "support/TestEnvironment.h"
#include "ui/Dialogs.h"

using namespace kelvra;

class frmMainArchiveWaitTest : public QObject {
    Q_OBJECT

private slots:
    void anotherWriterIsWaitedFor_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the other program ends") << false;
        QTest::newRow("Abbrechen") << true;
    }
    void anotherWriterIsWaitedFor()
    {
        QFETCH(bool, cancel);
        test::TestEnvironment t;
        frmMain main(t.env);
        Services& s = main.GetServices();
        std::string error;
        archive::Archive* a = s.OpenArchive(error);
        QVERIFY2(a, error.c_str());
        db::ConnectionSettings other;
        other.path = t.ArchivePath().toStdString();
        auto holder = OpenQtDatabase(other, error);
        QVERIFY2(holder && holder->Begin(error), error.c_str());

        // What the user sees while the import waits, and what the user does then.
        QString shown;
        bool onlyWindowForInput = false;
        QTimer user;
        user.setInterval(10);
        connect(&user, &QTimer::timeout, this, [&] {
            auto* wait = main.findChild<frmWait*>("frmWait");
            if (!wait || !wait->isVisible()) return;
            user.stop();
            shown = wait->findChild<QLabel*>("lblText")->text();
            onlyWindowForInput = wait->windowModality() == Qt::ApplicationModal;
            if (cancel) QTest::mouseClick(wait->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
            else holder->Rollback();
        });
        user.start();
        const ArchiveNotice notice = s.ArchiveImport(test::MeterMemory(test::SiteLines()));
        user.stop();
        holder->Rollback();

        QCOMPARE(shown, QString("Das Archiv wird gerade von einem anderen Vorgang beschrieben …"));
        QVERIFY(onlyWindowForInput);
        auto* wait = main.findChild<frmWait*>("frmWait");
        QVERIFY(!wait || !wait->isVisible());
        if (!cancel) {
            QVERIFY2(!notice.warning, notice.text.c_str());
            QCOMPARE(QString::fromStdString(notice.text), QString("4 neue Datensätze archiviert, 0 bereits im Archiv."));
            QCOMPARE(test::Count(*a, &archive::Counts::records), int64_t{4});
            return;
        }
        QVERIFY(notice.warning);
        QVERIFY2(notice.text.find("gesperrt") != std::string::npos && notice.text.find(other.path) != std::string::npos,
                 notice.text.c_str());
        QCOMPARE(test::Count(*a, &archive::Counts::records), int64_t{0});
        QCOMPARE(test::Count(*a, &archive::Counts::imports), int64_t{0});
    }
};

QTEST_MAIN(frmMainArchiveWaitTest)
#include "frmMainArchiveWaitTest.moc"
