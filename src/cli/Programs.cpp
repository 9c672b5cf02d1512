// kelvra-cli programs, program show and calc: the photometer's user programs and the
// calibration line, for labs that script their method management.
#include <algorithm>
#include <QFileInfo>
#include <chrono>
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

constexpr const char* kProgramsUsage =
    "Aufruf: kelvra-cli programs list [--json]\n"
    "        kelvra-cli programs get NR --out DATEI\n"
    "        kelvra-cli programs put DATEI\n"
    "        kelvra-cli programs delete NR | delete --all\n"
    "        kelvra-cli programs backup ORDNER | restore ORDNER\n"
    "  jeweils mit [--port N --baud RATE] für ein Messgerät an bekannter Schnittstelle\n";

// The message a window shows for the failure, on stderr.
int Fail(int id)
{
    std::cerr << PlainLineEnds(ResText(id)) << std::endl;
    return 1;
}

bool Refuse(int id)
{
    Fail(id);
    return false;
}

int Usage(const char* usage)
{
    std::cerr << usage;
    return 2;
}

std::string Pad(const std::string& text, size_t width)
{
    std::string out = text;
    for (size_t n = Utf8Length(text); n < width; ++n) out += ' ';
    return out + " ";
}

// A program file on the command line: its folder and its name there.
ProgramFiles FilesOf(const std::string& folder, Session& session)
{
    return ProgramFiles(folder, session.reporter, *session.services.env.trash);
}

bool ReadProgramFile(const std::string& path, Session& session, UserProgram& program)
{
    const QFileInfo file(QString::fromStdString(path));
    ProgramFiles files = FilesOf(file.absolutePath().toStdString(), session);
    return files.ReadFromFile(program, file.fileName().toStdString());
}

// The checks the editor makes before it saves a program, with its messages.
bool CheckLikeTheEditor(const UserProgram& p, Services& s)
{
    const std::string refusal = ProgramRefusal(p, CCalibration(s.math, s.reporter));
    if (refusal.empty()) return true;
    std::cerr << PlainLineEnds(refusal) << std::endl;
    return false;
}

// Finds the meter and reads its programs, saying "n of N" now and then as the wait window does.
bool ReadMeterPrograms(Services& s, int16_t port, const std::string& baud)
{
    if (!Recognise(s, port, baud)) return false;
    auto lastShown = std::chrono::steady_clock::now();
    const MeterResult read = s.usrDefProg.Update([&](int done, int total) {
        const auto t = std::chrono::steady_clock::now();
        if (t - lastShown > std::chrono::milliseconds(500)) {
            std::cerr << ResFormat(txt::kReadingPrograms, {std::to_string(done + 1), std::to_string(total)}) << std::endl;
            lastShown = t;
        }
    });
    if (read) return true;
    Fail(1150);
    SayReasons(read);
    return false;
}

std::vector<std::string> MeterNumbers(const CUsrDefProg& programs)
{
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
    const bool exists = programs.AlreadyExistsMeter(p[prog::NO]);
    const MeterResult stored = exists ? programs.Modify(p) : programs.AddNew(p);
    if (stored) return true;
    Fail(exists ? 1106 : 1088);
    if (programs.LastChange() == ChangeOutcome::Unknown) Fail(txt::kStoreUnknown);
    SayReasons(stored);
    return false;
}

int List(Services& s, bool json)
{
    std::vector<UserProgram> shown;
    for (const std::string& no : MeterNumbers(s.usrDefProg)) {
        shown.emplace_back();
        s.usrDefProg.GetProgramMeter(shown.back(), no);
    }
    const size_t columns[] = {prog::NO, prog::MODEL, prog::FORM, prog::UNIT, prog::MRB, prog::MRE};
    if (json) {
        std::cout << "[";
        for (size_t i = 0; i < shown.size(); ++i) {
            std::cout << (i ? ",\n " : "\n ") << "{";
            for (size_t c = 0; c < std::size(columns); ++c)
                std::cout << (c ? ", " : "") << JsonString(prog::ElementName(columns[c])) << ": "
                          << JsonString(shown[i][columns[c]]);
            std::cout << "}";
        }
        std::cout << "]\n";
        return 0;
    }
    std::cout << Pad("NO", 4) << Pad("MODEL", 6) << Pad("FORM", 10) << Pad("UNIT", 8) << "MRB - MRE\n";
    for (const UserProgram& p : shown)
        std::cout << Pad(p[prog::NO], 4) << Pad(p[prog::MODEL], 6) << Pad(p[prog::FORM], 10) << Pad(p[prog::UNIT], 8)
                  << p[prog::MRB] << " - " << p[prog::MRE] << "\n";
    return 0;
}

