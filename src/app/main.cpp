// Entry point of the desktop program.
#include <QApplication>

#include "ui/QtReporter.h"
#include "app/basMain.h"
#include "app/frmMain.h"
#include "platform/QtEnvironment.h"
#include "platform/QtFolders.h"
#include "platform/QtLocale.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kelvra");
    // Matches the menu entry and its icon on desktops that go by it (Wayland).
    QGuiApplication::setDesktopFileName("com.kelvra.Kelvra");
    kelvra::InstallGermanQtTexts();
    kelvra::UseUserLocaleAsDefault();
    kelvra::QtReporter reporter;
    kelvra::QtEnvironment system(reporter, kelvra::ProgramFolder());
    std::unique_ptr<kelvra::frmMain> window = kelvra::Main(system.Get());
    if (!window) return 0;
    // The program ends when the main window has closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window.get(), &QObject::destroyed, &app, &QApplication::quit);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window.release();
    return QApplication::exec();
}
