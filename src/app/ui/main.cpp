// Entry point of the desktop program.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "app/CIni.h"
#include "app/Settings.h"
#include "app/ui/LoadCaptions.h"
#include "app/ui/QtReporter.h"
#include "platform/QtFolders.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kelvra");

    kelvra::QtReporter reporter;
    kelvra::CIni ini(reporter);
    const kelvra::InstallationSettings settings(ini, kelvra::ProgramFolder());
    QApplication::setApplicationName(QString::fromStdString(settings.AppName()));

    // The start window until the full main window with login and device search takes its place.
    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(settings.AppName()));
    QMenu* file = window.menuBar()->addMenu("1000");
    QAction* exit = file->addAction("1009");
    QObject::connect(exit, &QAction::triggered, &window, &QWidget::close);
    auto* state = new QLabel;
    kelvra::SetTag(state, 1062);
    window.statusBar()->addWidget(state);
    kelvra::LoadCaptions(&window);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
