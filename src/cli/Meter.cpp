// kelvra-cli detect and import, and the meter session every meter command shares.
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "cli/Cli.h"
#include "core/Convert.h"
#include "core/EventPump.h"
#include "core/StringTable.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/Recognition.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "settings/CLogin.h"
#include "settings/Settings.h"

namespace kelvra::cli {

namespace {

// Self-pipe: the signal handler writes to end [1], and the notifier in the event loop watches end
// [0]. Both ends hold -1 while no pipe is open.
int g_interruptPipe[2] = {-1, -1};
// The flag is volatile sig_atomic_t, so a store made inside the signal handler is seen by the main
// code.
volatile std::sig_atomic_t g_interrupted = 0;

// The handler only sets the flag and writes one byte, both allowed in a signal handler. Stopping
// the link itself happens later in the event loop. The write result is ignored: the end is
// non-blocking, so a full pipe drops the byte and does not hang the handler.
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
    // The flag is cleared on each construction, so an earlier interrupt does not carry over. If
    // pipe() fails, the constructor returns at once: no handlers are installed, m_installed stays
    // false, and the signals keep their previous behaviour.
    explicit InterruptStopsLink(CSerialLink& link)
    {
        g_interrupted = 0;
        if (::pipe(g_interruptPipe) != 0) return;
        // Both ends are non-blocking, so the handler's write cannot block and the drain loop below
        // ends once the pipe is empty. FD_CLOEXEC keeps the descriptors out of any program this
        // process executes.
        for (int fd : g_interruptPipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        m_notifier = std::make_unique<QSocketNotifier>(g_interruptPipe[0], QSocketNotifier::Read);
        // When the read end becomes readable, the lambda drains every queued byte, since several
        // signals may have arrived, and then stops the link. It holds the link's address, so the
        // link must outlive this object.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [stopped = &link] {
            char bytes[16];
            while (::read(g_interruptPipe[0], bytes, sizeof bytes) > 0) {
            }
            stopped->COMStop();
        });
        // The new action has an empty mask and no flags. The previous SIGINT and SIGTERM actions
        // are saved in m_oldInt and m_oldTerm, and the destructor restores them.
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        m_installed = true;
    }
    // The previous handlers are restored before the pipe is closed, so OnInterrupt can no longer
    // write to a closed or reused descriptor. The notifier is dropped before its descriptor is
    // closed.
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
    // Copies are deleted because a second destructor would restore the handlers again and close
    // the shared pipe descriptors twice.
    InterruptStopsLink(const InterruptStopsLink&) = delete;
    InterruptStopsLink& operator=(const InterruptStopsLink&) = delete;
    // Static because the flag is global. It stays set after this object is destroyed, until the
    // next one is constructed.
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
    // The line rate is the baud rate divided by ten, so 9600 baud shows as 960 bytes per second.
    // Terminal mode is decided once, from whether stderr is a tty.
    ImportProgressLine(bool quiet, int32_t baud)
        : m_quiet(quiet), m_terminal(::isatty(STDERR_FILENO) == 1), m_lineBytesPerSecond(baud / 10)
    {
    }
    // The first call only starts the clocks, so nothing is printed then. Each call keeps the
    // latest figures in m_last, even when throttled, so Finish shows the newest. Prints are at
    // least 200 ms apart on a terminal and 10 s apart elsewhere.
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
        // Only the rewritten terminal line needs a final print and a newline. Elsewhere the last
        // periodic line stands, and if Show was never called there is nothing to end.
        if (m_quiet || !m_started || !m_terminal) return;
        Print(std::chrono::steady_clock::now());
        std::cerr << std::endl;
    }

