// The LOT editor on its own, typed into as a user types.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "settings/CIni.h"
#include "settings/Settings.h"
#include "ui/Dialogs.h"
#include "core/Reporter.h"
#include "calprot/ui/ProtocolDrive.h"
#include "calprot/ui/frmCalProtEdit.h"

using namespace kelvra;

namespace {

struct Editor {
    Editor() : ini(reporter), settings(ini, QDir::tempPath().toStdString()), dialog(nullptr, settings, reporter) {}
    QList<QLineEdit*> Boxes()
    {
        QList<QLineEdit*> boxes;
        for (const char* name : {"txtLOTTotal", "txtExpiry", "txtManufacturer"}) boxes << test::Field(dialog, name);
        for (int k = 0; k < 5; ++k) boxes << test::Field(dialog, test::StdRow("txt", k));
        return boxes;
    }
    int VisibleRows()
    {
        int rows = 0;
        for (int k = 0; k < 5; ++k) {
            // A caption without its box (or the other way round) counts as no row at all.
            const bool box = test::Field(dialog, test::StdRow("txt", k))->isVisible();
            if (test::Label(dialog, test::StdRow("lbl", k))->isVisible() != box) return -1;
            rows += box ? 1 : 0;
        }
        return rows;
    }
    RecordingReporter reporter;
    CIni ini;
    InstallationSettings settings;
    frmCalProtEdit dialog;
};

}  // namespace

class frmCalProtEditTest : public QObject {
    Q_OBJECT

private slots:
    void captions()
    {
        Editor e;
        QCOMPARE(e.dialog.windowTitle(), QString("Charge bearb."));
        QCOMPARE(HelpContextOf(&e.dialog), 30020);
        QCOMPARE(test::Label(e.dialog, "lblLOTTotal")->text(), QString("Set-Charge:"));
        QCOMPARE(test::Label(e.dialog, "lblStdComment")->text(), QString("Kommentar (z.B. Einzelcharge)"));
        QCOMPARE(test::Button(e.dialog, "cmdAccept")->text(), QString("Übernehmen"));
        QCOMPARE(test::Button(e.dialog, "cmdCancel")->text(), QString("Abbrechen"));
    }

