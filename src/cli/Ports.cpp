// kelvra-cli ports: every serial device this machine offers under a port number, and whether this
// user can open it now; the first thing to look at when the search finds no meter.
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <iostream>

#include "cli/Cli.h"
#include "core/StringTable.h"
#include "link/Recognition.h"

namespace kelvra::cli {

namespace {

struct PortLine {
    int16_t number;
    PortCheck check;
    std::string stableName;  // a /dev/serial/by-id link to the device, where there is one
    std::string usb;         // vendor and product, where known
};

std::string StableName(const QString& device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const QFileInfo& link : QDir("/dev/serial/by-id").entryInfoList(QDir::System | QDir::Files))
        if (link.canonicalFilePath() == target) return link.filePath().toStdString();
    return "";
}

std::string UsbText(const QString& device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() != device && QFileInfo(info.systemLocation()).canonicalFilePath() != target) continue;
        if (!info.hasVendorIdentifier()) return "";
        std::string text = QString("%1:%2").arg(info.vendorIdentifier(), 4, 16, QChar('0')).arg(info.productIdentifier(), 4, 16, QChar('0')).toStdString();
        const QString words = (info.manufacturer() + " " + info.description()).trimmed();
        if (!words.isEmpty()) text += " " + words.toStdString();
        return text;
    }
    return "";
}

const char* StateWord(PortCheck::State s)
{
    switch (s) {
    case PortCheck::Usable: return "usable";
    case PortCheck::Missing: return "missing";
    case PortCheck::NoPermission: return "noPermission";
    case PortCheck::Busy: return "busy";
    case PortCheck::Unusable: return "unusable";
    default: return "none";
    }
}

}  // namespace

int Ports(const Args& given)
{
    Args args = given;
    const bool json = TakeFlag(args, "--json");
    if (!args.empty()) {
        std::cerr << "Aufruf: kelvra-cli ports [--json]\n";
        return 2;
    }
    Session session;
    SerialPortProvider& ports = *session.services.ports;
    std::vector<PortLine> lines;
    for (int16_t n = 1; n <= 256; ++n) {
        PortCheck check = ports.CheckPort(n);
        if (check.state == PortCheck::NoDevice) continue;
        const QString device = QString::fromStdString(check.device);
        lines.push_back({n, check, StableName(device), UsbText(device)});
    }
    if (json) {
        std::cout << "[";
        for (size_t i = 0; i < lines.size(); ++i) {
            const PortLine& l = lines[i];
            std::cout << (i ? ",\n " : "") << "{\"port\": " << l.number << ", \"device\": " << JsonString(l.check.device)
                      << ", \"stableName\": " << JsonString(l.stableName) << ", \"usb\": " << JsonString(l.usb)
                      << ", \"state\": \"" << StateWord(l.check.state) << "\", \"usable\": "
                      << (l.check.state == PortCheck::Usable ? "true" : "false")
                      << ", \"reason\": " << JsonString(PortCheckText(l.check)) << "}";
        }
        std::cout << "]\n";
        return 0;
    }
    if (lines.empty()) std::cout << ResText(txt::kSearchNoPortTried) << "\n";
    for (const PortLine& l : lines) {
        std::cout << PadLabel(PortText(l.number), 9) << l.check.device;
        if (!l.stableName.empty()) std::cout << "  " << l.stableName;
        if (!l.usb.empty()) std::cout << "  [USB " << l.usb << "]";
        std::cout << "  " << (l.check.state == PortCheck::Usable ? "nutzbar" : PortCheckText(l.check)) << "\n";
    }
    return 0;
}

}  // namespace kelvra::cli
