// The program's language where the system has none, and Qt's own texts in German.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/QtLocale.h"

using namespace kelvra;

// Checks that dates, times, numbers and Qt's standard button texts come out in German.
class QtLocaleTest : public QObject {
    Q_OBJECT

private slots:
    void aSystemWithoutLocaleWritesGerman()
    {
        // Runs only when the system reports the C locale, the case in which the program has to
        // fall back to German by itself.
        if (QLocale::system().language() != QLocale::C) QSKIP("the tests run with a locale of their own");
        QCOMPARE(ShortDateText(QDate(2026, 12, 12)), QString("12.12.2026"));
        QCOMPARE(LongTimeText(QTime(9, 5, 3)), QString("09:05:03"));
        QtDateTimeTexts texts;
        QCOMPARE(texts.DecimalSeparator(), ',');  // 1.5 is shown as 1,5
        QCOMPARE(UserLocale().toString(1.5, 'f', 1), QString("1,5"));
    }

    void qtsOwnTextsAreGerman()
    {
        // InstallGermanQtTexts reports whether Qt's German translations could be loaded; without
        // them Qt's buttons stay in English.
        if (!InstallGermanQtTexts()) QSKIP("Qt's German translations are not installed (qt6-translations-l10n)");
        QMessageBox box(QMessageBox::Question, "Frage", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("Abbrechen"));
        // The '&' that marks the shortcut letter is removed before comparing.
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("Nein"));

        QFileDialog dialog(nullptr, "Speichern unter");
        // Qt's own dialog is forced, since only it has a QDialogButtonBox to find and Qt's
        // translated texts to show.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Abbrechen"));
        QCOMPARE(buttons->button(QDialogButtonBox::Save)->text().remove('&'), QString("Speichern"));
    }
};

QTEST_MAIN(QtLocaleTest)
#include "QtLocaleTest.moc"