private:
    void Print(std::chrono::steady_clock::time_point now)
    {
        // The rate is bytes per whole elapsed second, and during the first second it is the raw
        // byte count. For example, 5000 bytes after 4 s gives 1250. Elapsed time is whole minutes,
        // then the seconds within the minute: 75 s gives minute 1 and second 15.
        const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count();
        const int64_t rate = seconds > 0 ? static_cast<int64_t>(m_last.bytes) / seconds : static_cast<int64_t>(m_last.bytes);
        const std::string elapsed = std::to_string(seconds / 60) + ":" + FormatNumber(static_cast<double>(seconds % 60), "00");
        const std::string text = ResFormat(txt::kImportProgress, {std::to_string(m_last.records), elapsed,
                                                                  std::to_string(rate), std::to_string(m_lineBytesPerSecond)});
        // "\r" returns to the line start and "\x1b[K" clears to the end of the line, so a shorter
        // text leaves no remains of the previous one.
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

// The search of the program's start, or only the identification on a known port. A port that
// cannot be used is said before anything is sent; a search that could probe no port at all
// because of such ports says them first.
int OpenMeterSession(Services& s, const MeterPlace& place, bool quiet)
{
    // The status callback is replaced for this session. With quiet set, the probed ports are not
    // printed.
    s.link.SetStatusCallback([quiet](const std::string& com, const std::string& rate) {
        if (!quiet) std::cerr << com << "\t" << rate << std::endl;
    });
    const MeterSearch search = SearchOf(s.settings.OnlyNebo650());
    std::string name, serial;
    MeterResult found;
    // With a port given, the port is checked first, so an unusable or absent device is reported
    // before anything is sent. Only then is the meter identified at that port and baud rate.
    if (place.port > 0) {
        const PortCheck check = s.ports->CheckPort(place.port);
        if (check.state != PortCheck::Usable) {
            const std::string why = check.state == PortCheck::NoDevice ? ResText(txt::kCheckMissing) : PortCheckText(check);
            // The message has the form "port (device): reason", with "-" in place of an empty
            // device name.
            return Fail(kPortUnusable, PortText(place.port) + " (" + (check.device.empty() ? "-" : check.device) + "): " + why);
        }
        s.communication.UseKnownPort(place.port, place.baud);
        found = s.device.Identify(name, serial, search);
    } else {
        // For a search, the last place saved in the user store is handed to the communication
        // first. The place found is saved back only when recognition succeeds.
        int16_t lastPort = 0;
        std::string lastBaudrate;
        LoadMeterPlace(*s.userStore, lastPort, lastBaudrate);
        s.communication.RememberPlace(lastPort, lastBaudrate);
        found = s.device.Recognise(name, serial, search);
        if (found.code == 0) SaveMeterPlace(*s.userStore, s.communication.COMPort(), s.communication.Baudrate());
    }
    // Results map to exit codes as follows: -2 gives kFailed, -3 and -4 give kTransferFailed, and
    // every other nonzero result gives kNoMeter.
    const int16_t result = found.code;
    if (result == 0) {
        SayReasons(found);  // a port that could not be opened during a successful search
        return kOk;
    }
    const std::string failure = PlainLineEnds(RecognitionFailureText(result, search));
    if (result == -2) return Fail(kFailed, failure, found.reasons);
    if (result == -3 || result == -4) return Fail(kTransferFailed, failure, found.reasons);
    // The port diagnosis is added only for a search, not a given port, that ended with -1 and left
    // no port selected.
    if (place.port == 0 && result == -1 && s.communication.COMPort() == 0) {
        const std::vector<std::string> lines = SearchDiagnosis(*s.ports, s.link.ScannedPorts());
        // The first line counts the ports tried; the others are the ports that could not be used.
        if (s.link.ScannedPorts().empty() && lines.size() > 1) {
            for (size_t i = 2; i < lines.size(); ++i) Say(lines[i]);
            Say(lines[0]);
            Say(failure);
            SayReasons(found);
            return Fail(kPortUnusable, lines[1]);
        }
        // Otherwise everything has already been said line by line, so the failure carries an empty
        // message.
        Say(failure);
        SayReasons(found);
        for (const std::string& l : lines) Say(l);
        return Fail(kNoMeter, "");
    }
    return Fail(kNoMeter, failure, found.reasons);
}

int Detect(const QStringList& args)
{
    CommandLine line("detect", "[--port N --baud RATE] [--json]",
                     "Sucht das Messgerät an den seriellen Schnittstellen und erkennt es, wie der Programmstart "
                     "(oder erkennt es an der angegebenen Schnittstelle); der Fortschritt der Suche auf der "
                     "Fehlerausgabe.");
    line.AddMeterOptions();
    line.AddJson();
    int exit = 0;
    MeterPlace place;
    if (!line.Parse(args, exit, 0, 0) || !TakeMeterPlace(line, place, exit)) return exit;
    Session session;
    Services& s = session.services;
    // Installed before the search, so Ctrl+C during the search stops the link. It is declared
    // after the session, so it is destroyed first, while the link it holds is still alive.
    InterruptStopsLink interrupt(s.link);
    const int opened = OpenMeterSession(s, place);
    // The interrupt is checked before the session's result, so an interrupted search reports the
    // interruption even though it also failed.
    if (InterruptStopsLink::Interrupted()) return Fail(kInterrupted, ResText(txt::kCliInterrupted));
    if (opened != kOk) return opened;
    CDevice& device = s.device;
    CCommunication& communication = s.communication;
    const struct { const char* key; const char* label; bool value; } caps[] = {
        {"isNebo210", "IsNebo210", device.IsNebo210("")},
        {"isNebo650", "IsNebo650", device.IsNebo650("")},
        {"hasReducedUserMethods", "HasReducedUserMethods", device.HasReducedUserMethods("")},
        {"supportsCalLine", "SupportsCalLine", device.SupportsCalLine("")},
        {"supportsPH", "SupportsPH", device.SupportsPH()},
        {"supportsTurbidity", "SupportsTurbidity", device.SupportsTurbidity()},
    };
    const std::string portDevice = s.ports->DeviceOf(communication.COMPort());
    const std::string firmware = CDevice::FormatFirmwareVersion(device.FirmwareVersion());
    if (line.IsSet("json")) {
        // The baud rate text is turned into a JSON number, and the capability keys are added to
        // the same object.
        QJsonObject o{{"port", communication.COMPort()},
                      {"device", JsonText(portDevice)},
                      {"baudrate", JsonNumber(communication.Baudrate())},
                      {"name", JsonText(device.DeviceName())},
                      {"serialNumber", JsonText(device.SerialNumber())},
                      {"firmwareVersion", JsonText(firmware)},
                      {"specialFirmware", device.SpecialFirmware()}};
        for (const auto& c : caps) o.insert(c.key, c.value);
        Output::Get().Print(o);
        return kOk;
    }
    auto show = [](const std::string& label, const std::string& value) { std::cout << PadLabel(label, 24) << value << "\n"; };
    show("Schnittstelle", PortText(communication.COMPort()) + " (" + portDevice + ")");
    show("Baudrate", communication.Baudrate() + " Baud");
    show("Messgerät", device.DeviceName());
    show("Seriennummer", device.SerialNumber());
    show("Firmware", firmware + (device.SpecialFirmware() ? " (Sonderfirmware)" : ""));
    for (const auto& c : caps) show(c.label, c.value ? "ja" : "nein");
    return kOk;
}

int Import(const QStringList& args)
{
    CommandLine line("import", "[--port N --baud RATE] [--user NAME] [--quiet] [--json] --out DATEI",
                     "Überträgt die gespeicherten Messwerte des Messgeräts (nach der Suche oder an der angegebenen "
                     "Schnittstelle) in eine Messdatendatei; \"-\" schreibt sie auf die Standardausgabe. Strg+C "
                     "beendet die Übertragung wie \"Abbrechen\" und schreibt keine Datei (Rückgabewert 130).");
    line.AddMeterOptions();
    line.Add({"user"}, "NAME", "der Benutzer im Kopf der Datei (höchstens 15 Zeichen; ohne: \"---\")");
    line.Add({"o", "out"}, "DATEI", "die Messdatendatei, die geschrieben wird (\"-\": die Standardausgabe)");
    line.Add({"quiet"}, "", "keinen Fortschritt anzeigen");
    line.AddJson("das Ergebnis (Datei, Anzahl der Datensätze, Messgerät) als JSON");
    int exit = 0;
    MeterPlace place;
    if (!line.Parse(args, exit, 0, 0) || !TakeMeterPlace(line, place, exit)) return exit;
    // --out must be present and non-empty. Its value "-" means stdout.
    if (!line.IsSet("out") || line.Value("out").empty()) return line.Usage(ResText(txt::kCliOutMissing));
    const bool json = line.IsSet("json"), quiet = line.IsSet("quiet");
    OutputFile out(line.Value("out"));
    if (json && out.ToStdout()) return line.Usage(ResText(txt::kCliJsonAndStdout));
    // A file that cannot be written is said before the meter's transfer, not after it.
    if (const int writable = out.Check(1177); writable != kOk) return writable;

    Session session;
    Services& s = session.services;
    InterruptStopsLink interrupt(s.link);
    const int opened = OpenMeterSession(s, place, quiet);
    if (InterruptStopsLink::Interrupted()) return Fail(kInterrupted, ResText(txt::kImportInterrupted));
    if (opened != kOk) return opened;

    CLogin& login = s.login;
    // With no --user, the file header gets "---".
    login.SetUserName(line.IsSet("user") ? line.Value("user") : "---");
    // The import time is taken before the transfer. The same value goes into the data set and into
    // the JSON "imported" member.
    const DateTime when = s.env.clock->Now();
    if (!quiet) std::cerr << s.device.DeviceName() << " " << s.device.SerialNumber() << ": " << ResText(1149) << std::endl;
    int32_t rate = 0;
    // A baud rate that cannot be parsed becomes 0, so the progress then shows a line rate of 0.
    if (!TryParseInt32(s.communication.Baudrate(), rate)) rate = 0;
    ImportProgressLine progress(quiet, rate);
    MeasurementDataSet data{s.device.DeviceName(), s.device.SerialNumber(), login.UserName(), when, ""};
    // The records are collected into data.strMVals, and each progress report from the transfer
    // goes through the throttled progress line.
    const MeterResult imported = s.importMVal.GetMVals(data.strMVals, [&](const TransferProgress& p) { progress.Show(p); });
    // The progress line is finished before any message, so a terminal line rewritten in place ends
    // with its newline first.
    progress.Finish();
    // The interrupt is checked before the transfer result, so Ctrl+C always returns kInterrupted
    // and no file is written.
    if (InterruptStopsLink::Interrupted()) return Fail(kInterrupted, ResText(txt::kImportInterrupted));
    if (!imported) return Fail(kTransferFailed, ResText(1036), imported.reasons);
    if (!s.measVal.SaveFile(data, out.Path())) return Fail(kFileError, FileFailure(1177, out.Shown(), ResText(txt::kReasonNotWritten)));
    if (const int finished = out.Finish(); finished != kOk) return finished;
    // Only a real file is recorded in the audit. Output written to stdout is not.
    if (!out.ToStdout()) s.Audit(AuditAction::Save, out.Path(), data.strSerNo);
    // Records are counted as the lines of the measurement text, the same way export counts them.
    size_t records = 0;
    RecordReader reader(data.strMVals);
    std::string_view record;
    while (reader.NextLine(record)) ++records;
    Say(std::to_string(records) + " " + ResText(1068) + " gespeichert: " + out.Shown());
    if (json)
        Output::Get().Print(QJsonObject{{"file", JsonText(out.Path())},
                                        {"records", static_cast<qint64>(records)},
                                        {"meter", JsonText(data.strMeter)},
                                        {"serialNumber", JsonText(data.strSerNo)},
                                        {"user", JsonText(data.strUser)},
                                        {"imported", IsoDateTime(when)},
                                        {"port", s.communication.COMPort()},
                                        {"baudrate", JsonNumber(s.communication.Baudrate())}});
    // The file is written whatever the archive makes of the records; a warning does not fail it.
    const ArchiveNotice notice = s.ArchiveImport(data);
    if (!notice.text.empty()) Say(notice.text);
    return kOk;
}

}  // namespace kelvra::cli
