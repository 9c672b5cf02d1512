// kelvra-cli: the program's second front end, for scripts, support and checks without a screen.
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "settings/CConfig.h"
#include "settings/CIni.h"
#include "settings/Settings.h"
#include "core/StringTable.h"
#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "core/CodePage.h"
#include "core/Convert.h"
#include "core/FileIO.h"
#include "platform/QtFolders.h"
#include "platform/QtSettingsStore.h"

namespace kelvra {
namespace {

using cli::Args;

struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;
    std::function<int(const Args&)> run;
};

const std::vector<Command>& Commands();

int Help(const Args&)
{
    std::cout << "Usage: kelvra-cli COMMAND [ARGUMENTS]\n\n"
                 "Kelvra on the command line: the same rules and files as the program, without a window.\n\n"
                 "Commands:\n";
    for (const Command& c : Commands()) {
        std::string line = std::string("  ") + c.synopsis;
        if (line.size() < 30) line.resize(30, ' ');
        else line += "\n" + std::string(30, ' ');
        std::cout << line << c.summary << "\n";
    }
    std::cout << "\nExit code 0 on success, 1 on failure (the reason on stderr), 2 on a wrong command line.\n";
    return 0;
}

int Strings(const Args& args)
{
    if (args.empty()) {
        for (int id : ResIds()) std::cout << id << "\t" << ResText(id) << "\n";
        return 0;
    }
    int rc = 0;
    for (const std::string& arg : args) {
        int32_t id = 0;
        std::string text;
        if (!TryParseInt32(arg, id) || !LoadResString(id, text)) {
            std::cerr << "Kein Text mit der Nummer " << arg << " vorhanden.\n";
            rc = 1;
            continue;
        }
        std::cout << text << "\n";
    }
    return rc;
}

int Settings(const Args& args)
{
    if (!args.empty()) {
        std::cerr << "settings erwartet keine Argumente.\n";
        return 2;
    }
    StderrReporter reporter;
    CIni ini(reporter);
    const InstallationSettings settings(ini, ProgramFolder());
    QtSpecialFolders folders;
    CConfig config(folders, reporter);
    QtSettingsStore store(settings.AppName());
    const WindowPlacement placement = LoadMainPlacement(store);

    // Asking the working directory would create the configuration file; only read it if it is there.
    const std::string configPath = config.ConfigFilePath();
    std::string workDir;
    if (!configPath.empty() && FileExists(configPath))
        workDir = config.WorkDir();
    else
        workDir = folders.Documents() + "  (Vorgabe, noch nicht gespeichert)";

    auto print = [](const char* name, const std::string& value) { std::cout << cli::PadLabel(name, 22) << value << "\n"; };
    print("AppName", settings.AppName());
    print("OnlyNebo650", settings.OnlyNebo650() ? "True" : "False");
    print("Manufacturer", settings.Manufacturer());
    print("Arbeitsverzeichnis", workDir);
    print("Settings.ini", settings.IniPath() + (FileExists(settings.IniPath()) ? "" : "  (fehlt)"));
    print("KelvraConfig.ini", configPath + (FileExists(configPath) ? "" : "  (fehlt)"));
    print("Logo", settings.LogoPath() + (FileExists(settings.LogoPath()) ? "" : "  (fehlt)"));
    print("Hilfe", settings.HelpFolder());
    print("Benutzereinstellungen", store.Location());
    print("Fensterposition", ShortestNumberText(placement.left) + ", " + ShortestNumberText(placement.top) + ", " +
                                 ShortestNumberText(placement.width) + ", " + ShortestNumberText(placement.height) +
                                 " (Twips)");
    return 0;
}

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = {
        {"help", "help, --help", "this text", Help},
        {"strings", "strings [ID...]", "the German texts of the given ids (all texts without an id)", Strings},
        {"settings", "settings", "the settings the program uses and the files they come from", Settings},
        {"detect", "detect [--json]",
         "search the serial ports for the meter and identify it, as the program's start does; the "
         "search's progress on stderr", cli::Detect},
        {"ports", "ports [--json]",
         "every serial device under its port number, its stable name and USB identity, and whether this user "
         "can open it", cli::Ports},
        {"import", "import [--port N --baud RATE] [--user NAME] [--quiet] --out FILE",
         "fetch the meter's stored records (after a search, or on the given port) into a data file; Ctrl+C "
         "stops the meter's transfer and writes no file (exit 130); --quiet shows no progress", cli::Import},
        {"show", "show FILE [--json]", "a data file's header and records, in the columns the program shows", cli::Show},
        {"export", "export FILE.csv OUT.xls", "a data file as a worksheet, as the program exports it", cli::Export},
        {"print", "print FILE [--pdf OUT.pdf]",
         "a data file printed as the program prints it: on the default printer (its name on stderr), or into a PDF file",
         cli::Print},
        {"protocol", "protocol read [--ph | --turbidity] [--port N --baud RATE] [--user NAME] [--out FILE]",
         "the meter's last pH or turbidity calibration into a protocol file (a folder or no --out: the "
         "proposed name there or in the working directory)", cli::Protocol},
        {"protocol", "protocol show FILE [--json]", "a protocol file as the protocol windows show it", cli::Protocol},
        {"protocol", "protocol print FILE [--pdf OUT.pdf]",
         "a protocol file printed as the protocol windows print it: on the default printer, or into a PDF file",
         cli::Protocol},
        {"programs", "programs list|get|put|delete|backup|restore ...",
         "the meter's user programs 900-999: list [--json]; get NO --out FILE; put FILE (new or overwrite); "
         "delete NO; delete --all; backup DIR; restore DIR; each after a search, or with --port N --baud RATE",
         cli::Programs},
        {"program", "program show FILE [--json]", "a program file's 35 elements, named", cli::ProgramShow},
        {"archive", "archive info|add|query|export|protocols|audit|check ...",
         "the measurement archive: info [--json]; add FILE... (data and protocol files); query [--meter SERIAL] "
         "[--program NO] [--citation TEXT] [--id SAMPLE] [--from DATE] [--to DATE] [--valid] [--csv | --json]; "
         "export OUT.xls|OUT.csv with the same filters; protocols [--json]; audit [--user NAME] [--action ACTION] "
         "[--from DATE] [--to DATE] [--json]; check", cli::Archive},
        {"calc", "calc X1,Y1 X2,Y2 ... [--json]",
         "the calibration line of 3 to 10 pairs (concentration, absorbance) and its figures, as the editor shows them",
         cli::Calc},
    };
    return commands;
}

}  // namespace

