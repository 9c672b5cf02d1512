// kelvra-cli programs, program show and calc: the photometer's user programs and the
// calibration line, for labs that script their method management.
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "cli/Cli.h"
#include "core/CodePage.h"
#include "core/Convert.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "programs/CCalibration.h"
#include "programs/CMath.h"
#include "programs/CUsrDefProg.h"
#include "programs/CalibrationTexts.h"
#include "programs/ProgramFiles.h"
#include "programs/ProgramRules.h"

namespace kelvra::cli {

namespace {

// The usage is printed to stdout with exit 0 for --help, and to stderr before a usage failure for
// an unknown or missing action.
constexpr const char* kProgramsUsage =
    "Aufruf: kelvra-cli programs list [--json]\n"
    "        kelvra-cli programs get NR --out DATEI\n"
    "        kelvra-cli programs put DATEI\n"
    "        kelvra-cli programs delete NR | delete --all\n"
    "        kelvra-cli programs backup ORDNER | restore ORDNER\n"
    "  jeweils mit [--port N --baud RATE] für ein Messgerät an bekannter Schnittstelle und [--json];\n"
    "  kelvra-cli programs BEFEHL --help zeigt alle Optionen\n";

// The message a window shows for the failure.
int FailWith(int id, int code = kFailed) { return Fail(code, PlainLineEnds(ResText(id))); }

// Pads by UTF-8 character count, not bytes, so umlauts line up. A single separating space is
// always appended, even to a text wider than width: Pad("NO", 4) gives "NO" followed by three
// spaces.
std::string Pad(const std::string& text, size_t width)
{
    std::string out = text;
    for (size_t n = Utf8Length(text); n < width; ++n) out += ' ';
    return out + " ";
}

// A program file on the command line: its folder and its name there.
ProgramFiles FilesOf(const std::string& folder, Session& session)
{
    // The folder is where program files are listed, read and written. The reporter and the trash
    // come from the session.
    return ProgramFiles(folder, session.reporter, *session.services.env.trash);
}

// The checks the editor makes before it saves a program, with its messages.
bool CheckLikeTheEditor(const UserProgram& p, Services& s)
{
    // An empty refusal from ProgramRefusal means the program passes. Otherwise the refusal is said
    // with plain line ends.
    const std::string refusal = ProgramRefusal(p, CCalibration(s.math, s.reporter));
    if (refusal.empty()) return true;
    Say(PlainLineEnds(refusal));
    return false;
}

// Finds the meter and reads its programs, saying "n of N" now and then as the wait window does.
int ReadMeterPrograms(Services& s, const MeterPlace& place)
{
    // The session is opened first. The programs are then read with a report at most every 500 ms,
    // shown as done + 1 of total.
    if (const int opened = OpenMeterSession(s, place); opened != kOk) return opened;
    auto lastShown = std::chrono::steady_clock::now();
    const MeterResult read = s.usrDefProg.Update([&](int done, int total) {
        const auto t = std::chrono::steady_clock::now();
        if (t - lastShown > std::chrono::milliseconds(500)) {
            std::cerr << ResFormat(txt::kReadingPrograms, {std::to_string(done + 1), std::to_string(total)}) << std::endl;
            lastShown = t;
        }
    });
    // The exit code is derived from the meter result, and its reasons are passed on with the
    // failure.
    return read ? kOk : Fail(MeterFailureCode(read), ResText(1150), read.reasons);
}

std::vector<std::string> MeterNumbers(const CUsrDefProg& programs)
{
    // The vector is sized to the cache so ListMeter can fill it, then cut to the count it reports.
    std::vector<std::string> numbers(CUsrDefProg::kCacheSize);
    int16_t count = 0;
    programs.ListMeter(numbers, count);
    numbers.resize(count);
    return numbers;
}

// A new program is stored, one the meter has is overwritten. Where the meter could not show
// the outcome, that is said too.
bool StoreInMeter(CUsrDefProg& programs, const UserProgram& p)
{
    // Whether the program is new or replaces one is decided from the meter: after a change that
    // went unseen the cache is read again first (its failure is the store's, said below).
    if (!programs.CacheFollowsMeter()) programs.Update();
    // The program number decides whether the program is modified or added, and which message a
    // failure shows.
    const bool exists = programs.AlreadyExistsMeter(p[prog::NO]);
    const MeterResult stored = exists ? programs.Modify(p) : programs.AddNew(p);
    if (stored) return true;
    Say(PlainLineEnds(ResText(exists ? 1106 : 1088)));
    // When the meter's answer to the change was lost, a note says the outcome is unknown.
    if (programs.LastChange() == ChangeOutcome::Unknown) Say(ResText(txt::kStoreUnknown));
    SayReasons(stored);
    return false;
}

// A program as JSON: fixed names, the numbers as numbers with the texts beside them, the flags
// as booleans, and the pairs of values that are filled in.
QJsonObject ProgramJson(const UserProgram& p)
{
    // Maps a program element's index to its JSON key, and to how that element is converted.
    struct Element {
        size_t index;
        const char* key;
        enum { Text, Number, Flag } kind;
    };
    static const Element elements[] = {
        {prog::NO, "number", Element::Number},          {prog::MODEL, "model", Element::Text},
        {prog::CUV, "cuvette", Element::Number},        {prog::LAMBDA, "wavelength", Element::Number},
        {prog::MRB, "rangeBegin", Element::Number},     {prog::MRE, "rangeEnd", Element::Number},
        {prog::E0, "e0", Element::Number},              {prog::SLOPE, "slope", Element::Number},
        {prog::RES, "resolution", Element::Number},     {prog::FORM, "form", Element::Text},
        {prog::UNIT, "unit", Element::Text},            {prog::USER, "user", Element::Text},
        {prog::BLANKREQ, "blankRequired", Element::Flag}, {prog::CALPSB, "calibrationPossible", Element::Flag},
        {prog::CALREQ, "calibrationRequired", Element::Flag},
    };
    QJsonObject o;
    for (const Element& e : elements) {
        // A Text element goes out as text only. A Number or Flag element also gets a "<key>Text"
        // member with the raw text, so a value that does not convert is still visible.
        const std::string& text = p[e.index];
        if (e.kind == Element::Text) {
            o.insert(e.key, JsonText(text));
            continue;
        }
        if (e.kind == Element::Number) {
            o.insert(e.key, JsonNumber(text));
        } else {
            // Only "0" and "1" are flags, and any other text gives null. For example, a BLANKREQ
            // of "1" gives blankRequired true and blankRequiredText "1".
            const bool isFlag = text == "0" || text == "1";
            o.insert(e.key, isFlag ? QJsonValue(text == "1") : QJsonValue(QJsonValue::Null));
        }
        o.insert(QString(e.key) + "Text", JsonText(text));
    }
    QJsonArray pairs;
    // Pairs with both values empty are skipped, and number keeps the 1-based position. If only the
    // third pair is filled, one object with number 3 results.
    for (size_t i = 0; i < prog::kPairs; ++i) {
        const std::string& x = p[prog::PairX(i)];
        const std::string& y = p[prog::PairY(i)];
        if (x.empty() && y.empty()) continue;
        pairs.append(QJsonObject{{"number", static_cast<int>(i + 1)},
                                 {"concentration", JsonNumber(x)},
                                 {"concentrationText", JsonText(x)},
                                 {"absorbance", JsonNumber(y)},
                                 {"absorbanceText", JsonText(y)}});
    }
    o.insert("pairs", pairs);
    return o;
}

// Called after the meter's programs have been read. Each listed number is fetched from the cache
// in the meter's order.
int List(Services& s, bool json)
{
    std::vector<UserProgram> shown;
    for (const std::string& no : MeterNumbers(s.usrDefProg)) {
        shown.emplace_back();
        s.usrDefProg.GetProgramMeter(shown.back(), no);
    }
    if (json) {
        QJsonArray out;
        for (const UserProgram& p : shown) out.append(ProgramJson(p));
        Output::Get().Print(out);
        return kOk;
    }
    // Column widths are 4, 6, 10 and 8 characters plus the separator, then the measuring range as
    // "MRB - MRE".
    std::cout << Pad("NO", 4) << Pad("MODEL", 6) << Pad("FORM", 10) << Pad("UNIT", 8) << "MRB - MRE\n";
    for (const UserProgram& p : shown)
        std::cout << Pad(p[prog::NO], 4) << Pad(p[prog::MODEL], 6) << Pad(p[prog::FORM], 10) << Pad(p[prog::UNIT], 8)
                  << p[prog::MRB] << " - " << p[prog::MRE] << "\n";
    return kOk;
}

// A file a backup writes: "PROG 901.csv".
bool IsBackupFile(const std::string& name)
{
    // Exactly 12 characters, in the form "PROG " plus three digits plus ".csv". "PROG 901.csv"
    // passes, while "PROG 91.csv" and "prog 901.csv" do not.
    if (name.size() != 12 || name.rfind("PROG ", 0) != 0 || name.substr(8) != ".csv") return false;
    return std::all_of(name.begin() + 5, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

// The meter's programs as a new set that takes the old backup's place only when complete.
int Backup(Services& s, const std::string& folder, std::vector<std::string>& saved)
{
    // The folder is opened with IsBackupFile as the filter. An error equal to the "holds other
    // files" text is a refusal (kFailed), and any other error is a file error.
    FolderReplacement set;
    std::string error;
    // A folder with other files is refused; one that cannot be written is the file's failure.
    if (!set.Open(folder, IsBackupFile, error))
        return Fail(error == ResFormat(txt::kFolderHoldsOtherFiles, {folder}) ? kFailed : kFileError, error);
    for (const std::string& no : MeterNumbers(s.usrDefProg)) {
        UserProgram p;
        // A listed program that cannot be read from the cache ends the backup before Commit.
        if (!s.usrDefProg.GetProgramMeter(p, no)) return FailWith(1088);
        // The file is built in the staging folder, but only its bare name is kept. That name is
        // used for the final path, the audit and the JSON.
        const std::string path = ProgramFiles::WithExtension(ProgramFiles::ProposedPath(set.Staging(), no));
        const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        // Written into the staging folder unrecorded: the trail names the files once they are in place.
        if (!ProgramFiles(set.Staging(), s.reporter, *s.env.trash).SaveToFile(p, path)) {
            // A folder that cannot be written is the file's failure; a program no file can keep is the
            // program's (the reason is said above).
            const std::string problem = WriteProblem(path);
            // When WriteProblem finds nothing wrong with the path, the failure is the program's
            // own. When it finds a problem, the failure names the final path in the target folder.
            return problem.empty() ? FailWith(1088) : Fail(kFileError, FileFailure(1088, JoinPath(folder, name), problem));
        }
        saved.push_back(name);
    }
    // Only a successful Commit puts the new set in place. The audit entries follow it.
    if (!set.Commit(error)) return Fail(kFileError, error);
    // Each file is audited under its final path. The program number is taken from the name:
    // characters 5 to 7 of "PROG 901.csv" give "901".
    for (const std::string& name : saved) s.Audit(AuditAction::ProgramFileWritten, JoinPath(folder, name), name.substr(5, 3));
    Say(ResFormat(txt::kProgramsSaved, {std::to_string(saved.size()), folder}));
    return kOk;
}

// Reads a program file named on the command line ("-": standard input); kOk or the failure said.
int ReadProgram(const std::string& given, Session& session, UserProgram& program)
{
    // The file's folder and bare name are split apart, because ProgramFiles reads by name inside a
    // folder.
    InputFile file;
    if (const int opened = file.Open(given); opened != kOk) return opened;
    const QFileInfo info(QString::fromStdString(file.Path()));
    ProgramFiles files = FilesOf(info.absolutePath().toStdString(), session);
    if (files.ReadFromFile(program, info.fileName().toStdString())) return kOk;
    return Fail(kFileError, FileFailure(1103, file.Shown(), ResText(txt::kReasonNotAProgram)));
}

int Restore(Session& session, const MeterPlace& place, const std::string& folder, int& stored, int& count)
{
    Services& s = session.services;
    ProgramFiles files = FilesOf(folder, session);
    std::vector<std::string> numbers(ProgramFiles::kMaxListed), names(ProgramFiles::kMaxListed);
    int16_t listed = 0;
    // The folder's existence is checked before listing, so a missing folder and an unreadable one
    // get different reasons.
    if (!DirectoryExists(folder)) return Fail(kFileError, FileFailure(1164, folder, ResText(txt::kReasonNoFolder)));
    if (!files.ListPC(numbers, names, listed)) return Fail(kFileError, FileFailure(1164, folder, ResText(txt::kReasonUnreadable)));
    count = listed;
    // One slot is made for each listed file, in the order ListPC returned them.
    std::vector<UserProgram> programs(listed);
    // Every file is read and checked before the meter is changed at all.
    for (int16_t i = 0; i < listed; ++i) {
        if (!files.ReadFromFile(programs[i], names[i]))
            return Fail(kFileError, FileFailure(1103, JoinPath(folder, names[i]), ResText(txt::kReasonNotAProgram)));
        if (!CheckLikeTheEditor(programs[i], s)) return Fail(kFailed, JoinPath(folder, names[i]));
    }
    // The meter is opened and read only after every file has passed. A bad file therefore leaves
    // the meter unchanged.
    if (const int read = ReadMeterPrograms(s, place); read != kOk) return read;
    // Counted from what the meter shows: a store whose answer was lost counts when the meter
    // holds the program, and one the meter could not show is counted apart.
    std::vector<ChangeOutcome> outcomes;
    // Each program is marked Done when stored. Otherwise it is marked Unknown when the meter's
    // answer was lost, or Failed.
    for (const UserProgram& p : programs)
        outcomes.push_back(StoreInMeter(s.usrDefProg, p) ? ChangeOutcome::Done
                           : s.usrDefProg.LastChange() == ChangeOutcome::Unknown ? ChangeOutcome::Unknown
                                                                                  : ChangeOutcome::Failed);
    // A later reading of the meter (the line came back) shows what an unclear store came to.
    if (s.usrDefProg.CacheFollowsMeter())
        for (size_t i = 0; i < outcomes.size(); ++i)
            if (outcomes[i] == ChangeOutcome::Unknown)
                outcomes[i] = s.usrDefProg.HoldsExactly(programs[i]) ? ChangeOutcome::Done : ChangeOutcome::Failed;
    // notStored counts the definite failures. For example, 5 files with 3 Done and 1 Unknown give
    // a notStored of 1: the unknown note is said, and the failure names one program. With 4 Done
    // and 1 Unknown, the failure is the unknown note alone.
    stored = static_cast<int>(std::count(outcomes.begin(), outcomes.end(), ChangeOutcome::Done));
    const int unknown = static_cast<int>(std::count(outcomes.begin(), outcomes.end(), ChangeOutcome::Unknown));
    const int notStored = count - stored - unknown;
    Say(ResFormat(txt::kProgramsRestored, {std::to_string(stored), folder}));
    const std::string unknownText = ResFormat(txt::kRestoreUnknown, {std::to_string(unknown)});
    // An empty folder gives count 0 with nothing stored, which counts as success.
    if (stored == count) return kOk;
    if (notStored == 0) return Fail(kFailed, unknownText);
    if (unknown) Say(unknownText);
    return Fail(kFailed, ResFormat(txt::kCliNotAllRestored, {std::to_string(notStored)}));
}

struct Action {
    const char* name;
    const char* synopsis;
    const char* description;
    // Exactly this many positional arguments are required, except for delete --all, which takes
    // none.
    int positional;  // the arguments it takes
};

// The names are all distinct, so their order does not affect which action matches.
const Action kActions[] = {
    {"list", "[--port N --baud RATE] [--json]", "Die Programme des Messgeräts.", 0},
    {"get", "NR --out DATEI [--port N --baud RATE] [--json]",
     "Schreibt das Programm NR des Messgeräts in eine Programmdatei (\"-\": die Standardausgabe).", 1},
    {"put", "DATEI [--port N --baud RATE] [--json]",
     "Speichert das Programm einer Programmdatei (\"-\": die Standardeingabe) im Messgerät, neu oder an Stelle "
     "des Programms mit derselben Nummer, nach den Prüfungen des Programmeditors.", 1},
    {"delete", "NR | --all [--port N --baud RATE] [--json]", "Löscht das Programm NR oder alle Programme des Messgeräts.", 1},
    {"backup", "ORDNER [--port N --baud RATE] [--json]",
     "Sichert alle Programme des Messgeräts als \"PROG NR.csv\" in einen Ordner; die vorige Sicherung dort wird "
     "erst ersetzt, wenn die neue vollständig ist.", 1},
    {"restore", "ORDNER [--port N --baud RATE] [--json]",
     "Speichert alle Programmdateien eines Ordners im Messgerät; jede Datei wird vorher gelesen und geprüft.", 1},
};

}  // namespace

int Programs(const QStringList& args)
{
    const Action* action = nullptr;
    for (const Action& a : kActions)
        if (!args.isEmpty() && args.front() == a.name) action = &a;
    if (!action) {
        if (!args.isEmpty() && (args.front() == "--help" || args.front() == "-h")) {
            std::cout << kProgramsUsage;
            return kOk;
        }
        // No CommandLine parsed --json here, so JSON mode is set from the raw arguments. That way
        // even this usage failure follows the requested output format.
        Output::Get().SetJson(args.contains("--json"));
        std::cerr << kProgramsUsage;
        return Fail(kUsage, args.isEmpty() ? "" : ResFormat(txt::kCliUnknownCommand, {"programs " + args.front().toStdString()}));
    }
    const std::string name = action->name;
    CommandLine line("programs " + name, action->synopsis, action->description);
    line.AddMeterOptions();
    if (name == "get") line.Add({"o", "out"}, "DATEI", "die Programmdatei, die geschrieben wird (\"-\": die Standardausgabe)");
    if (name == "delete") line.Add({"all"}, "", "alle Programme des Messgeräts löschen");
    line.AddJson(name == "list" ? "die Programme als JSON" : "das Ergebnis als JSON");
    int exit = 0;
    MeterPlace place;
    // --all is looked for in the raw arguments before parsing, because it changes how many
    // positional arguments delete accepts.
    const bool all = args.contains("--all");
    const int positional = name == "delete" && all ? 0 : action->positional;
    // args.mid(1) drops the action name before the options and positional arguments are parsed.
    if (!line.Parse(args.mid(1), exit, positional, positional) || !TakeMeterPlace(line, place, exit)) return exit;
    const bool json = line.IsSet("json");
    const std::vector<std::string> words = line.Positional();

    Session session;
    Services& s = session.services;
    CUsrDefProg& programs = s.usrDefProg;
    // Restore reads and checks its files before it opens the meter session itself, so it is
    // handled before any meter access here.
    if (name == "restore") {
        int stored = 0, count = 0;
        const int restored = Restore(session, place, words.front(), stored, count);
        if (restored == kOk && json) Output::Get().Print(QJsonObject{{"folder", JsonText(words.front())}, {"stored", stored}, {"files", count}});
        return restored;
    }
    // The file is read and checked like the editor would check it before the meter is searched for
    // at all.
    if (name == "put") {
        UserProgram p;
        if (const int read = ReadProgram(words.front(), session, p); read != kOk) return read;
        if (!CheckLikeTheEditor(p, s)) return Fail(kFailed, "");
        if (const int read = ReadMeterPrograms(s, place); read != kOk) return read;
        if (!StoreInMeter(programs, p)) return Fail(kFailed, "");
        Say(ResText(1160));
        if (json) Output::Get().Print(QJsonObject{{"stored", JsonNumber(p[prog::NO])}});
        return kOk;
    }
    // Deleting all programs needs no reading of the programs, only an open session.
    if (name == "delete" && all) {
        if (const int opened = OpenMeterSession(s, place); opened != kOk) return opened;
        if (const MeterResult deleted = programs.DeleteAll(); !deleted)
            return Fail(MeterFailureCode(deleted), ResText(1100), deleted.reasons);
        if (json) Output::Get().Print(QJsonObject{{"deleted", "all"}});
        return kOk;
    }
    // For get, the output is set up and checked for writing before the meter is contacted.
    std::unique_ptr<OutputFile> out;
    if (name == "get") {
        if (!line.IsSet("out") || line.Value("out").empty()) return line.Usage(ResText(txt::kCliOutMissing));
        out = std::make_unique<OutputFile>(line.Value("out"));
        if (json && out->ToStdout()) return line.Usage(ResText(txt::kCliJsonAndStdout));
        if (const int writable = out->Check(1088); writable != kOk) return writable;
    }
    // A backup folder that does not exist yet is checked for writability here. An existing folder
    // is checked by FolderReplacement in Backup.
    if (name == "backup" && !DirectoryExists(words.front()))
        if (const std::string problem = WriteProblem(words.front()); !problem.empty())
            return Fail(kFileError, FileFailure(1088, words.front(), problem));
    // One read of the meter's programs serves list, backup, delete by number and get.
    if (const int read = ReadMeterPrograms(s, place); read != kOk) return read;
    if (name == "list") return List(s, json);
    if (name == "backup") {
        std::vector<std::string> saved;
        const int done = Backup(s, words.front(), saved);
        if (done == kOk && json) {
            QJsonArray files;
            for (const std::string& f : saved) files.append(JsonText(f));
            Output::Get().Print(QJsonObject{{"folder", JsonText(words.front())}, {"files", files}});
        }
        return done;
    }
    if (name == "delete") {
        const MeterResult deleted = programs.Delete(words.front());
        if (deleted) {
            if (json) Output::Get().Print(QJsonObject{{"deleted", JsonNumber(words.front())}});
            return kOk;
        }
        std::vector<std::string> reasons = deleted.reasons;
        // The note about an unknown outcome goes ahead of the meter's own reasons.
        if (programs.LastChange() == ChangeOutcome::Unknown) reasons.insert(reasons.begin(), ResText(txt::kDeleteUnknown));
        return Fail(MeterFailureCode(deleted), ResText(1097), reasons);
    }
    // get
    UserProgram p;
    // A number that is not in the read programs is said by name, then the general failure follows.
    if (!programs.GetProgramMeter(p, words.front())) {
        Say(ResFormat(txt::kProgramNotInMeter, {words.front()}));
        return FailWith(1103);
    }
    // The folder "." is paired with the full output path given on the command line.
    if (!FilesOf(".", session).SaveToFile(p, out->Path())) {
        const std::string problem = WriteProblem(out->Path());
        return Fail(kFileError, FileFailure(1088, out->Shown(), problem.empty() ? ResText(txt::kReasonNotWritten) : problem));
    }
    if (const int finished = out->Finish(); finished != kOk) return finished;
    // Only a real file is recorded in the audit, under the program's number.
    if (!out->ToStdout()) s.Audit(AuditAction::ProgramFileWritten, out->Path(), p[prog::NO]);
    if (json) Output::Get().Print(QJsonObject{{"file", JsonText(out->Path())}, {"program", ProgramJson(p)}});
    return kOk;
}

int ProgramShow(const QStringList& args)
{
    // Only the subcommand "show" is accepted. "--help" or "-h" prints the usage and exits 0, and
    // anything else prints it to stderr with kUsage.
    if (args.isEmpty() || args.front() != "show") {
        if (!args.isEmpty() && (args.front() == "--help" || args.front() == "-h")) {
            std::cout << "Aufruf: kelvra-cli program show DATEI [--json]\n";
            return kOk;
        }
        std::cerr << "Aufruf: kelvra-cli program show DATEI [--json]\n";
        return kUsage;
    }
    CommandLine line("program show", "DATEI [--json]",
                     "Die 35 Elemente einer Programmdatei (\"-\": die Standardeingabe) mit ihren Namen, oder als JSON.");
    line.AddJson();
    int exit = 0;
    // args.mid(1) drops "show". Exactly one file argument is required.
    if (!line.Parse(args.mid(1), exit, 1, 1)) return exit;
    Session session;
    UserProgram p;
    if (const int read = ReadProgram(line.Positional().front(), session, p); read != kOk) return read;
    if (line.IsSet("json")) {
        Output::Get().Print(ProgramJson(p));
        return kOk;
    }
    // Prints every element by index with its name padded to 10 columns, including empty ones.
    for (size_t i = 0; i < prog::kElements; ++i) std::cout << PadLabel(prog::ElementName(i), 10) << p[i] << "\n";
    return kOk;
}

int Calc(const QStringList& args)
{
    CommandLine line("calc", "X1,Y1 X2,Y2 ... [--json]",
                     "Die Kalibriergerade aus 3 bis 10 Wertepaaren (Konzentration, Extinktion) und ihre Kennzahlen, wie "
                     "der Programmeditor sie zeigt, dazu E0 und SLOPE, wie \"Übernehmen\" sie ins Programm schreibt.");
    line.AddJson();
    int exit = 0;
    // A word with a comma is a pair, even one that starts with "-" (a negative number); the others
    // are options or a pair without a comma (refused below).
    QStringList options, pairs;
    // Splits the words into pairs and options: any word with a comma is a pair, and so is any word
    // not starting with "-". So "-0.5,0.1" is a pair, "--json" is an option, and "3" lands among
    // the pairs, where it is refused below.
    for (const QString& w : args) (w.contains(',') || !w.startsWith('-') ? pairs : options) << w;
    if (!line.Parse(options, exit, 0, 0)) return exit;
    std::vector<std::string> xTexts, yTexts;
    for (const QString& pair : pairs) {
        const qsizetype comma = pair.indexOf(',');
        if (comma < 0) return line.Usage(ResFormat(txt::kCliNotAPair, {pair.toStdString()}));
        xTexts.push_back(pair.left(comma).toStdString());
        yTexts.push_back(pair.mid(comma + 1).toStdString());
    }
    // Only the upper limit of ten pairs is checked in this function.
    if (xTexts.size() > 10) return line.Usage(ResText(txt::kCliTooManyPairs));
    // The pairs, the figures and the transferred values exactly as the editor shows them.
    std::vector<double> x, y;
    std::string refusal;
    StderrReporter reporter;
    const CMath math;
    const CCalibration calibration(math, reporter);
    CalLine cal;
    if (!ReadCalPairs(xTexts, yTexts, x, y, refusal) || !CalculateLine(calibration, x, y, cal, refusal))
        return Fail(kFailed, PlainLineEnds(refusal));
    // The nine figures are formatted as the editor shows them, with the unit "mg/l".
    const std::array<std::string, 9> shown = CalFigureTexts(cal, "mg/l");
    // These arrays run in parallel: index i of numbers, names, descriptions, keys and shown all
    // refer to the same figure.
    const double numbers[9] = {cal.a0, cal.a1, cal.ym, cal.xm, static_cast<double>(cal.n), cal.sx0, cal.vx0, cal.xn, cal.xb};
    const int names[9] = {1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131};
    const int descriptions[9] = {1132, 1133, 1134, 1134, 1135, 1136, 1137, 1138, 1139};
    const char* const keys[9] = {"intercept", "slope", "meanAbsorbance", "meanConcentration", "points",
                                 "methodStandardDeviation", "methodVariationCoefficient", "detectionLimit",
                                 "determinationLimit"};
    // E0 and SLOPE are the intercept a0 and the slope a1, formatted as the text that gets
    // transferred into the program.
    const std::string e0 = CalTransferText(cal.a0), slope = CalTransferText(cal.a1);
    if (line.IsSet("json")) {
        QJsonObject figures;
        for (int i = 0; i < 9; ++i)
            figures.insert(keys[i], QJsonObject{{"symbol", JsonText(ResText(names[i]))},
                                                {"value", std::isfinite(numbers[i]) ? QJsonValue(numbers[i]) : QJsonValue(QJsonValue::Null)},
                                                {"shown", JsonText(shown[i])}});
        Output::Get().Print(QJsonObject{{"figures", figures},
                                        {"e0", JsonNumber(e0)}, {"e0Text", JsonText(e0)},
                                        {"slope", JsonNumber(slope)}, {"slopeText", JsonText(slope)}});
        return kOk;
    }
    // Each line shows the symbol padded to 4 columns, the description padded to 28, and the shown
    // value.
    for (int i = 0; i < 9; ++i)
        std::cout << Pad(ResText(names[i]), 4) << Pad(ResText(descriptions[i]), 28) << "= " << shown[i] << "\n";
    std::cout << "\n" << PadLabel("E0", 7) << e0 << "\n" << PadLabel("SLOPE", 7) << slope << "\n";
    return kOk;
}

}  // namespace kelvra::cli
