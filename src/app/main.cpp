// Entry point of the desktop program.
#include <QApplication>
#include <cstring>
#include <iostream>

#include "ui/QtReporter.h"
#include "core/FileIO.h"
#include "app/basMain.h"
#include "app/frmMain.h"
#include "platform/QtEnvironment.h"
#include "platform/QtFolders.h"
#include "platform/QtLocale.h"

namespace {

// --version and --help are answered before the application is made, so they need no display.
bool AnsweredWithoutWindow(int argc, char* argv[], int& exitCode)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "kelvra " KELVRA_VERSION "\n";
            exitCode = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "Aufruf: kelvra [OPTION]\n"
                         "Kelvra, das Begleitprogramm der Hand-Messgeräte zur Wasseranalyse: findet das Messgerät\n"
                         "an einer seriellen Schnittstelle, überträgt die gespeicherten Messwerte, speichert,\n"
                         "exportiert und druckt sie, verwaltet die benutzerdefinierten Programme der Photometer\n"
                         "und liest die Kalibrierprotokolle des Geräts.\n"
                         "\n"
                         "Optionen:\n"
                         "  -h, --help     diese Hilfe anzeigen und beenden\n"
                         "      --version  die Version anzeigen und beenden\n"
                         "\n"
                         "Dieselben Abläufe ohne Fenster, für Skripte: kelvra-cli --help.\n";
            exitCode = 0;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (int exitCode = 0; AnsweredWithoutWindow(argc, argv, exitCode)) return exitCode;
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kelvra");
    // Matches the menu entry and its icon on desktops that go by it (Wayland).
    QGuiApplication::setDesktopFileName("com.kelvra.Kelvra");
    kelvra::InstallGermanQtTexts();
    kelvra::UseUserLocaleAsDefault();
    // Scratch folders that an earlier run left when it was killed go now, not only at the next export.
    kelvra::ClearLeftoverScratchFolders();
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
