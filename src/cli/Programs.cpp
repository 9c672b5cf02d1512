// kelvra-cli programs, program show and calc: the photometer's user programs and the
// calibration line, for labs that script their method management.
#include <QDir>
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
#include "programs/ProgramFiles.h"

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

// The checks the editor makes before it saves a program: every field up to UNIT filled, a number
// from 900 to 999, and a measuring range the photometer can measure with this line.
bool CheckLikeTheEditor(const UserProgram& p, Services& s)
{
    for (size_t i = prog::NO; i <= prog::UNIT; ++i)
        if (p[i].empty()) return Refuse(1159);
    double no = 0;
    if (Utf8Length(p[prog::NO]) > 3 || !TryParseNumber(p[prog::NO], no) || RoundHalfEven(no) < 900 ||
        RoundHalfEven(no) > 999)
        return Refuse(1114);
    const CCalibration calibration(s.math, s.reporter);
    if (!calibration.CheckMeasRange(static_cast<float>(LeadingNumber(p[prog::MRB])),
                                    static_cast<float>(LeadingNumber(p[prog::MRE])),
                                    static_cast<float>(LeadingNumber(p[prog::E0])),
                                    static_cast<float>(LeadingNumber(p[prog::SLOPE])))) {
        std::cerr << ResText(1212) << "\n" << ResText(1213) << std::endl;
        return false;
    }
    return true;
}

// Finds the meter and reads its programs, saying "n of N" now and then as the wait window does.
bool ReadMeterPrograms(Services& s, int16_t port, const std::string& baud)
{
    if (!Recognise(s, port, baud)) return false;
    auto lastShown = std::chrono::steady_clock::now();
    const bool read = s.usrDefProg.Update([&](int done, int total) {
        const auto t = std::chrono::steady_clock::now();
        if (t - lastShown > std::chrono::milliseconds(500)) {
            std::cerr << ResFormat(txt::kReadingPrograms, {std::to_string(done + 1), std::to_string(total)}) << std::endl;
            lastShown = t;
        }
    });
    if (!read) Fail(1150);
    return read;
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
    if (exists ? programs.Modify(p) : programs.AddNew(p)) return true;
    Fail(exists ? 1106 : 1088);
    if (programs.LastChange() == ChangeOutcome::Unknown) Fail(txt::kStoreUnknown);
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

int Backup(Services& s, const std::string& folder)
{
    if (!QDir().mkpath(QString::fromStdString(folder))) return Fail(1088);
    int saved = 0, failed = 0;
    for (const std::string& no : MeterNumbers(s.usrDefProg)) {
        UserProgram p;
        if (s.usrDefProg.GetProgramMeter(p, no) && s.usrDefProg.SaveToFile(p, JoinPath(folder, "PROG " + no + ".csv"))) {
            ++saved;
        } else {
            ++failed;
            Fail(1088);
        }
    }
    std::cerr << ResFormat(txt::kProgramsSaved, {std::to_string(saved), folder}) << std::endl;
    return failed ? 1 : 0;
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
        return programs.DeleteAll() ? 0 : Fail(1100);
    }
    if (!ReadMeterPrograms(s, port, baud)) return 1;
    if (action == "list") return List(s, json);
    if (action == "backup") return Backup(s, args.front());
    if (action == "delete") {
        if (programs.Delete(args.front())) return 0;
        Fail(1097);
        if (programs.LastChange() == ChangeOutcome::Unknown) Fail(txt::kDeleteUnknown);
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
    std::vector<double> x, y;
    for (const std::string& pair : args) {
        const size_t comma = pair.find(',');
        double xi = 0, yi = 0;
        if (comma == std::string::npos || !TryParseNumber(pair.substr(0, comma), xi) ||
            !TryParseNumber(pair.substr(comma + 1), yi))
            return Usage(kUsage);
        x.push_back(xi);
        y.push_back(yi);
    }
    if (x.size() > 10) return Usage(kUsage);
    if (x.size() < 3) return Fail(1143);

    StderrReporter reporter;
    const CMath math;
    const CCalibration calibration(math, reporter);
    double a0 = 0, a1 = 0, ym = 0, xm = 0, sx0 = 0, vx0 = 0, xn = 0, xb = 0;
    const int16_t n = static_cast<int16_t>(x.size());
    if (!calibration.Calculate(a0, a1, ym, xm, sx0, vx0, xn, xb, x, y, n)) return Fail(1144);

    // As the editor shows them: name, description, value in its format, unit.
    const std::string unit = "mg/l";
    const struct {
        int name, description;
        std::string value, suffix;
        double number;
    } results[] = {
        {1123, 1132, FormatNumber(a0, "0.000E+00"), "", a0},
        {1124, 1133, FormatNumber(a1, "0.000E+00"), "  1/(" + unit + ")", a1},
        {1125, 1134, FormatNumber(ym, "0.000E+00"), "", ym},
        {1126, 1134, FormatNumber(xm, "0.000E+00"), "  " + unit, xm},
        {1127, 1135, std::to_string(n), "", static_cast<double>(n)},
        {1128, 1136, FormatNumber(sx0, "0.000E+00"), "  " + unit, sx0},
        {1129, 1137, FormatNumber(vx0, "##0.0"), "  %", vx0},
        {1130, 1138, FormatNumber(xn, "0.000E+00"), "  " + unit, xn},
        {1131, 1139, FormatNumber(xb, "0.000E+00"), "  " + unit, xb},
    };
    // What the transfer button writes into E0 and SLOPE: four significant digits.
    auto transferred = [](double v) {
        double shown = 0;
        TryParseNumber(FormatNumber(v, "0.000E+00"), shown);
        return ShortestNumberText(shown);
    };
    if (json) {
        std::cout << "{";
        for (const auto& r : results)
            std::cout << JsonString(ResText(r.name)) << ": {\"value\": " << ShortestNumberText(r.number)
                      << ", \"shown\": " << JsonString(r.value + r.suffix) << "},\n ";
        std::cout << "\"E0\": " << JsonString(transferred(a0)) << ", \"SLOPE\": " << JsonString(transferred(a1)) << "}\n";
        return 0;
    }
    for (const auto& r : results)
        std::cout << Pad(ResText(r.name), 4) << Pad(ResText(r.description), 28) << "= " << r.value << r.suffix << "\n";
    std::cout << "\n" << PadLabel("E0", 7) << transferred(a0) << "\n" << PadLabel("SLOPE", 7) << transferred(a1) << "\n";
    return 0;
}

}  // namespace kelvra::cli
