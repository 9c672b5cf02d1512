// kelvra-cli detect and import: the conversations with the meter, on the command line.
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "settings/CLogin.h"
#include "core/StringTable.h"
#include "core/Convert.h"
#include "settings/Settings.h"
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

namespace {

int g_interruptPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_interruptPipe[1], &byte, 1);
}

// While it lives, SIGINT and SIGTERM stop the meter's exchange as the wait window's Cancel
// does: the link's wait ends at once, and the import tells the meter to stop sending.
class InterruptStopsLink {
public:
    explicit InterruptStopsLink(CSerialLink& link)
    {
        g_interrupted = 0;
        if (::pipe(g_interruptPipe) != 0) return;
        for (int fd : g_interruptPipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        m_notifier = std::make_unique<QSocketNotifier>(g_interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [stopped = &link] {
            char bytes[16];
            while (::read(g_interruptPipe[0], bytes, sizeof bytes) > 0) {
            }
            stopped->COMStop();
        });
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        m_installed = true;
    }
    ~InterruptStopsLink()
    {
        if (!m_installed) return;
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        m_notifier.reset();
        for (int& fd : g_interruptPipe) {
            ::close(fd);
            fd = -1;
        }
    }
    InterruptStopsLink(const InterruptStopsLink&) = delete;
    InterruptStopsLink& operator=(const InterruptStopsLink&) = delete;
    static bool Interrupted() { return g_interrupted != 0; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    bool m_installed = false;
};

// The transfer's progress on stderr: on a terminal one line rewritten in place, elsewhere a
// line now and then, so that a log stays short.
class ImportProgressLine {
public:
    ImportProgressLine(bool quiet, int32_t baud)
        : m_quiet(quiet), m_terminal(::isatty(STDERR_FILENO) == 1), m_lineBytesPerSecond(baud / 10)
    {
    }
    void Show(const TransferProgress& p)
    {
        if (m_quiet) return;
        const auto now = std::chrono::steady_clock::now();
        if (!m_started) {
            m_started = true;
            m_start = now;
            m_lastShown = now;
        }
        m_last = p;
        if (now - m_lastShown < (m_terminal ? std::chrono::milliseconds(200) : std::chrono::milliseconds(10'000))) return;
        m_lastShown = now;
        Print(now);
    }
    // Ends the line in place with the last figures.
    void Finish()
    {
        if (m_quiet || !m_started || !m_terminal) return;
        Print(std::chrono::steady_clock::now());
        std::cerr << std::endl;
    }

private:
    void Print(std::chrono::steady_clock::time_point now)
    {
        const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count();
        const int64_t rate = seconds > 0 ? static_cast<int64_t>(m_last.bytes) / seconds : static_cast<int64_t>(m_last.bytes);
        const std::string elapsed = std::to_string(seconds / 60) + ":" + FormatNumber(static_cast<double>(seconds % 60), "00");
        const std::string text = ResFormat(txt::kImportProgress, {std::to_string(m_last.records), elapsed,
                                                                  std::to_string(rate), std::to_string(m_lineBytesPerSecond)});
        if (m_terminal)
            std::cerr << "\r\x1b[K" << text << std::flush;
        else
            std::cerr << text << std::endl;
    }

    bool m_quiet;
    bool m_terminal;
    int32_t m_lineBytesPerSecond;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_start, m_lastShown;
    TransferProgress m_last;
};

}  // namespace

// The search of the program's start, or only the identification on a known port.
bool Recognise(Services& s, int16_t port, const std::string& baud, bool quiet)
{
    s.link.SetStatusCallback([quiet](const std::string& com, const std::string& rate) {
        if (!quiet) std::cerr << com << "\t" << rate << std::endl;
    });
    const MeterSearch search = SearchOf(s.settings.OnlyNebo650());
    std::string name, serial;
    MeterResult found;
    if (port > 0) {
        s.communication.UseKnownPort(port, baud);
        found = s.device.Identify(name, serial, search);
    } else {
        int16_t lastPort = 0;
        std::string lastBaudrate;
        LoadMeterPlace(*s.userStore, lastPort, lastBaudrate);
        s.communication.RememberPlace(lastPort, lastBaudrate);
        found = s.device.Recognise(name, serial, search);
        if (found.code == 0) SaveMeterPlace(*s.userStore, s.communication.COMPort(), s.communication.Baudrate());
    }
    const int16_t result = found.code;
    if (result == 0) {
        SayReasons(found);  // a port that could not be opened during a successful search
        return true;
    }
    std::cerr << PlainLineEnds(RecognitionFailureText(result, search)) << std::endl;
    SayReasons(found);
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
    const bool quiet = TakeFlag(args, "--quiet");
    if (portArgs == PortArgs::Unpaired || !TakeValue(args, "--user", user) || !TakeValue(args, "--out", out) ||
        !args.empty() || out.empty()) {
        std::cerr << "Aufruf: kelvra-cli import [--port N --baud RATE] [--user NAME] [--quiet] --out DATEI\n";
        return 2;
    }
    if (portArgs == PortArgs::BadNumber) {
        std::cerr << "import: --port erwartet eine Nummer von 1 bis 256\n";
        return 2;
    }
    constexpr int kInterruptedExit = 130;
    Session session;
    Services& s = session.services;
    InterruptStopsLink interrupt(s.link);
    const bool recognised = Recognise(s, port, baud, quiet);
    if (InterruptStopsLink::Interrupted()) {
        std::cerr << ResText(txt::kImportInterrupted) << std::endl;
        return kInterruptedExit;
    }
    if (!recognised) return 1;

    CLogin& login = s.login;
    login.SetUserName(user);
    const DateTime when = s.env.clock->Now();
    if (!quiet) std::cerr << s.device.DeviceName() << " " << s.device.SerialNumber() << ": " << ResText(1149) << std::endl;
    int32_t rate = 0;
    if (!TryParseInt32(s.communication.Baudrate(), rate)) rate = 0;
    ImportProgressLine progress(quiet, rate);
    MeasurementDataSet data{s.device.DeviceName(), s.device.SerialNumber(), login.UserName(), when, ""};
    const MeterResult imported =
        s.importMVal.GetMVals(data.strMVals, [&](const TransferProgress& p) { progress.Show(p); });
    progress.Finish();
    if (InterruptStopsLink::Interrupted()) {
        std::cerr << ResText(txt::kImportInterrupted) << std::endl;
        return kInterruptedExit;
    }
    if (!imported) {
        std::cerr << ResText(1036) << std::endl;
        SayReasons(imported);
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
    // The file is written whatever the archive makes of the records; a warning does not fail it.
    const ArchiveNotice notice = s.ArchiveImport(data);
    if (!notice.text.empty()) std::cerr << PlainLineEnds(notice.text) << std::endl;
    return 0;
}

}  // namespace kelvra::cli
