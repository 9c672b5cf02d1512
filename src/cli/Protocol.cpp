// kelvra-cli protocol: the meter's last calibration into a protocol file, and a protocol file
// shown as the protocol windows show it, or as JSON with the values as numbers.
#include <iostream>

#include "calprot/CCalProtocol.h"
#include "calprot/CalProtocolPrint.h"
#include "cli/Cli.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "link/CDevice.h"
#include "measure/CPrint.h"

namespace kelvra::cli {

namespace {

// Runs the three "protocol" subcommands, picked by Protocol from the first argument, with the
// remaining arguments passed on. read opens a meter session, settles which protocol kind to fetch,
// pulls the last calibration into the session's CCalProtocol, saves it, archives it and records an
// audit entry. show and print fill that same CCalProtocol from a file through ReadProtocol. show
// then renders it as labelled text lines or as JSON, and print hands it to a PrintTarget. Each
// subcommand builds its own Session and works only through its services.
constexpr const char* kProtocolUsage =
    "Aufruf: kelvra-cli protocol read [--ph | --turbidity] [--port N --baud RATE] [--user NAME] [--out DATEI|ORDNER] [--json]\n"
    "        kelvra-cli protocol show DATEI [--json]\n"
    "        kelvra-cli protocol print DATEI [--pdf AUSGABE.pdf] [--json]\n"
    "  (kelvra-cli protocol read --help usw. zeigt alle Optionen)\n";

// Prints the usage to standard error and returns the usage exit code, so callers can return it
// directly.
int Usage()
{
    std::cerr << kProtocolUsage;
    return cli::kUsage;
}

// Where the protocol goes: the given file, or the proposed name in the given folder or, without
// --out, in the working directory. "" when the folder is not known.
std::string TargetPath(CCalProtocol& protocol, const std::string& out)
{
    // An --out that is not an existing folder is taken as the file path itself, existing or not.
    // For example, "--out a.csv" gives "a.csv", while "--out results" for an existing folder gives
    // "results/<proposed name>.csv".
    if (!out.empty() && !DirectoryExists(out)) return out;
    const std::string folder = out.empty() ? protocol.WorkDir() : out;
    std::string name;
    // A missing folder and a failed ProposedFileName both give ""; Read then reports the folder it
    // tried.
    if (folder.empty() || !protocol.ProposedFileName(name)) return "";
    return JoinPath(folder, name + ".csv");
}

int Read(const QStringList& args)
{
    CommandLine line("protocol read", "[--ph | --turbidity] [--port N --baud RATE] [--user NAME] [--out DATEI|ORDNER] [--json]",
                     "Liest die letzte pH- oder Trübungskalibrierung des Messgeräts in eine Protokolldatei: die "
                     "angegebene Datei, oder unter dem vorgeschlagenen Namen im angegebenen Ordner bzw. im "
                     "Arbeitsverzeichnis; \"-\" schreibt sie auf die Standardausgabe. Ohne --json steht der Pfad der "
                     "Datei auf der Standardausgabe.");
    line.Add({"ph"}, "", "das pH-Protokoll");
    line.Add({"turbidity"}, "", "das Trübungsprotokoll");
    line.AddMeterOptions();
    line.Add({"user"}, "NAME", "der Benutzer im Protokoll (ohne: \"---\")");
    line.Add({"o", "out"}, "DATEI|ORDNER", "wohin das Protokoll geschrieben wird");
    line.AddJson("das Ergebnis (Datei, Art) als JSON");
    int exit = 0;
    MeterPlace place;
    // Zero to zero positional arguments are allowed. On failure, exit already holds the code to
    // return, so options are rejected before the meter is ever contacted.
    if (!line.Parse(args, exit, 0, 0) || !TakeMeterPlace(line, place, exit)) return exit;
    const bool ph = line.IsSet("ph");
    const bool turbidity = line.IsSet("turbidity");
    if (ph && turbidity) return line.Usage(ResText(txt::kCliPhOrTurbidity));
    const std::string given = line.IsSet("out") ? line.Value("out") : "";
    const bool toStdout = given == "-";
    // --json and "-" would both write to standard output, so the pair is refused.
    if (line.IsSet("json") && toStdout) return line.Usage(ResText(txt::kCliJsonAndStdout));
    // A named file's writability is checked before the meter session opens. Folders are checked
    // later, when TargetPath and SaveToFile run.
    if (!given.empty() && !toStdout && !DirectoryExists(given))
        if (const std::string problem = WriteProblem(given); !problem.empty())
            return Fail(kFileError, FileFailure(1229, given, problem));
    Session session;
    Services& s = session.services;
    if (const int opened = OpenMeterSession(s, place); opened != kOk) return opened;
    CDevice& device = s.device;
    const bool chosen = ph || turbidity;
    // Without --ph or --turbidity, the block below decides. It refuses when the meter offers both
    // kinds, and otherwise takes pH if offered, else turbidity. If neither is offered, the check
    // after it fails with the text "pH oder Trübung".
    ProtocolKind kind = ph ? ProtocolKind::PH : ProtocolKind::Turbidity;
    if (!chosen) {
        if (device.HasProtocol(ProtocolKind::PH) && device.HasProtocol(ProtocolKind::Turbidity))
            return line.Usage(ResFormat(txt::kCliPhAndTurbidity, {device.DeviceName()}));
        kind = device.HasProtocol(ProtocolKind::PH) ? ProtocolKind::PH : ProtocolKind::Turbidity;
    }
    // The windows ask only a meter that keeps protocols of that kind.
    if (!device.HasProtocol(kind)) {
        const char* kindText = !chosen ? "pH oder Trübung" : kind == ProtocolKind::PH ? "pH" : "Trübung";
        Say(ResText(1221));
        return Fail(kFailed, ResFormat(txt::kProtocolKindNotOffered, {device.DeviceName(), kindText}));
    }
    s.login.SetUserName(line.IsSet("user") ? line.Value("user") : "---");
    CCalProtocol& protocol = s.calProtocol;
    Say(device.DeviceName() + " " + device.SerialNumber() + ": " + ResText(1149));
    // The extended layout is asked for only for turbidity, and only when the device reports it.
    const bool extended = kind == ProtocolKind::Turbidity && device.HasExtendedTurbidityProtocol();
    const MeterResult read = protocol.UpdateFromMeter(kind, extended);
    // A failed meter read keeps its own failure code and reasons. A read that succeeds but leaves
    // an invalid protocol fails with kFailed and no reasons.
    if (!read) return Fail(MeterFailureCode(read), ResText(1221), read.reasons);
    if (!protocol.IsProtocolValid()) return Fail(kFailed, ResText(1221));
    // For "-", the protocol is saved to the OutputFile's own path and out.Finish() supplies the
    // exit code. Otherwise the OutputFile is unused and the path comes from TargetPath.
    OutputFile out(toStdout ? "-" : "");
    const std::string path = toStdout ? out.Path() : TargetPath(protocol, given);
    // The failure names the folder that was tried: the --out value, or the work directory when
    // --out was not given.
    if (path.empty()) return Fail(kFileError, FileFailure(1229, given.empty() ? protocol.WorkDir() : given, ResText(txt::kReasonNoFolder)));
    if (!protocol.SaveToFile(path)) {
        // WriteProblem is consulted only after a failed save. If it finds nothing, the generic
        // "not written" reason is used.
        const std::string problem = WriteProblem(path);
        return Fail(kFileError, FileFailure(1229, path, problem.empty() ? ResText(txt::kReasonNotWritten) : problem));
    }
    // The file is kept whatever the archive makes of the protocol; a warning does not fail it.
    const ArchiveNotice notice = s.ArchiveProtocol(protocol.Protocol());
    if (!notice.text.empty()) Say(notice.text);
    // Standard-output mode returns here, before the audit entry, the saved message and the path or
    // JSON line. Standard output therefore carries only the protocol.
    if (toStdout) return out.Finish();
    s.Audit(AuditAction::ProtocolSaved, path, device.SerialNumber());
    Say(ResFormat(txt::kProtocolSaved, {path}));
    if (line.IsSet("json"))
        Output::Get().Print(QJsonObject{{"file", JsonText(path)}, {"kind", kind == ProtocolKind::PH ? "pH" : "turbidity"},
                                        {"meter", JsonText(device.DeviceName())}, {"serialNumber", JsonText(device.SerialNumber())}});
    else
        std::cout << path << "\n";
    return kOk;
}

// Strips one trailing colon from the resource text and pads it with PadLabel to width 16. For
// example, "Meter:" becomes "Meter" padded to 16.
std::string Label(int id)
{
    // The window's labels end in ":" already.
    std::string text = ResText(id);
    if (!text.empty() && text.back() == ':') text.pop_back();
    return PadLabel(text, 16);
}

// A value of the meter as a number with its text beside it.
void AddNumber(QJsonObject& o, const QString& key, const std::string& text)
{
    // Each value appears twice, for example "slope" as a number and "slopeText" as the meter's
    // text. The slopePercent step below relies on the number being null when the text is no
    // number.
    o.insert(key, JsonNumber(text));
    o.insert(key + "Text", JsonText(text));
}

QJsonObject ProtocolJson(CCalProtocol& protocol)
{
    const CalProtocolRecord& r = protocol.Protocol();
    DateTime when;
    QJsonObject o{{"kind", r.kind == ProtocolKind::PH ? "pH" : "turbidity"},
                  {"meter", JsonText(r.strMeter)},
                  {"serialNumber", JsonText(r.strSerNo)},
                  {"user", JsonText(r.strUser)},
                  {"calibrated", CalibrationDateTime(r, when) ? QJsonValue(IsoDateTime(when)) : QJsonValue(QJsonValue::Null)},
                  {"mode", JsonText(r.strCalMode)}};
    AddNumber(o, "intervalDays", r.strCalInterval_d);
    if (r.kind == ProtocolKind::PH) {
        AddNumber(o, "slope", r.strSlope);
        // Where the meter shows the slope in per cent, that figure too, as the windows and the
        // printout show it (one decimal); null where the slope is no number.
        if (r.fShowSlopePC)
            o.insert("slopePercent", o["slope"].isNull() ? QJsonValue(QJsonValue::Null)
                                                         : JsonNumber(OneDecimal(SlopePercent(r.strSlope), '.')));
        AddNumber(o, "asymmetry", r.strAsy);
        o.insert("sensorQuality", JsonText(r.strSensQuality));
        o.insert("slopeShownInPercent", r.fShowSlopePC);
        o.insert("temperatureShownInFahrenheit", r.fShowTempF);
        QJsonArray points;
        // The loop is bounded by both the stored point count and the buffer size, so a count
        // larger than the arrays never indexes past them.
        for (int16_t i = 0; i < r.nNumCalPoints && i < calprot::kMaxBufferPoints; ++i) {
            QJsonObject p{{"number", i + 1}};
            AddNumber(p, "ph", r.strPH[i]);
            AddNumber(p, "voltage", r.strVolt[i]);
            AddNumber(p, "temperature", r.strTemp[i]);
            points.append(p);
        }
        o.insert("points", points);
        return o;
    }
    // Only turbidity records reach this point. They carry lot data and, per calibration point up
    // to kMaxStandards, a standard value with its lot.
    o.insert("lot", QJsonObject{{"total", JsonText(r.lot.strLOTTotal)},
                                {"expiry", JsonText(r.lot.strExpiry)},
                                {"manufacturer", JsonText(r.lot.strManufacturer)}});
    QJsonArray standards;
    for (int16_t i = 0; i < r.nNumCalPoints && i < calprot::kMaxStandards; ++i) {
        QJsonObject st{{"number", i + 1}};
        AddNumber(st, "value", r.strStd[i]);
        st.insert("lot", JsonText(r.lot.strLOTStd[i]));
        standards.append(st);
    }
    o.insert("standards", standards);
    return o;
}

// The header lines both kinds share, in the windows' order.
struct Shown {
    // These are filled through the leading out-parameters of GetProtocolPH and
    // GetProtocolTurbidity, in this order.
    std::string meter, serial, user, date, time, interval, type;
};

void PrintHeader(const Shown& h, const CalProtocolRecord& record)
{
    // The date and time in one fixed form, whatever the system's language.
    DateTime when;
    const bool known = CalibrationDateTime(record, when);
    // The heading resource depends on the kind. Date and time come from the record when
    // CalibrationDateTime succeeds, and otherwise fall back to the stored texts.
    std::cout << ResText(record.kind == ProtocolKind::PH ? 1220 : 1219) << "\n\n"
              << Label(1063) << h.meter << "\n"
              << Label(1064) << h.serial << "\n"
              << Label(1176) << h.user << "\n"
              << Label(1049) << (known ? PlainDate(when) : h.date) << "\n"
              << Label(1050) << (known ? PlainTime(when) : h.time) << "\n"
              << Label(1222) << CCalProtocol::IntervalText(h.interval) << "\n"
              << Label(1224) << h.type << "\n";
}

bool ShowPH(CCalProtocol& protocol)
{
    Shown h;
    std::string slope, asy, quality;
    bool showF = false, showPC = false;
    int16_t n = 0;
    std::array<std::string, calprot::kMaxBufferPoints> ph, volt, temp;
    // A false from GetProtocolPH prints nothing, and ShowFile turns it into a failure. n is the
    // point count that bounds the loop below.
    if (!protocol.GetProtocolPH(h.meter, h.serial, h.user, h.date, h.time, h.interval, h.type, slope, asy, quality, showF,
                                showPC, n, ph, volt, temp))
        return false;
    PrintHeader(h, protocol.Protocol());
    // The slope text follows the per-cent flag and the temperature text follows the Fahrenheit
    // flag, both taken from the protocol.
    std::cout << Label(1225) << protocol.SlopeText(slope, showPC) << "\n"
              << Label(1226) << CCalProtocol::VoltageText(asy) << "\n"
              << Label(1227) << quality << "\n\n";
    // Each point is one tab-separated line: "#1", then the pH, the voltage text and the
    // temperature text.
    for (int16_t i = 0; i < n; ++i)
        std::cout << "#" << i + 1 << "\t" << ph[i] << "\t" << CCalProtocol::VoltageText(volt[i]) << "\t"
                  << protocol.TemperatureText(temp[i], showF) << "\n";
    return true;
}

bool ShowTurbidity(CCalProtocol& protocol)
{
    Shown h;
    int16_t n = 0;
    std::array<std::string, calprot::kMaxStandards> standards;
    // A false from GetProtocolTurbidity prints nothing, and ShowFile turns it into a failure.
    if (!protocol.GetProtocolTurbidity(h.meter, h.serial, h.user, h.date, h.time, h.interval, h.type, n, standards))
        return false;
    // The lot data is read separately from GetChargeID after the standards are fetched. lots is
    // indexed with the same i as standards.
    const CalProtocolLot& lot = protocol.GetChargeID();
    const std::string& total = lot.strLOTTotal;
    const std::string& expiry = lot.strExpiry;
    const std::string& maker = lot.strManufacturer;
    const auto& lots = lot.strLOTStd;
    PrintHeader(h, protocol.Protocol());
    // Every standard shown has the status "OK": the meter accepted the calibration.
    const std::string ok = ResText(1026);
    std::cout << Label(1232) << total << "\n"
              << Label(1233) << expiry << "\n"
              << Label(1234) << maker << "\n\n"
              << ResText(1235) << "\t" << ResText(1236) << "\t" << ResText(1237) << "\n";
    for (int16_t i = 0; i < n; ++i)
        std::cout << CCalProtocol::StandardText(standards[i]) << "\t" << lots[i] << "\t" << ok << "\n";
    return true;
}

// Reads a protocol file named on the command line; kOk or the failure said.
int ReadProtocol(CCalProtocol& protocol, const InputFile& file)
{
    // ReadProblem is asked only after a failed read. An empty answer means the file was readable
    // but is not a protocol, so kReasonNotAProtocol is reported.
    if (protocol.ReadFromFile(file.Path())) return kOk;
    const std::string problem = ReadProblem(file.Path());
    return Fail(kFileError, FileFailure(1180, file.Shown(), problem.empty() ? ResText(txt::kReasonNotAProtocol) : problem));
}

int ShowFile(const QStringList& args)
{
    CommandLine line("protocol show", "DATEI [--json]",
                     "Eine Protokolldatei (\"-\": die Standardeingabe), wie die Protokollfenster sie zeigen, oder als "
                     "JSON mit den Werten als Zahlen.");
    line.AddJson();
    int exit = 0;
    // Exactly one positional argument, the file, is required. InputFile handles "-" as standard
    // input and gives the name used in messages.
    if (!line.Parse(args, exit, 1, 1)) return exit;
    InputFile file;
    if (const int opened = file.Open(line.Positional().front()); opened != kOk) return opened;
    Session session;
    CCalProtocol& protocol = session.services.calProtocol;
    if (const int read = ReadProtocol(protocol, file); read != kOk) return read;
    // JSON output skips the text rendering entirely. The text path picks ShowPH or ShowTurbidity
    // from the protocol's kind, and a false from either fails with resource 1221.
    if (line.IsSet("json")) {
        Output::Get().Print(ProtocolJson(protocol));
        return kOk;
    }
    if (!(protocol.IsProtocolPH() ? ShowPH(protocol) : ShowTurbidity(protocol))) return Fail(kFailed, ResText(1221));
    return kOk;
}

// A protocol file printed as the protocol windows print it.
int PrintFile(const QStringList& args)
{
    CommandLine line("protocol print", "DATEI [--pdf AUSGABE.pdf] [--json]",
                     "Druckt eine Protokolldatei, wie die Protokollfenster sie drucken: auf dem Standarddrucker oder in "
                     "eine PDF-Datei (\"-\": die Standardausgabe).");
    // PrintTarget registers its options on the command line before Parse runs. After parsing,
    // Check validates them before the input file is opened.
    PrintTarget target(line);
    int exit = 0;
    if (!line.Parse(args, exit, 1, 1)) return exit;
    if (const int checked = target.Check(); checked != kOk) return checked;
    InputFile file;
    if (const int opened = file.Open(line.Positional().front()); opened != kOk) return opened;
    Session session;
    Services& s = session.services;
    if (const int read = ReadProtocol(s.calProtocol, file); read != kOk) return read;
    // The print time is taken once from the session clock and passed to PrintCalProtocol.
    const DateTime when = s.env.clock->Now();
    // The audit entry carries the serial number read from the file, not one from a meter.
    return target.Print(s, [&](CPrint& p) { return PrintCalProtocol(p, s.calProtocol, *s.env.dateTimes, when); },
                        AuditAction::ProtocolPrinted, s.calProtocol.Protocol().strSerNo);
}

}  // namespace

int Protocol(const QStringList& args)
{
    // With no subcommand, only the usage is printed, on standard error with the usage exit code.
    if (args.isEmpty()) return Usage();
    const QStringList rest = args.mid(1);
    if (args.front() == "read") return Read(rest);
    if (args.front() == "show") return ShowFile(rest);
    if (args.front() == "print") return PrintFile(rest);
    // Help goes to standard output and succeeds, unlike the error path's Usage on standard error.
    if (args.front() == "--help" || args.front() == "-h") {
        std::cout << kProtocolUsage;
        return kOk;
    }
    // JSON mode is set from a --json anywhere in the arguments before failing, so the
    // unknown-command failure follows it, while the usage still goes to standard error.
    Output::Get().SetJson(args.contains("--json"));
    Usage();
    return Fail(kUsage, ResFormat(txt::kCliUnknownCommand, {"protocol " + args.front().toStdString()}));
}

}  // namespace kelvra::cli
