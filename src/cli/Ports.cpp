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

// known stays false when no serial port entry matches the device, or when the matching entry has
// no USB vendor identifier.
struct Usb {
    bool known = false;
    QString vendorId, productId;  // four hex digits each, as udev and lsusb write them
    QString manufacturer, description;
};

struct PortLine {
    int16_t number;
    PortCheck check;
    // Empty when /dev/serial/by-id has no link that resolves to the same device.
    std::string stableName;  // a /dev/serial/by-id link to the device, where there is one
    Usb usb;
};

// The comparison uses canonical paths with symlinks resolved, and the link's own path is returned.
// The System filter is included so that entries resolving to device files are listed. An empty or
// missing folder yields "".
std::string StableName(const QString& device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const QFileInfo& link : QDir("/dev/serial/by-id").entryInfoList(QDir::System | QDir::Files))
        if (link.canonicalFilePath() == target) return link.filePath().toStdString();
    return "";
}

// A port entry matches by its exact location or by its canonical path. The first match decides:
// without a vendor identifier the result is returned still unknown.
Usb UsbOf(const QString& device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    Usb usb;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() != device && QFileInfo(info.systemLocation()).canonicalFilePath() != target) continue;
        if (!info.hasVendorIdentifier()) return usb;
        usb.known = true;
        // Identifiers are written as four hexadecimal digits, zero-padded, so 0x403 becomes
        // "0403".
        usb.vendorId = QString("%1").arg(info.vendorIdentifier(), 4, 16, QChar('0'));
        usb.productId = QString("%1").arg(info.productIdentifier(), 4, 16, QChar('0'));
        usb.manufacturer = info.manufacturer().trimmed();
        usb.description = info.description().trimmed();
        return usb;
    }
    return usb;
}

QJsonValue UsbJson(const Usb& usb)
{
    // An unknown USB identity is JSON null, not an empty object.
    if (!usb.known) return QJsonValue::Null;
    return QJsonObject{{"vendorId", usb.vendorId}, {"productId", usb.productId}, {"manufacturer", usb.manufacturer},
                       {"description", usb.description}};
}

std::string UsbText(const Usb& usb)
{
    if (!usb.known) return "";
    // Trimming the joined words leaves no stray space when the manufacturer or description is
    // empty. For example, "0403:6001" plus the words, or the ids alone.
    const QString words = (usb.manufacturer + " " + usb.description).trimmed();
    return (usb.vendorId + ":" + usb.productId + (words.isEmpty() ? "" : " " + words)).toStdString();
}

// Fixed English words for the JSON "state" member, independent of the localized reason text.
// NoDevice and any other state give "none".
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

int Ports(const QStringList& args)
{
    CommandLine line("ports", "[--json]",
                     "Jede Schnittstellennummer, hinter der auf diesem Rechner ein Gerät steht: das Gerät, sein "
                     "fester Name unter /dev/serial/by-id, Hersteller und Produkt (USB) und ob dieser Benutzer die "
                     "Schnittstelle jetzt öffnen kann. Das Erste, was man ansieht, wenn die Suche kein Messgerät findet.");
    line.AddJson();
    int exit = 0;
    if (!line.Parse(args, exit, 0, 0)) return exit;
    Session session;
    SerialPortProvider& ports = *session.services.ports;
    std::vector<PortLine> lines;
    // Probes every port number from 1 to 256 and skips the numbers with no device behind them.
    // Every remaining number, even a missing or busy one, gets a line.
    for (int16_t n = 1; n <= 256; ++n) {
        PortCheck check = ports.CheckPort(n);
        if (check.state == PortCheck::NoDevice) continue;
        const QString device = QString::fromStdString(check.device);
        // The stable name and the USB data both derive from the device path that the check
        // reported.
        lines.push_back({n, check, StableName(device), UsbOf(device)});
    }
    if (line.IsSet("json")) {
        QJsonArray out;
        for (const PortLine& l : lines)
            out.append(QJsonObject{{"port", l.number},
                                   {"device", JsonText(l.check.device)},
                                   {"stableName", l.stableName.empty() ? QJsonValue(QJsonValue::Null) : JsonText(l.stableName)},
                                   {"usb", UsbJson(l.usb)},
                                   {"state", StateWord(l.check.state)},
                                   {"usable", l.check.state == PortCheck::Usable},
                                   {"reason", JsonText(PortCheckText(l.check))}});
        Output::Get().Print(out);
        return kOk;
    }
    // Text output says when no port was found. JSON output prints an empty array instead.
    if (lines.empty()) std::cout << ResText(txt::kSearchNoPortTried) << "\n";
    for (const PortLine& l : lines) {
        std::cout << PadLabel(PortText(l.number), 9) << l.check.device;
        if (!l.stableName.empty()) std::cout << "  " << l.stableName;
        if (l.usb.known) std::cout << "  [USB " << UsbText(l.usb) << "]";
        // A usable port shows "nutzbar", and any other state shows the check's reason text.
        std::cout << "  " << (l.check.state == PortCheck::Usable ? "nutzbar" : PortCheckText(l.check)) << "\n";
    }
    return kOk;
}

}  // namespace kelvra::cli
