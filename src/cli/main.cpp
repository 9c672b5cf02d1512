// kelvra-cli: the program's second front end, for scripts, laboratory systems, support and checks
// without a screen.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "core/CodePage.h"
#include "core/Convert.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "platform/QtFolders.h"
#include "platform/QtSettingsStore.h"
#include "settings/CConfig.h"
#include "settings/CIni.h"
#include "settings/Settings.h"

namespace kelvra {
namespace {

using namespace cli;

// `name` is compared with the first argument. `synopsis` and `summary` are used only by Help.
// `run` receives the arguments after the command name and returns the exit code.
struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;
    std::function<int(const QStringList&)> run;
};

// Declared ahead so that Help, defined before the table, can list it.
const std::vector<Command>& Commands();

void Help()
{
    std::cout << "Aufruf: kelvra-cli BEFEHL [ARGUMENTE]\n"
                 "Kelvra auf der Kommandozeile: dieselben Regeln und Dateien wie das Programm, ohne Fenster.\n\n"
                 "Befehle:\n";
    for (const Command& c : Commands()) {
        std::string line = std::string("  ") + c.synopsis;
        // Pads to 34 code points, not bytes, so umlauts do not shift the column. For example, "
        // strings [NR...]" has 17 and gets 17 spaces. A synopsis of 34 or more puts its summary on
        // the next line, indented by 34.
        if (Utf8Length(line) < 34) line.resize(line.size() + 34 - Utf8Length(line), ' ');
        else line += "\n" + std::string(34, ' ');
        std::cout << line << c.summary << "\n";
    }
    std::cout << "\nOptionen:\n"
                 "  -h, --help                      diese Hilfe anzeigen; nach einem Befehl die Hilfe des Befehls\n"
                 "  --version                       die Version anzeigen\n"
                 "\n"
                 "Jeder Befehl versteht --option=WERT wie --option WERT. \"-\" als Datei ist die Standardeingabe\n"
                 "oder die Standardausgabe. Mit --json geben die Befehle ihr Ergebnis als JSON aus, einen Fehler\n"
                 "als {\"error\": {\"code\": ..., \"message\": ...}}.\n"
                 "\n"
                 "Rückgabewerte:\n"
                 "  0    Erfolg\n"
                 "  1    der Vorgang ist fehlgeschlagen (der Grund auf der Fehlerausgabe)\n"
                 "  2    falscher Aufruf\n"
                 "  3    kein Messgerät gefunden\n"
                 "  4    Schnittstelle nicht nutzbar (Berechtigung, belegt, nicht vorhanden)\n"
                 "  5    Übertragung fehlgeschlagen oder abgebrochen\n"
                 "  6    Datei nicht lesbar oder nicht schreibbar\n"
                 "  130  mit Strg+C oder SIGTERM abgebrochen\n";
}

// Without numbers it lists every text, each prefixed with its id. With numbers it prints only the
// texts. A number that does not parse, or has no text, is reported on its own, makes the result
// kFailed, and does not stop the others.
int Strings(const QStringList& args)
{
    CommandLine line("strings", "[NR...] [--json]", "Die deutschen Texte der angegebenen Nummern (ohne Nummer alle Texte).");
    line.AddJson();
    int exit = 0;
    // Accepts from zero up to 10000 numbers.
    if (!line.Parse(args, exit, 0, 10000)) return exit;
    std::vector<std::pair<int, std::string>> texts;
    if (line.Positional().empty())
        for (int id : ResIds()) texts.push_back({id, ResText(id)});
    int rc = kOk;
    for (const std::string& arg : line.Positional()) {
        int32_t id = 0;
        std::string text;
        if (!TryParseInt32(arg, id) || !LoadResString(id, text)) {
            Say(ResFormat(txt::kCliNoText, {arg}));
            rc = kFailed;
            continue;
        }
        texts.push_back({id, text});
    }
    if (line.IsSet("json")) {
        // In JSON mode any failed number suppresses the whole array, and the per-number messages
        // above have already been said.
        if (rc != kOk) return Fail(rc, "");
        QJsonArray out;
        for (const auto& [id, text] : texts) out.append(QJsonObject{{"id", id}, {"text", JsonText(text)}});
        Output::Get().Print(out);
        return kOk;
    }
    // The id and tab prefix appear only in the list of all texts.
    for (const auto& [id, text] : texts) std::cout << (line.Positional().empty() ? std::to_string(id) + "\t" : "") << text << "\n";
    return rc;
}

int Settings(const QStringList& args)
{
    CommandLine line("settings", "[--json]", "Die Einstellungen, die das Programm benutzt, und die Dateien, aus denen sie kommen.");
    line.AddJson();
    int exit = 0;
    if (!line.Parse(args, exit, 0, 0)) return exit;
    // The reporter sends any messages from reading the ini files to stderr, and questions get the
    // cautious answer.
    StderrReporter reporter;
    CIni ini(reporter);
    const InstallationSettings settings(ini, ProgramFolder());
    QtSpecialFolders folders;
    CConfig config(folders, reporter);
    QtSettingsStore store(settings.AppName());
    const WindowPlacement placement = LoadMainPlacement(store);

    // Asking the working directory would create the configuration file; only read it if it is there.
    const std::string configPath = config.ConfigFilePath();
    const bool stored = !configPath.empty() && FileExists(configPath);
    // Without a stored configuration the shown directory is the Documents folder, marked as a
    // default below.
    const std::string workDir = stored ? config.WorkDir() : folders.Documents();

    if (line.IsSet("json")) {
        auto file = [](const std::string& path) { return QJsonObject{{"path", JsonText(path)}, {"exists", FileExists(path)}}; };
        // The manufacturer appears both as a number and as its text. The window placement is given
        // in twips, as loaded.
        Output::Get().Print(QJsonObject{
            {"appName", JsonText(settings.AppName())},
            {"onlyNebo650", settings.OnlyNebo650()},
            {"manufacturer", JsonNumber(settings.Manufacturer())},
            {"manufacturerText", JsonText(settings.Manufacturer())},
            {"workDir", JsonText(workDir)},
            {"workDirStored", stored},
            {"settingsIni", file(settings.IniPath())},
            {"configIni", file(configPath)},
            {"logo", file(settings.LogoPath())},
            {"helpFolder", JsonText(settings.HelpFolder())},
            {"userSettings", JsonText(store.Location())},
            {"windowPlacement", QJsonObject{{"left", placement.left}, {"top", placement.top}, {"width", placement.width},
                                            {"height", placement.height}, {"unit", "twips"}}},
        });
        return kOk;
    }
    // Names are padded to 22 so the values form a column.
    auto print = [](const char* name, const std::string& value) { std::cout << PadLabel(name, 22) << value << "\n"; };
    print("AppName", settings.AppName());
    print("OnlyNebo650", settings.OnlyNebo650() ? "True" : "False");
    print("Manufacturer", settings.Manufacturer());
    print("Arbeitsverzeichnis", workDir + (stored ? "" : "  (Vorgabe, noch nicht gespeichert)"));
    print("Settings.ini", settings.IniPath() + (FileExists(settings.IniPath()) ? "" : "  (fehlt)"));
    print("KelvraConfig.ini", configPath + (FileExists(configPath) ? "" : "  (fehlt)"));
    print("Logo", settings.LogoPath() + (FileExists(settings.LogoPath()) ? "" : "  (fehlt)"));
    print("Hilfe", settings.HelpFolder());
    print("Benutzereinstellungen", store.Location());
    print("Fensterposition", ShortestNumberText(placement.left) + ", " + ShortestNumberText(placement.top) + ", " +
                                 ShortestNumberText(placement.width) + ", " + ShortestNumberText(placement.height) +
                                 " (Twips)");
    return kOk;
}

// Built once on first use. Its order is both the order of the help listing and the order of the
// name search in main.
const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = {
        {"strings", "strings [NR...]", "die deutschen Texte der Nummern (ohne Nummer alle)", Strings},
        {"settings", "settings", "die Einstellungen des Programms und ihre Dateien", Settings},
        {"ports", "ports", "die seriellen Schnittstellen, ihre Geräte und ob sie nutzbar sind", Ports},
        {"detect", "detect", "das Messgerät suchen und erkennen, wie beim Programmstart", Detect},
        {"import", "import --out DATEI", "die Messwerte des Messgeräts in eine Messdatendatei übertragen", Import},
        {"show", "show DATEI", "Kopf und Datensätze einer Messdatendatei (auch --json, --csv)", Show},
        {"export", "export DATEI AUSGABE.xls", "eine Messdatendatei als Tabelle (.xls) exportieren", Export},
        {"print", "print DATEI [--pdf AUSGABE]", "eine Messdatendatei drucken oder als PDF ausgeben", Print},
        {"protocol", "protocol read|show|print", "das Kalibrierprotokoll lesen, zeigen oder drucken", Protocol},
        {"programs", "programs list|get|put|delete|backup|restore",
         "die benutzerdefinierten Programme 900-999 des Messgeräts", Programs},
        {"program", "program show DATEI", "die 35 Elemente einer Programmdatei", ProgramShow},
        {"archive", "archive info|add|query|export|protocols|audit|check",
         "das Messwertarchiv: Stand, Dateien übernehmen, abfragen, exportieren, Protokolle, Prüfprotokoll", Archive},
        {"calc", "calc X1,Y1 X2,Y2 ...", "die Kalibriergerade aus 3 bis 10 Wertepaaren", Calc},
    };
    return commands;
}

}  // namespace
}  // namespace kelvra

