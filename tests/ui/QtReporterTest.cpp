/*
 * Drives QtReporter's message boxes from inside their own modal loop. A zero-delay timer set
 * before each call fires once the box is open, records its title, text, icon and button texts, and
 * then answers it with a click, Return or Escape. The tests expect German titles and button texts,
 * the answer returned for each button, and which button each MsgButtons value makes the default.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/QtReporter.h"

using namespace kelvra;

class QtReporterTest : public QObject {
    Q_OBJECT

    struct Seen {
        QString title, text;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    // Looks at the box once it is open and presses the button with `press` as its text.
    static void AnswerNextBox(Seen& seen, const QString& press)
    {
        // A zero timeout runs only once the event loop spins, which here is the box's own modal
        // loop, so the box is already the active modal widget. `seen` is captured by reference and
        // must outlive the call that shows the box; `press` is copied.
        QTimer::singleShot(0, [&seen, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            // Buttons are recorded in the box's order, hence the sort before comparing lists of
            // several buttons.
            for (QAbstractButton* b : box->buttons()) {
                seen.buttons << b->text();
                if (b->text() == press) QTest::mouseClick(b, Qt::LeftButton);
            }
        });
    }

private slots:
    void showsTheKindsWithGermanButtons()
    {
        QtReporter reporter;
        Seen seen;
        AnswerNextBox(seen, "Nein");
        QCOMPARE(reporter.Question("Möchten Sie die Daten speichern?"), MsgAnswer::No);
        QCOMPARE(seen.title, QString("Frage"));
        QCOMPARE(seen.text, QString("Möchten Sie die Daten speichern?"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        seen.buttons.sort();
        QCOMPARE(seen.buttons, QStringList({"Ja", "Nein"}));

        Seen err;
        AnswerNextBox(err, "OK");
        reporter.Error("Fehler beim Lesen von Datei!");
        QCOMPARE(err.title, QString("Fehler"));
        QCOMPARE(err.icon, QMessageBox::Critical);
        QCOMPARE(err.buttons, QStringList({"OK"}));

        Seen cancel;
        AnswerNextBox(cancel, "Abbrechen");
        // The Warning kind is expected to give the title "Warnung" and the warning icon.
        QCOMPARE(reporter.Ask(MsgKind::Warning, 1115, "x", MsgButtons::YesNoCancel), MsgAnswer::Cancel);
        QCOMPARE(cancel.title, QString("Warnung"));
        QCOMPARE(cancel.icon, QMessageBox::Warning);
    }

    void returnTakesTheDefaultButton()
    {
        // Yes where it keeps the user's data, No where Yes overwrites something.
        const struct { MsgButtons buttons; MsgAnswer want; } cases[] = {
            {MsgButtons::YesNo, MsgAnswer::Yes},
            {MsgButtons::YesNoDefaultNo, MsgAnswer::No},
            {MsgButtons::YesNoCancel, MsgAnswer::No},
            {MsgButtons::YesNoCancelDefaultYes, MsgAnswer::Yes},
        };
        QtReporter reporter;
        for (const auto& c : cases) {
            // Each case needs a timer of its own, since a single shot fires once and each Ask
            // opens a new box.
            QTimer::singleShot(0, [] {
                // Return goes to whatever modal window is open: a box that is not there fails below.
                if (QWidget* modal = QApplication::activeModalWidget()) QTest::keyClick(modal, Qt::Key_Return);
            });
            // Return presses the default button, so the answer must be the default of that
            // MsgButtons value.
            QVERIFY(reporter.Ask(MsgKind::Question, 1095, "x", c.buttons) == c.want);
        }
    }

    // Before typed data could be lost: Ja, Nein and Abbrechen, and Escape goes back.
    void escapeInTheQuestionBeforeALossIsAbbrechen()
    {
        QtReporter reporter;
        Seen seen;
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
            // Escape must come back as Cancel on a box that has Abbrechen, even though Yes is its
            // default for Return.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(reporter.Question("Daten wurden geändert!", MsgButtons::YesNoCancelDefaultYes), MsgAnswer::Cancel);
        seen.buttons.sort();
        QCOMPARE(seen.buttons, QStringList({"Abbrechen", "Ja", "Nein"}));
    }
};

QTEST_MAIN(QtReporterTest)
#include "QtReporterTest.moc"