    void showsExactlyTheRowsOfTheStandards_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("five") << 5 << 5;
        QTest::newRow("seven is five") << 7 << 5;
        QTest::newRow("negative is none") << -1 << 0;
    }
    void showsExactlyTheRowsOfTheStandards()
    {
        QFETCH(int, given);
        QFETCH(int, rows);
        Editor e;
        e.dialog.SetNumCalPoints(static_cast<int16_t>(given));
        QCOMPARE(int(e.dialog.NumCalPoints()), rows);
        e.dialog.show();
        QCOMPARE(e.VisibleRows(), rows);
        // A later use with fewer standards shows no row left over from this one.
        e.dialog.hide();
        e.dialog.SetNumCalPoints(2);
        e.dialog.show();
        QCOMPARE(e.VisibleRows(), 2);
    }

    // The protocol file separates its fields with ";": typed or pasted, it becomes ",".
    // No box takes more than 15 characters, typed or pasted.
    void semicolonsBecomeCommasAndFifteenCharactersAtMost()
    {
        Editor e;
        e.dialog.SetNumCalPoints(5);
        e.dialog.show();
        for (QLineEdit* box : e.Boxes()) {
            QTest::keyClicks(box, "a;b");
            QCOMPARE(box->text(), QString("a,b"));
            QTest::keyClicks(box, "0123456789abcdef");
            QCOMPARE(box->text(), QString("a,b0123456789ab"));
            box->clear();
            QApplication::clipboard()->setText("x;y;0123456789abcdef");
            box->paste();
            QCOMPARE(box->text(), QString("x,y,0123456789a"));
        }
        QCOMPARE(e.dialog.ChargeIDStd5(), std::string("x,y,0123456789a"));
    }

    // A longer text from a file is given back whole unless the user edits it; the first edit
    // brings the box under the limit.
    void aLongerTextIsKeptUntilEdited()
    {
        Editor e;
        const std::string longText = "LOT-2024-0315-ABC";  // 17 characters
        e.dialog.SetChargeIDTotal(longText);
        e.dialog.SetChargeIDStdLow("a;b");  // a file's last field may hold a ";"
        e.dialog.SetNumCalPoints(1);
        e.dialog.show();
        QCOMPARE(test::Field(e.dialog, "txtLOTTotal")->text(), QString::fromStdString(longText));
        QTest::keyClicks(test::Field(e.dialog, "txtLOTTotal"), "X");  // the box is full: nothing typed
        QCOMPARE(e.dialog.ChargeIDTotal(), longText);
        QCOMPARE(e.dialog.ChargeIDStdLow(), std::string("a;b"));
        test::Field(e.dialog, "txtLOTTotal")->end(false);
        QTest::keyClick(test::Field(e.dialog, "txtLOTTotal"), Qt::Key_Backspace);
        QCOMPARE(e.dialog.ChargeIDTotal(), longText.substr(0, 15));
        QTest::keyClicks(test::Field(e.dialog, "txtLOTTotal"), "Z");
        QCOMPARE(e.dialog.ChargeIDTotal(), longText.substr(0, 15));
    }

    // Übernehmen gives the texts back. Abbrechen, the close box and Escape with typed changes
    // ask as the protocol window does: Ja takes them over, Nein lets them go, Abbrechen goes
    // back to the editor; without changes they close at once.
    void acceptGivesTheTextsBackLeavingWithChangesAsks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("answers");  // J(a), N(ein), A(bbrechen) in turn
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Übernehmen") << "accept" << true << "" << true;
        for (const QString how : {"cancel", "close", "escape"}) {
            const QByteArray name = how.toUtf8();
            QTest::newRow(name + ", unchanged") << how << false << "" << false;
            QTest::newRow(name + ", Nein") << how << true << "N" << false;
            QTest::newRow(name + ", Ja") << how << true << "J" << true;
            QTest::newRow(name + ", Abbrechen, then Nein") << how << true << "AN" << false;
        }
    }
    void acceptGivesTheTextsBackLeavingWithChangesAsks()
    {
        QFETCH(QString, how);
        QFETCH(bool, typed);
        QFETCH(QString, answers);
        QFETCH(bool, accepted);
        Editor e;
        e.dialog.SetChargeIDTotal("SET-1");
        e.dialog.SetNumCalPoints(3);
        e.dialog.SetChargeIDStdMid("M");
        e.dialog.SetStdMid_FNUNTU("10.0 FNU/NTU");
        for (const QChar a : answers)
            e.reporter.answers.push_back(a == 'J' ? MsgAnswer::Yes : a == 'N' ? MsgAnswer::No : MsgAnswer::Cancel);
        bool stayed = false;
        test::WhenActive<frmCalProtEdit>([&](frmCalProtEdit* d) {
            QCOMPARE(test::Label(*d, "lblStdMid")->text(), QString("10.0 FNU/NTU"));
            QCOMPARE(test::Field(*d, "txtStdMid")->text(), QString("M"));
            if (typed) {
                QTest::keyClicks(test::Field(*d, "txtExpiry"), "03/2026");
                QTest::keyClicks(test::Field(*d, "txtStdHigh"), "H");
            }
            auto leave = [&] {
                if (how == "accept") QTest::mouseClick(test::Button(*d, "cmdAccept"), Qt::LeftButton);
                if (how == "cancel") QTest::mouseClick(test::Button(*d, "cmdCancel"), Qt::LeftButton);
                if (how == "close") d->close();
                if (how == "escape") QTest::keyClick(d, Qt::Key_Escape);
            };
            leave();
            if (answers.size() > 1) {
                // Abbrechen: still open, with what was typed.
                stayed = d->isVisible() && test::Field(*d, "txtExpiry")->text() == "03/2026";
                leave();
            }
        });
        e.dialog.exec();
        QCOMPARE(e.dialog.DlgRetVal(), accepted);
        QCOMPARE(e.reporter.boxes.size(), size_t(answers.size()));
        for (const auto& box : e.reporter.boxes) {
            QCOMPARE(box.text, std::string("Daten wurden geändert!\r\nMöchten Sie die Daten speichern?"));
            QVERIFY(box.buttons == MsgButtons::YesNoCancelDefaultYes);
        }
        if (answers.size() > 1) QVERIFY(stayed);
        if (accepted) {
            QCOMPARE(e.dialog.Expiry(), std::string("03/2026"));
            QCOMPARE(e.dialog.ChargeIDStdHigh(), std::string("H"));
            QCOMPARE(e.dialog.ChargeIDTotal(), std::string("SET-1"));
        }
    }
};

QTEST_MAIN(frmCalProtEditTest)
#include "frmCalProtEditTest.moc"
