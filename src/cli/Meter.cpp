// kelvra-cli detect and import: the conversations with the meter, on the command line.
#include <QDateTime>
#include <chrono>
#include <iostream>

#include "app/CLogin.h"
#include "core/StringTable.h"
#include "core/Convert.h"
#include "app/Settings.h"
#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "core/EventPump.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/Recognition.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "platform/QtFolders.h"
#include "platform/QtSerialPort.h"

namespace kelvra::cli {

// The search of the program's start, or only the identification on a known port.
bool Recognise(Services& s, int16_t port, const std::string& baud)
{
    s.link.SetStatusCallback([](const std::string& com, const std::string& rate) {
        std::cerr << com << "\t" << rate << std::endl;
    });
    const bool onlyNebo650 = s.settings.OnlyNebo650();
    std::string name, serial;
    int16_t result = 0;
    if (port > 0) {
        s.communication.UseKnownPort(port, baud);
        result = s.device.Identify(name, serial, onlyNebo650);
    } else {
        int16_t lastPort = 0;
        std::string lastBaudrate;
        LoadMeterPlace(*s.userStore, lastPort, lastBaudrate);
        s.communication.RememberPlace(lastPort, lastBaudrate);
        result = s.device.Recognise(name, serial, onlyNebo650);
        if (result == 0) SaveMeterPlace(*s.userStore, s.communication.COMPort(), s.communication.Baudrate());
    }
    if (result == 0) return true;
    std::cerr << PlainLineEnds(RecognitionFailureText(result, onlyNebo650)) << std::endl;
    if (port == 0 && result == -1 && s.communication.COMPort() == 0)
        for (const std::string& line : SearchDiagnosis(*s.ports, s.link.ScannedPorts())) std::cerr << line << std::endl;
    return false;
}


int Detect(const Args& given)
{
    Args args = given;
    const bool json = TakeFlag(args, "--json");
    if (!args.empty()) {
        std::cerr << "detect: unbekanntes Argument " << args.front() << "\n";
        return 2;
    }
    Session session;
    Services& s = session.services;
    if (!Recognise(s, 0, "")) return 1;
    CDevice& device = s.device;
    CCommunication& communication = s.communication;
    const std::string name = device.DeviceName();
    const std::string serial = device.SerialNumber();

    const struct { const char* key; const char* label; bool value; } caps[] = {
        {"isNebo210", "IsNebo210", device.IsNebo210("")},
        {"isNebo650", "IsNebo650", device.IsNebo650("")},
        {"hasReducedUserMethods", "HasReducedUserMethods", device.HasReducedUserMethods("")},
        {"supportsCalLine", "SupportsCalLine", device.SupportsCalLine("")},
        {"supportsPH", "SupportsPH", device.SupportsPH()},
        {"supportsTurbidity", "SupportsTurbidity", device.SupportsTurbidity()},
    };
    const std::string portDevice = s.ports->DeviceOf(communication.COMPort());
    if (json) {
        std::cout << "{\"port\": " << communication.COMPort() << ", \"device\": " << JsonString(portDevice)
                  << ", \"baudrate\": " << JsonString(communication.Baudrate()) << ", \"name\": " << JsonString(name)
                  << ", \"serialNumber\": " << JsonString(serial)
                  << ", \"firmwareVersion\": " << JsonString(CDevice::FormatFirmwareVersion(device.FirmwareVersion()))
                  << ", \"specialFirmware\": " << (device.SpecialFirmware() ? "true" : "false");
        for (const auto& c : caps) std::cout << ", \"" << c.key << "\": " << (c.value ? "true" : "false");
        std::cout << "}\n";
        return 0;
    }
    auto line = [](const std::string& label, const std::string& value) { std::cout << PadLabel(label, 24) << value << "\n"; };
    line("Schnittstelle", "COM " + std::to_string(communication.COMPort()) + " (" + portDevice + ")");
    line("Baudrate", communication.Baudrate() + " Baud");
    line("Messgerät", name);
    line("Seriennummer", serial);
    line("Firmware", CDevice::FormatFirmwareVersion(device.FirmwareVersion()) + (device.SpecialFirmware() ? " (Sonderfirmware)" : ""));
    for (const auto& c : caps) line(c.label, c.value ? "ja" : "nein");
    return 0;
}

int Import(const Args& given)
{
    Args args = given;
    int16_t port = 0;
    std::string baud, user = "---", out;
    const PortArgs portArgs = TakePort(args, port, baud);
    if (portArgs == PortArgs::Unpaired || !TakeValue(args, "--user", user) || !TakeValue(args, "--out", out) ||
        !args.empty() || out.empty()) {
        std::cerr << "Aufruf: kelvra-cli import [--port N --baud RATE] [--user NAME] --out DATEI\n";
        return 2;
    }
    if (portArgs == PortArgs::BadNumber) {
        std::cerr << "import: --port erwartet eine Nummer von 1 bis 256\n";
        return 2;
    }
    Session session;
    Services& s = session.services;
    if (!Recognise(s, port, baud)) return 1;

    CLogin& login = s.login;
    login.SetUserName(user);
    const QDateTime now = QDateTime::currentDateTime();
    const DateTime when{now.date().year(), now.date().month(), now.date().day(),
                        now.time().hour(), now.time().minute(), now.time().second()};
    std::cerr << s.device.DeviceName() << " " << s.device.SerialNumber() << ": " << ResText(1149) << std::endl;
    auto lastShown = std::chrono::steady_clock::now();
    auto progress = [&](size_t records) {
        const auto t = std::chrono::steady_clock::now();
        if (t - lastShown > std::chrono::milliseconds(500)) {
            std::cerr << ResFormat(txt::kRecordsReceived, {std::to_string(records)}) << std::endl;
            lastShown = t;
        }
    };
    MeasurementDataSet data{s.device.DeviceName(), s.device.SerialNumber(), login.UserName(), when, ""};
    if (!s.importMVal.GetMVals(data.strMVals, progress)) {
        std::cerr << ResText(1036) << std::endl;
        return 1;
    }
    if (!s.measVal.SaveFile(data, out)) {
        std::cerr << ResText(1177) << std::endl;
        return 1;
    }
    size_t records = 0;
    RecordReader reader(data.strMVals);
    std::string_view line;
    while (reader.NextLine(line)) ++records;
    std::cerr << records << " " << ResText(1068) << " gespeichert: " << out << std::endl;
    return 0;
}

}  // namespace kelvra::cli