// Picks the application type from the command, answers help and version itself, and hands the
// remaining arguments to the first command with a matching name.
int main(int argc, char* argv[])
{
    // Printing lays out text, which needs the fonts of a GUI application; no window is shown,
    // so it runs without a display too.
    const bool prints = argc >= 2 && (std::strcmp(argv[1], "print") == 0 ||
                                      (std::strcmp(argv[1], "protocol") == 0 && argc >= 3 && std::strcmp(argv[2], "print") == 0));
    // Set only when the variable is empty, so a platform chosen by the caller wins.
    if (prints && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only print commands pay for a QGuiApplication. All others run on a QCoreApplication.
    std::unique_ptr<QCoreApplication> application =
        prints ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName("Kelvra");
    QCoreApplication::setApplicationVersion(KELVRA_VERSION);
    // Read after the application exists, since it fills arguments() from argc and argv.
    const QStringList all = QCoreApplication::arguments();
    // A call without a command shows help but still counts as wrong use.
    if (all.size() < 2) {
        kelvra::Help();
        return kelvra::cli::kUsage;
    }
    const QString name = all[1];
    if (name == "--help" || name == "-h" || name == "help") {
        kelvra::Help();
        return 0;
    }
    if (name == "--version") {
        std::cout << "kelvra-cli " KELVRA_VERSION "\n";
        return 0;
    }
    // The command name is dropped and each command parses only what follows it.
    const QStringList args = all.mid(2);
    for (const auto& command : kelvra::Commands())
        if (name == command.name) return command.run(args);
    // An unknown command is reported on stderr and returns the usage code.
    std::cerr << kelvra::ResFormat(kelvra::txt::kCliUnknownCommand, {name.toStdString()}) << "\n";
    return kelvra::cli::kUsage;
}
