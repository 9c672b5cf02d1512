/*
 * Checks LoadCaptions on a built window. Texts, tooltips and status tips that hold a numeric id,
 * and tags set with SetTag or kTagProperty, are expected to be replaced by strings from the table.
 * Plain text, unknown ids, non-numeric tags and zero tags stay as they are. The second test loads
 * the same window twice to show that replaced texts are not touched again, and then calls
 * LoadCaptions with nullptr.
 */
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "ui/LoadCaptions.h"

using namespace kelvra;

class LoadCaptionsTest : public QObject {
    Q_OBJECT

private slots:
    void putsTextsWhereTheIdsAre()
    {
        QMainWindow window;
        // A tag on the window itself is expected to set its title, as the first comparison below
        // shows.
        SetTag(&window, 1102);
        QMenu* file = window.menuBar()->addMenu("1000");
        QAction* programs = file->addAction("1073");
        QAction* plain = file->addAction("Beenden");
        // 1017 is expected to have no string in the table, so its text must come through
        // unchanged.
        QAction* unknown = file->addAction("1017");

        QToolBar* bar = window.addToolBar("tb");
        QAction* save = bar->addAction(QString());
        save->setToolTip("1022");
        // The description property is expected to end up as the status tip, while the tooltip is
        // filled from its own id.
        save->setProperty(kDescriptionProperty, "1147");

        auto* panel = new QLabel("COM 1");
        panel->setToolTip("1182");
        window.statusBar()->addWidget(panel);

        auto* central = new QWidget;
        window.setCentralWidget(central);
        auto* label = new QLabel("Design", central);
        SetTag(label, 1176);
        auto* badLabel = new QLabel("Design", central);
        // A tag that is not a number must leave the text alone, like the zero tag further down.
        badLabel->setProperty(kTagProperty, "abc");
        auto* button = new QPushButton("Design", central);
        button->setProperty(kTagProperty, "1069");
        button->setToolTip("1098");
        // The zero tag also comes with a tooltip "0", which must not be read as an id either.
        auto* zeroButton = new QPushButton("Design", central);
        zeroButton->setProperty(kTagProperty, 0);
        zeroButton->setToolTip("0");
        auto* check = new QCheckBox("Design", central);
        SetTag(check, 1108);
        auto* frame = new QGroupBox("Design", central);
        SetTag(frame, 1119);
        auto* edit = new QLineEdit("901", central);
        SetTag(edit, 1076);  // a text box has no caption: its text stays
        edit->setToolTip("1200");

        // The window's font is set after the label has its own, so the checks at the end show the
        // label taking the window's family and size over its own.
        QFont font("Arial", 13);
        window.setFont(font);
        label->setFont(QFont("Courier", 7));

        LoadCaptions(&window);

        QCOMPARE(window.windowTitle(), QString("Benutzerdefinierte Programme"));
        QCOMPARE(file->title(), QString("&Datei"));
        QCOMPARE(programs->text(), QString("&Benutzerdefinierte Programme"));
        QCOMPARE(plain->text(), QString("Beenden"));
        QCOMPARE(unknown->text(), QString("1017"));
        QCOMPARE(save->toolTip(), QString("Speichern"));
        QCOMPARE(save->statusTip(), QString("Datensätze importieren"));
        QCOMPARE(panel->toolTip(), QString("Schnittstelle"));
        QCOMPARE(panel->text(), QString("COM 1"));
        QCOMPARE(label->text(), QString("Benutzer:"));
        QCOMPARE(badLabel->text(), QString("Design"));
        QCOMPARE(button->text(), QString("Abbrechen"));
        QCOMPARE(button->toolTip(), QString("Alle löschen"));
        QCOMPARE(zeroButton->text(), QString("Design"));
        QCOMPARE(zeroButton->toolTip(), QString("0"));
        QCOMPARE(check->text(), QString("Messgerät suchen"));
        QCOMPARE(frame->title(), QString("Wertepaare"));
        QCOMPARE(edit->text(), QString("901"));
        QCOMPARE(edit->toolTip(), QString("Programmnummer (900 - 999)"));
        // The label and button were given captions and the line edit was not, yet all three must
        // carry the window's font family.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button), static_cast<QWidget*>(edit)})
            QCOMPARE(w->font().family(), font.family());
        QCOMPARE(label->font().pointSize(), 13);
    }

    void aSecondLoadChangesNothing()
    {
        // Texts replaced once are no ids any more: a window loaded twice keeps its texts.
        QWidget window;
        auto* label = new QLabel(&window);
        SetTag(label, 1062);
        auto* button = new QPushButton(&window);
        SetTag(button, 1026);
        LoadCaptions(&window);
        LoadCaptions(&window);
        QCOMPARE(label->text(), QString("offline"));
        QCOMPARE(button->text(), QString("OK"));
        // A null window must return without crashing; there is nothing to compare.
        LoadCaptions(nullptr);
    }
};

QTEST_MAIN(LoadCaptionsTest)
#include "LoadCaptionsTest.moc"
