// kelvra-cli protocol: the meter's last calibration into a protocol file, and a protocol file
// shown as the protocol windows show it.
#include <memory>

#include "calprot/CalProtocolPrint.h"
#include "measure/CPrint.h"
#include "platform/QtPrinter.h"
#include <cstdio>
#include <iostream>

#include "calprot/CCalProtocol.h"
#include "cli/Cli.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "link/CDevice.h"

namespace kelvra::cli {

namespace {

const char* const kUsage =
    "Aufruf: kelvra-cli protocol read [--ph | --turbidity] [--port N --baud RATE] [--user NAME] [--out DATEI|ORDNER]\n"
    "        kelvra-cli protocol show DATEI [--json]\n"
    "        kelvra-cli protocol print DATEI [--pdf AUSGABE.pdf]\n";

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// Where the protocol goes: the given file, or the proposed name in the given folder or, without
// --out, in the working directory. "" when the folder is not known.
std::string TargetPath(CCalProtocol& protocol, const std::string& out)
{
    if (!out.empty() && !DirectoryExists(out)) return out;
    const std::string folder = out.empty() ? protocol.WorkDir() : out;
    std::string name;
    if (folder.empty() || !protocol.ProposedFileName(name)) return "";
    return JoinPath(folder, name + ".csv");
}

int Read(Args args)
{
    const bool ph = TakeFlag(args, "--ph");
    const bool turbidity = TakeFlag(args, "--turbidity");
    int16_t port = 0;
    std::string baud, user = "---", out;
    const PortArgs portArgs = TakePort(args, port, baud);
    if (portArgs == PortArgs::Unpaired || !TakeValue(args, "--user", user) || !TakeValue(args, "--out", out) ||
        !args.empty() || (ph && turbidity))
        return Usage();
    if (portArgs == PortArgs::BadNumber) {
        std::cerr << "protocol read: --port erwartet eine Nummer von 1 bis 256\n";
        return 2;
    }
    Session session;
    Services& s = session.services;
    if (!Recognise(s, port, baud)) return 1;
    CDevice& device = s.device;
    const bool chosen = ph || turbidity;
    ProtocolKind kind = ph ? ProtocolKind::PH : ProtocolKind::Turbidity;
    if (!chosen) {
        if (device.HasProtocol(ProtocolKind::PH) && device.HasProtocol(ProtocolKind::Turbidity)) {
            std::cerr << device.DeviceName() << " liefert pH- und Trübungsprotokolle: --ph oder --turbidity angeben.\n";
            return 2;
        }
        kind = device.HasProtocol(ProtocolKind::PH) ? ProtocolKind::PH : ProtocolKind::Turbidity;
    }
    // The windows ask only a meter that keeps protocols of that kind.
    if (!device.HasProtocol(kind)) {
        const char* kindText = !chosen ? "pH oder Trübung" : kind == ProtocolKind::PH ? "pH" : "Trübung";
        std::cerr << ResText(1221) << "\n" << ResFormat(txt::kProtocolKindNotOffered, {device.DeviceName(), kindText}) << std::endl;
        return 1;
    }
    s.login.SetUserName(user);
    CCalProtocol& protocol = s.calProtocol;
    std::cerr << device.DeviceName() << " " << device.SerialNumber() << ": " << ResText(1149) << std::endl;
    const bool extended = kind == ProtocolKind::Turbidity && device.HasExtendedTurbidityProtocol();
    const MeterResult read = protocol.UpdateFromMeter(kind, extended);
    if (!read || !protocol.IsProtocolValid()) {
        std::cerr << ResText(1221) << std::endl;
        SayReasons(read);
        return 1;
    }
    const std::string path = TargetPath(protocol, out);
    if (path.empty() || !protocol.SaveToFile(path)) {
        std::cerr << ResText(1229) << std::endl;
        return 1;
    }
    std::cerr << ResFormat(txt::kProtocolSaved, {path}) << std::endl;
    std::cout << path << "\n";
    const ArchiveNotice notice = s.ArchiveProtocol(protocol.Protocol());
    if (!notice.text.empty()) std::cerr << PlainLineEnds(notice.text) << std::endl;
    return 0;
}

std::string Label(int id)
{
    // The window's labels end in ":" already.
    std::string text = ResText(id);
    if (!text.empty() && text.back() == ':') text.pop_back();
    return PadLabel(text, 16);
}

std::string IsoDateTime(const CalProtocolRecord& record)
{
    DateTime t;
    if (!CalibrationDateTime(record, t)) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// The header lines both kinds share, in the windows' order.
struct Shown {
    std::string meter, serial, user, date, time, interval, type;
};

void PrintHeader(const Shown& h, bool json, const CalProtocolRecord& record)
{
    if (json) {
        std::cout << "{\"kind\": " << JsonString(record.kind == ProtocolKind::PH ? "pH" : "turbidity") << ", \"meter\": " << JsonString(h.meter)
                  << ", \"serialNumber\": " << JsonString(h.serial) << ", \"user\": " << JsonString(h.user)
                  << ", \"date\": " << JsonString(h.date) << ", \"time\": " << JsonString(h.time)
                  << ", \"calibrated\": " << JsonString(IsoDateTime(record))
                  << ",\n \"interval\": " << JsonString(CCalProtocol::IntervalText(h.interval))
                  << ", \"type\": " << JsonString(h.type);
        return;
    }
    std::cout << ResText(record.kind == ProtocolKind::PH ? 1220 : 1219) << "\n\n"
              << Label(1063) << h.meter << "\n"
              << Label(1064) << h.serial << "\n"
              << Label(1176) << h.user << "\n"
              << Label(1049) << h.date << "\n"
              << Label(1050) << h.time << "\n"
              << Label(1222) << CCalProtocol::IntervalText(h.interval) << "\n"
              << Label(1224) << h.type << "\n";
}

bool ShowPH(CCalProtocol& protocol, bool json)
{
    Shown h;
    std::string slope, asy, quality;
    bool showF = false, showPC = false;
    int16_t n = 0;
    std::array<std::string, calprot::kMaxBufferPoints> ph, volt, temp;
    if (!protocol.GetProtocolPH(h.meter, h.serial, h.user, h.date, h.time, h.interval, h.type, slope, asy, quality, showF,
                                showPC, n, ph, volt, temp))
        return false;
    PrintHeader(h, json, protocol.Protocol());
    if (json) {
        std::cout << ", \"slope\": " << JsonString(protocol.SlopeText(slope, showPC))
                  << ", \"asymmetry\": " << JsonString(CCalProtocol::VoltageText(asy))
                  << ", \"sensor\": " << JsonString(quality) << ",\n \"points\": [";
        for (int16_t i = 0; i < n; ++i)
            std::cout << (i ? ",\n  " : "\n  ") << "{\"number\": " << JsonString("#" + std::to_string(i + 1))
                      << ", \"pH\": " << JsonString(ph[i]) << ", \"voltage\": " << JsonString(CCalProtocol::VoltageText(volt[i]))
                      << ", \"temperature\": " << JsonString(protocol.TemperatureText(temp[i], showF)) << "}";
        std::cout << "]}\n";
        return true;
    }
    std::cout << Label(1225) << protocol.SlopeText(slope, showPC) << "\n"
              << Label(1226) << CCalProtocol::VoltageText(asy) << "\n"
              << Label(1227) << quality << "\n\n";
    for (int16_t i = 0; i < n; ++i)
        std::cout << "#" << i + 1 << "\t" << ph[i] << "\t" << CCalProtocol::VoltageText(volt[i]) << "\t"
                  << protocol.TemperatureText(temp[i], showF) << "\n";
    return true;
}

bool ShowTurbidity(CCalProtocol& protocol, bool json)
{
    Shown h;
    int16_t n = 0;
    std::array<std::string, calprot::kMaxStandards> standards;
    if (!protocol.GetProtocolTurbidity(h.meter, h.serial, h.user, h.date, h.time, h.interval, h.type, n, standards))
        return false;
    const CalProtocolLot& lot = protocol.GetChargeID();
    const std::string& total = lot.strLOTTotal;
    const std::string& expiry = lot.strExpiry;
    const std::string& maker = lot.strManufacturer;
    const auto& lots = lot.strLOTStd;
    PrintHeader(h, json, protocol.Protocol());
    // Every standard shown has the status "OK": the meter accepted the calibration.
    const std::string ok = ResText(1026);
    if (json) {
        std::cout << ",\n \"lot\": {\"total\": " << JsonString(total) << ", \"expiry\": " << JsonString(expiry)
                  << ", \"manufacturer\": " << JsonString(maker) << "},\n \"standards\": [";
        for (int16_t i = 0; i < n; ++i)
            std::cout << (i ? ",\n  " : "\n  ") << "{\"standard\": " << JsonString(CCalProtocol::StandardText(standards[i]))
                      << ", \"comment\": " << JsonString(lots[i]) << ", \"status\": " << JsonString(ok) << "}";
        std::cout << "]}\n";
        return true;
    }
    std::cout << Label(1232) << total << "\n"
              << Label(1233) << expiry << "\n"
              << Label(1234) << maker << "\n\n"
              << ResText(1235) << "\t" << ResText(1236) << "\t" << ResText(1237) << "\n";
    for (int16_t i = 0; i < n; ++i)
        std::cout << CCalProtocol::StandardText(standards[i]) << "\t" << lots[i] << "\t" << ok << "\n";
    return true;
}

int ShowFile(Args args)
{
    const bool json = TakeFlag(args, "--json");
    if (args.size() != 1) return Usage();
    Session session;
    CCalProtocol& protocol = session.services.calProtocol;
    if (!protocol.ReadFromFile(args.front())) {
        std::cerr << ResText(1180) << std::endl;
        return 1;
    }
    if (!(protocol.IsProtocolPH() ? ShowPH(protocol, json) : ShowTurbidity(protocol, json))) {
        std::cerr << ResText(1221) << std::endl;
        return 1;
    }
    return 0;
}

// A protocol file printed as the protocol windows print it.
int PrintFile(Args args)
{
    std::string pdf;
    if (!TakeValue(args, "--pdf", pdf) || args.size() != 1) return Usage();
    Session session;
    Services& s = session.services;
    if (!s.calProtocol.ReadFromFile(args.front())) {
        std::cerr << ResText(1180) << std::endl;
        return 1;
    }
    const DateTime when = s.env.clock->Now();
    std::unique_ptr<QtPrinter> pdfPrinter;
    std::unique_ptr<CPrint> pdfPrint;
    if (!pdf.empty()) {
        pdfPrinter = std::make_unique<QtPrinter>(pdf);
        pdfPrint = std::make_unique<CPrint>(*pdfPrinter, s.reporter, *s.env.dateTimes);
    }
    return PrintOn(pdfPrint ? *pdfPrint : s.print,
                   [&](CPrint& p) { return PrintCalProtocol(p, s.calProtocol, *s.env.dateTimes, when); }, !pdf.empty());
}

}  // namespace

int Protocol(const Args& args)
{
    if (args.empty()) return Usage();
    const Args rest(args.begin() + 1, args.end());
    if (args.front() == "read") return Read(rest);
    if (args.front() == "show") return ShowFile(rest);
    if (args.front() == "print") return PrintFile(rest);
    return Usage();
}

}  // namespace kelvra::cli