namespace cli {

Session::Session() : system(reporter, ProgramFolder()), services(system.Get()) {}

bool TakeFlag(Args& args, const std::string& flag)
{
    for (auto it = args.begin(); it != args.end(); ++it)
        if (*it == flag) {
            args.erase(it);
            return true;
        }
    return false;
}

bool TakeValue(Args& args, const std::string& flag, std::string& value)
{
    for (auto it = args.begin(); it != args.end(); ++it)
        if (*it == flag) {
            if (it + 1 == args.end()) return false;
            value = *(it + 1);
            args.erase(it, it + 2);
            return true;
        }
    return true;
}

PortArgs TakePort(Args& args, int16_t& port, std::string& baud)
{
    std::string number;
    if (!TakeValue(args, "--port", number) || !TakeValue(args, "--baud", baud) || number.empty() != baud.empty())
        return PortArgs::Unpaired;
    int16_t n = 0;
    if (!number.empty() && (!TryParseInt16(number, n) || n < 1 || n > 256)) return PortArgs::BadNumber;
    port = n;
    return PortArgs::Ok;
}

bool OpenDataSetWithRecords(Services& s, const std::string& path, MeasurementDataSet& data)
{
    const int16_t result = s.measVal.OpenFile(data, path);
    if (result != 0) {
        std::cerr << ResText(result == -4 ? 1181 : 1180) << std::endl;
        return false;
    }
    if (!data.HasRecords()) {
        std::cerr << ResText(1055) << std::endl;
        return false;
    }
    return true;
}

std::string PlainLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

void SayReasons(const MeterResult& result)
{
    for (const std::string& reason : result.reasons) std::cerr << PlainLineEnds(reason) << std::endl;
}

std::string PadLabel(const std::string& label, size_t width)
{
    std::string out = label + ":";
    for (size_t n = Utf8Length(out); n < width; ++n) out += ' ';
    return out;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

}  // namespace cli
}  // namespace kelvra

int main(int argc, char* argv[])
{
    // Printing lays out text, which needs the fonts of a GUI application; no window is shown,
    // so it runs without a display too.
    const bool prints = argc >= 2 && (std::strcmp(argv[1], "print") == 0 ||
                                      (std::strcmp(argv[1], "protocol") == 0 && argc >= 3 && std::strcmp(argv[2], "print") == 0));
    if (prints && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        prints ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName("Kelvra");
    if (argc < 2) {
        kelvra::Help({});
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h") name = "help";
    const kelvra::Args args(argv + 2, argv + argc);
    for (const auto& command : kelvra::Commands())
        if (name == command.name) return command.run(args);
    std::cerr << "Unbekannter Befehl: " << name << " (kelvra-cli --help zeigt die Befehle)\n";
    return 2;
}