// A file a backup writes: "PROG 901.csv".
bool IsBackupFile(const std::string& name)
{
    if (name.size() != 12 || name.rfind("PROG ", 0) != 0 || name.substr(8) != ".csv") return false;
    return std::all_of(name.begin() + 5, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

// The meter's programs as a new set that takes the old backup's place only when complete.
int Backup(Services& s, const std::string& folder)
{
    FolderReplacement set;
    std::string error;
    if (!set.Open(folder, IsBackupFile, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    int saved = 0;
    for (const std::string& no : MeterNumbers(s.usrDefProg)) {
        UserProgram p;
        if (!s.usrDefProg.GetProgramMeter(p, no) || !s.usrDefProg.SaveToFile(p, ProgramFiles::WithExtension(ProgramFiles::ProposedPath(set.Staging(), no))))
            return Fail(1088);
        ++saved;
    }
    if (!set.Commit(error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    std::cerr << ResFormat(txt::kProgramsSaved, {std::to_string(saved), folder}) << std::endl;
    return 0;
}

int Restore(Session& session, int16_t port, const std::string& baud, const std::string& folder)
{
    Services& s = session.services;
    ProgramFiles files = FilesOf(folder, session);
    std::vector<std::string> numbers(ProgramFiles::kMaxListed), names(ProgramFiles::kMaxListed);
    int16_t count = 0;
    if (!files.ListPC(numbers, names, count)) return Fail(1164);
    std::vector<UserProgram> programs(count);
    // Every file is read and checked before the meter is changed at all.
    for (int16_t i = 0; i < count; ++i) {
        if (!files.ReadFromFile(programs[i], names[i])) {
            std::cerr << names[i] << ": " << ResText(1103) << std::endl;
            return 1;
        }
        if (!CheckLikeTheEditor(programs[i], s)) {
            std::cerr << names[i] << std::endl;
            return 1;
        }
    }
    if (!ReadMeterPrograms(s, port, baud)) return 1;
    // Counted from what the meter shows: a store whose answer was lost counts when the meter
    // holds the program, and one the meter could not show is counted apart.
    int stored = 0, unknown = 0;
    for (const UserProgram& p : programs) {
        if (StoreInMeter(s.usrDefProg, p)) ++stored;
        else if (s.usrDefProg.LastChange() == ChangeOutcome::Unknown) ++unknown;
    }
    std::cerr << ResFormat(txt::kProgramsRestored, {std::to_string(stored), folder}) << std::endl;
    if (unknown) std::cerr << ResFormat(txt::kRestoreUnknown, {std::to_string(unknown)}) << std::endl;
    return stored == count ? 0 : 1;
}

}  // namespace

int Programs(const Args& given)
{
    Args args = given;
    const bool json = TakeFlag(args, "--json");
    const bool all = TakeFlag(args, "--all");
    int16_t port = 0;
    std::string baud, out;
    if (TakePort(args, port, baud) != PortArgs::Ok || !TakeValue(args, "--out", out) || args.empty())
        return Usage(kProgramsUsage);
    const std::string action = args.front();
    args.erase(args.begin());
    const bool valid = (action == "list" && args.empty() && !all && out.empty()) ||
                       (action == "get" && args.size() == 1 && !out.empty() && !all && !json) ||
                       (action == "delete" && (args.size() == 1) != all && args.size() <= 1 && out.empty() && !json) ||
                       ((action == "put" || action == "backup" || action == "restore") && args.size() == 1 &&
                        out.empty() && !all && !json);
    if (!valid) return Usage(kProgramsUsage);

    Session session;
    Services& s = session.services;
    CUsrDefProg& programs = s.usrDefProg;
    if (action == "restore") return Restore(session, port, baud, args.front());
    if (action == "put") {
        UserProgram p;
        if (!ReadProgramFile(args.front(), session, p)) return Fail(1103);
        if (!CheckLikeTheEditor(p, s) || !ReadMeterPrograms(s, port, baud) || !StoreInMeter(programs, p)) return 1;
        std::cerr << ResText(1160) << std::endl;
        return 0;
    }
    if (action == "delete" && all) {
        if (!Recognise(s, port, baud)) return 1;
        const MeterResult deleted = programs.DeleteAll();
        if (deleted) return 0;
        Fail(1100);
        SayReasons(deleted);
        return 1;
    }
    if (!ReadMeterPrograms(s, port, baud)) return 1;
    if (action == "list") return List(s, json);
    if (action == "backup") return Backup(s, args.front());
    if (action == "delete") {
        const MeterResult deleted = programs.Delete(args.front());
        if (deleted) return 0;
        Fail(1097);
        if (programs.LastChange() == ChangeOutcome::Unknown) Fail(txt::kDeleteUnknown);
        SayReasons(deleted);
        return 1;
    }
    // get
    UserProgram p;
    if (!programs.GetProgramMeter(p, args.front())) {
        std::cerr << ResFormat(txt::kProgramNotInMeter, {args.front()}) << std::endl;
        return Fail(1103);
    }
    return programs.SaveToFile(p, out) ? 0 : Fail(1088);
}

int ProgramShow(const Args& given)
{
    Args args = given;
    const bool json = TakeFlag(args, "--json");
    if (args.size() != 2 || args.front() != "show") return Usage("Aufruf: kelvra-cli program show DATEI [--json]\n");
    Session session;
    UserProgram p;
    if (!ReadProgramFile(args[1], session, p)) return Fail(1103);
    std::cout << (json ? "{" : "");
    for (size_t i = 0; i < prog::kElements; ++i) {
        if (json)
            std::cout << (i ? ",\n " : "") << JsonString(prog::ElementName(i)) << ": " << JsonString(p[i]);
        else
            std::cout << PadLabel(prog::ElementName(i), 10) << p[i] << "\n";
    }
    std::cout << (json ? "}\n" : "");
    return 0;
}

int Calc(const Args& given)
{
    Args args = given;
    const bool json = TakeFlag(args, "--json");
    constexpr const char* kUsage = "Aufruf: kelvra-cli calc X1,Y1 X2,Y2 ... (3 bis 10 Wertepaare) [--json]\n";
    std::vector<std::string> xTexts, yTexts;
    for (const std::string& pair : args) {
        const size_t comma = pair.find(',');
        if (comma == std::string::npos) return Usage(kUsage);
        xTexts.push_back(pair.substr(0, comma));
        yTexts.push_back(pair.substr(comma + 1));
    }
    if (xTexts.size() > 10) return Usage(kUsage);
    // The pairs, the figures and the transferred values exactly as the editor shows them.
    std::vector<double> x, y;
    std::string refusal;
    StderrReporter reporter;
    const CMath math;
    const CCalibration calibration(math, reporter);
    CalLine line;
    if (!ReadCalPairs(xTexts, yTexts, x, y, refusal) || !CalculateLine(calibration, x, y, line, refusal)) {
        if (!refusal.empty()) std::cerr << PlainLineEnds(refusal) << std::endl;
        return 1;
    }
    const std::array<std::string, 9> shown = CalFigureTexts(line, "mg/l");
    const double numbers[9] = {line.a0, line.a1, line.ym, line.xm, static_cast<double>(line.n),
                               line.sx0, line.vx0, line.xn, line.xb};
    const int names[9] = {1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131};
    const int descriptions[9] = {1132, 1133, 1134, 1134, 1135, 1136, 1137, 1138, 1139};
    const std::string e0 = CalTransferText(line.a0), slope = CalTransferText(line.a1);
    if (json) {
        std::cout << "{";
        for (int i = 0; i < 9; ++i)
            std::cout << JsonString(ResText(names[i])) << ": {\"value\": " << ShortestNumberText(numbers[i])
                      << ", \"shown\": " << JsonString(shown[i]) << "},\n ";
        std::cout << "\"E0\": " << JsonString(e0) << ", \"SLOPE\": " << JsonString(slope) << "}\n";
        return 0;
    }
    for (int i = 0; i < 9; ++i)
        std::cout << Pad(ResText(names[i]), 4) << Pad(ResText(descriptions[i]), 28) << "= " << shown[i] << "\n";
    std::cout << "\n" << PadLabel("E0", 7) << e0 << "\n" << PadLabel("SLOPE", 7) << slope << "\n";
    return 0;
}

}  // namespace kelvra::cli
