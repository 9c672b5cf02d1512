#pragma once
// A photometer with a program store on the scripted serial line: it answers the identification
// and the program commands as a meter does, keeps what it is told to store, and can be told to
// answer one command differently once (a lost answer, a record the meter would not hand out).
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/CConfig.h"
#include "core/Platform.h"
#include "link/FakeSerial.h"
#include "programs/CUsrDefProg.h"

namespace kelvra::test {

inline const std::string kOk = "\r\n!\r\n>";
inline const std::string kRefused = "\r\n?\r\n>";

struct ProgramStore {
    std::string name = "Quantilux pH";
    std::map<std::string, std::array<std::string, 14>> programs;
    // Answers given instead of the real one, once each, by command line (without CR LF); "" is
    // no answer at all. The command still takes effect.
    std::map<std::string, std::deque<std::string>> once;

    void Add(const std::string& no, const std::string& model = "M", const std::string& calreq = "0")
    {
        programs[no] = {no, model, "16", "436", "0.0", "2.0", "0.01", "0.5", "0.01", "Fe", "mg/l", "0", "1", calreq};
    }
    static std::string Record(const std::array<std::string, 14>& p)
    {
        std::string r = p[0];
        for (size_t i = 1; i < p.size(); ++i) r += (i == 6 ? ";0;" : ";") + p[i];
        return r;
    }

    std::string Answer(const std::string& command)
    {
        const auto starts = [&](const char* prefix) { return command.rfind(prefix, 0) == 0; };
        if (command == "U.400" || command == "U.999") return kOk;
        if (command == "U.597") return "\r\n1.80" + kOk;
        if (command == "U.595") return "\r\n" + name + kOk;
        if (command == "U.596") return "\r\nS1" + kOk;
        if (command == "U.512") {
            if (programs.empty()) return kOk;
            std::string list = "\r\n";
            for (const auto& [no, p] : programs) list += no + "\r\n";
            return list.substr(0, list.size() - 2) + kOk;
        }
        if (command == "U.520") {
            programs.clear();
            return kOk;
        }
        if (starts("U.513#1,")) {
            const auto it = programs.find(command.substr(8));
            return it == programs.end() ? kRefused : "\r\n" + Record(it->second) + kOk;
        }
        if (starts("U.521#1,")) return programs.erase(command.substr(8)) ? kOk : kRefused;
        if (starts("U.500#14,") || starts("U.502#14,")) {
            std::array<std::string, 14> p;
            std::string values = command.substr(9) + ",";
            size_t n = 0;
            for (size_t at; (at = values.find(',')) != std::string::npos; values.erase(0, at + 1)) {
                if (n == p.size()) return kRefused;
                p[n++] = values.substr(0, at);
            }
            if (n != p.size() || programs.count(p[0]) != (command[4] == '2' ? 1u : 0u)) return kRefused;
            programs[p[0]] = p;
            return kOk;
        }
        return kRefused;
    }

    std::vector<Reply> operator()(const std::string& line)
    {
        const std::string command = line.substr(0, line.size() - 2);
        std::string answer = Answer(command);
        const auto it = once.find(command);
        if (it != once.end() && !it->second.empty()) {
            answer = it->second.front();
            it->second.pop_front();
        }
        if (answer.empty()) return {};
        return {{20, answer}};
    }
};

// The program of the file example: 901, model ABC12, 16 mm, 436 nm, range 0.0 to 2.0, E0 0.0,
// slope 1.0, user "lab", the pairs (0, 0.002) and (0.5, 0.101), calibration line possible.
inline UserProgram SampleProgram(const std::string& no = "901", const std::string& calreq = "0")
{
    UserProgram p;
    const char* values[] = {"", "ABC12", "16", "436", "0.0", "2.0", "0.0", "1.0", "0.01", "Fe", "mg/l", "lab"};
    for (size_t i = 0; i <= prog::USER; ++i) p[i] = values[i];
    p[prog::NO] = no;
    p[prog::PairX(0)] = "0";
    p[prog::PairY(0)] = "0.002";
    p[prog::PairX(1)] = "0.5";
    p[prog::PairY(1)] = "0.101";
    p[prog::BLANKREQ] = "0";
    p[prog::CALPSB] = "1";
    p[prog::CALREQ] = calreq;
    return p;
}

struct FoldersStub : SpecialFolders {
    std::string Documents() override { return "/nowhere/Documents"; }
    std::string AppData() override { return ""; }
};

struct TrashList : Trash {
    std::vector<std::string> moved;
    bool refuse = false;
    bool MoveToTrash(const std::string& path) override
    {
        if (!refuse) moved.push_back(path);
        return !refuse;
    }
};

// The program transfer on a scripted line with such a meter on port 1, online.
struct ProgramLine : FakeLink {
    ProgramLine()
    {
        communication.UseKnownPort(1, "4800");
        world.ports[1].meter = [store = store](const std::string& line) { return (*store)(line); };
        device.SetOnline(true);
    }
    // Identifies the meter as `name` (for the questions that depend on the meter).
    void Identify(const std::string& name)
    {
        store->name = name;
        std::string n, s;
        device.Identify(n, s, MeterSearch::AnyKnownMeter).code;
        world.ports[1].written.clear();
    }
    std::vector<std::string> Sent() const { return world.ports.at(1).written; }
    std::vector<std::string> Cached() const
    {
        std::vector<std::string> list(100);
        int16_t count = 0;
        programs.ListMeter(list, count);
        list.resize(count);
        return list;
    }

    std::shared_ptr<ProgramStore> store = std::make_shared<ProgramStore>();
    FoldersStub folders;
    TrashList trash;
    CConfig config{folders, reporter};
    CUsrDefProg programs{communication, link, device, config, reporter, trash, pump};
};

}  // namespace kelvra::test
