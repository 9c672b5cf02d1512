// kelvra-cli detect: the device search of the program's start, on the command line.
#include <iostream>

#include "app/CIni.h"
#include "app/Settings.h"
#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "core/EventPump.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/Recognition.h"
#include "platform/QtFolders.h"
#include "platform/QtSerialPort.h"

namespace kelvra::cli {

// Unknown arguments are refused before any settings file or serial port is touched, so a mistyped
// call costs nothing.
int Detect(const Args& given)
{
    // The copy lets TakeFlag remove "--json" from the list. Whatever is left over counts as an
    // unknown argument, and the first such argument is named before the exit code 2.
    Args args = given;
    const bool json = TakeFlag(args, "--json");
    if (!args.empty()) {
        std::cerr << "detect: unbekanntes Argument " << args.front() << "\n";
        return 2;
    }
    StderrReporter reporter;
    CIni ini(reporter);
    const InstallationSettings settings(ini, ProgramFolder());
    // The provider asks for a port's device under the key of its number in the "Ports" section of
    // the installation settings, with "" when no entry exists. It captures settings by reference,
    // and settings is declared earlier, so settings outlives it.
    QtSerialPortProvider ports([&settings](int16_t n) { return settings.Get("Ports", std::to_string(n), ""); });
    QtEventPump pump;
    SteadyClock clock;
    // The link is built on the port provider, the event pump, the clock and the reporter. The
    // communication and the device are built on the link, so they are declared after it and
    // destroyed before it.
    CSerialLink link(ports, pump, clock, reporter);
    // Each port and baud rate the search tries is printed to stderr as a tab-separated line, so
    // stdout carries only the result.
    link.SetStatusCallback([](const std::string& com, const std::string& baud) {
        std::cerr << com << "\t" << baud << std::endl;
    });
    CCommunication communication(link);
    CDevice device(communication, link, reporter);

    const bool onlyNebo650 = settings.OnlyNebo650();
    std::string name, serial;
    // A nonzero result means recognition failed. The failure text is chosen from this result and
    // from the same onlyNebo650 setting the search used.
    const int16_t result = device.Recognise(name, serial, onlyNebo650);
    if (result != 0) {
        std::string message = RecognitionFailureText(result, onlyNebo650);
        // The text uses "\r\n" line ends, and each pair becomes a single "\n". The next search
        // starts at p + 1, just past the inserted "\n", so no character is skipped and nothing is
        // replaced twice.
        for (size_t p = message.find("\r\n"); p != std::string::npos; p = message.find("\r\n", p + 1))
            message.replace(p, 2, "\n");
        std::cerr << message << std::endl;
        return 1;
    }

    // Both outputs share one capability table: key is the JSON member and label is the text line.
    // Every flag is read once here.
    const struct { const char* key; const char* label; bool value; } caps[] = {
        {"isNebo210", "IsNebo210", device.IsNebo210("")},
        {"isNebo650", "IsNebo650", device.IsNebo650("")},
        {"hasReducedUserMethods", "HasReducedUserMethods", device.HasReducedUserMethods("")},
        {"supportsCalLine", "SupportsCalLine", device.SupportsCalLine("")},
        {"supportsPH", "SupportsPH", device.SupportsPH()},
        {"supportsTurbidity", "SupportsTurbidity", device.SupportsTurbidity()},
    };
    const std::string portDevice = ports.DeviceOf(communication.COMPort());
    if (json) {
        // The JSON is built by hand as one object on one line. The port goes out as a bare number,
        // and each text goes through JsonString.
        std::cout << "{\"port\": " << communication.COMPort() << ", \"device\": " << JsonString(portDevice)
                  << ", \"baudrate\": " << JsonString(communication.Baudrate()) << ", \"name\": " << JsonString(name)
                  << ", \"serialNumber\": " << JsonString(serial)
                  << ", \"firmwareVersion\": " << JsonString(CDevice::FormatFirmwareVersion(device.FirmwareVersion()))
                  << ", \"specialFirmware\": " << (device.SpecialFirmware() ? "true" : "false");
        for (const auto& c : caps) std::cout << ", \"" << c.key << "\": " << (c.value ? "true" : "false");
        std::cout << "}\n";
        return 0;
    }
    // Each label is padded to 24 columns, so the values line up below one another.
    auto line = [](const std::string& label, const std::string& value) { std::cout << PadLabel(label, 24) << value << "\n"; };
    line("Schnittstelle", "COM " + std::to_string(communication.COMPort()) + " (" + portDevice + ")");
    line("Baudrate", communication.Baudrate() + " Baud");
    line("Messgerät", name);
    line("Seriennummer", serial);
    line("Firmware", CDevice::FormatFirmwareVersion(device.FirmwareVersion()) + (device.SpecialFirmware() ? " (Sonderfirmware)" : ""));
    for (const auto& c : caps) line(c.label, c.value ? "ja" : "nein");
    return 0;
}

}  // namespace kelvra::cli
