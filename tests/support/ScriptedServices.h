#pragma once
// Everything the composition root needs, on the scripted serial world: a recording reporter and
// printer, no settings store, fixed date texts, stubs for the folders and the trash. A test
// builds `Services s(scripted.env)` and sets the meter on port 1.
#include <memory>
#include <string>
#include <vector>

#include "services/Services.h"
#include "core/CodePage.h"
#include "link/FakeSerial.h"
#include "programs/ProgramMeter.h"

namespace kelvra::test {

// A printer that keeps the printed lines; 60 lines a page, one unit per character.
struct RecordingPrinter : Printer {
    std::vector<std::string> lines;
    int pages = 0;

    int PrinterCount() override { return 1; }
    std::string DefaultPrinterName() override { return "Aufzeichnung"; }
    bool BeginDocument(std::string&) override
    {
        lines.clear();
        pages = 1;
        return true;
    }
    void SetFontSize(double) override {}
    double TextWidth(const std::string& text) override { return static_cast<double>(Utf8Length(text)); }
    double TextHeight(const std::string&) override { return 1; }
    double PrintableWidth() override { return 1000; }
    double PrintableHeight() override { return 60; }
    bool PrintLine(const std::string& text, std::string&) override
    {
        lines.push_back(text);
        return true;
    }
    bool NewPage(std::string&) override
    {
        ++pages;
        return true;
    }
    bool EndDocument(std::string&) override { return true; }
};

struct ScriptedEnvironment {
    struct NoStore : UserSettingsStore {
        std::string GetSetting(const std::string&, const std::string&, const std::string& d) override { return d; }
        void SaveSetting(const std::string&, const std::string&, const std::string&) override {}
        std::string Location() const override { return ""; }
    };
    struct FixedDates : DateTimeTexts {
        std::string ShortDate(const DateTime&) override { return "07.03.2024"; }
        std::string LongTime(const DateTime&) override { return "09:05:03"; }
    };

    ScriptedEnvironment()
    {
        env.reporter = &reporter;
        env.folders = &folders;
        env.pump = &pump;
        env.clock = &clock;
        env.dateTimes = &dates;
        env.trash = &trash;
        env.printer = &printer;
        env.makeUserStore = [](const std::string&) { return std::make_unique<NoStore>(); };
        env.makePorts = [this](PortBinding) { return std::make_unique<FakeProvider>(world); };
        // A scripted world has no database: the archive says it cannot be reached.
        env.makeDatabase = [](const db::ConnectionSettings&, std::string& error) {
            error = "no database in a scripted world";
            return std::unique_ptr<db::Connection>();
        };
        env.machineName = "test-pc";
    }
    ScriptedEnvironment(const ScriptedEnvironment&) = delete;
    ScriptedEnvironment& operator=(const ScriptedEnvironment&) = delete;

    FakeWorld world;
    FakeClock clock{world};
    FakePump pump{world};
    RecordingReporter reporter;
    FoldersStub folders;
    TrashList trash;
    FixedDates dates;
    RecordingPrinter printer;
    Environment env;
};

}  // namespace kelvra::test
