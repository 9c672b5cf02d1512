#pragma once
// A CCalProtocol over the scripted serial world: a recognised meter on port 1 whose protocol
// answers a test sets, German date formats and a temporary folder for files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

#include "settings/CConfig.h"
#include "settings/CLogin.h"
#include "calprot/CCalProtocol.h"
#include "link/FakeSerial.h"
#include "support/TempDir.h"

namespace kelvra::test {

// The user's formats as a German system writes them.
struct GermanDateTimes : DateTimeTexts {
    std::string ShortDate(const DateTime& dt) override { return Print("%02d.%02d.%04d", dt.day, dt.month, dt.year); }
    std::string LongTime(const DateTime& dt) override { return Print("%02d:%02d:%02d", dt.hour, dt.minute, dt.second); }
    char DecimalSeparator() override { return ','; }
    static std::string Print(const char* format, int a, int b, int c)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, format, a, b, c);
        return buf;
    }
};

struct Folders : SpecialFolders {
    std::string documents, appData;
    std::string Documents() override { return documents; }
    std::string AppData() override { return appData; }
};

inline const std::string kSilent = "<silent>";

class CalProtocolTest : public ::testing::Test, protected FakeLink {
protected:
    CalProtocolTest()
    {
        folders.documents = dir.Path();
        folders.appData = dir.Path();
        answers = std::make_shared<std::map<std::string, std::string>>(std::map<std::string, std::string>{
            {"U.400", "\r\n!\r\n>"}, {"U.597", "\r\n2.42\r\n!\r\n>"}, {"U.596", "\r\nS-1\r\n!\r\n>"},
            {"U.592", "\r\nV2.42\r\n!\r\n>"}});
        world.ports[1].meter = [a = answers](const std::string& line) -> std::vector<Reply> {
            const auto it = a->find(line.substr(0, line.size() - 2));
            if (it == a->end()) return {{20, "\r\n?\r\n>"}};
            if (it->second == kSilent) return {};
            return {{20, it->second}};
        };
        login.SetUserName("Meier");
    }

    // Recognises a meter of that name; its protocol commands answer what `Answer` sets.
    void Connect(const std::string& deviceName)
    {
        (*answers)["U.595"] = "\r\n" + deviceName + "\r\n!\r\n>";
        std::string name, serial;
        ASSERT_EQ(device.Identify(name, serial, MeterSearch::AnyKnownMeter).code, 0);
        world.ports[1].written.clear();
    }
    // The whole answer to `command`: a payload between the lead-in and the OK terminator.
    void Answer(const std::string& command, const std::string& payload)
    {
        (*answers)[command] = "\r\n" + payload + "\r\n!\r\n>";
    }
    void AnswerRaw(const std::string& command, const std::string& bytes) { (*answers)[command] = bytes; }
    const std::vector<std::string>& Sent() { return world.ports[1].written; }

    TempDir dir;
    Folders folders;
    CLogin login;
    CConfig config{folders, reporter};
    GermanDateTimes dateTimes;
    CCalProtocol protocol{device, login, config, link, communication, dateTimes, reporter};
    std::shared_ptr<std::map<std::string, std::string>> answers;
};

}  // namespace kelvra::test
