// The shared objects: closing the wait window (Services::stopUpdate) reaches the running Update.
#include <gtest/gtest.h>

#include "app/Services.h"
#include "programs/ProgramMeter.h"

namespace kelvra {
namespace {

struct NoStore : UserSettingsStore {
    std::string GetSetting(const std::string&, const std::string&, const std::string& d) override { return d; }
    void SaveSetting(const std::string&, const std::string&, const std::string&) override {}
    std::string Location() const override { return ""; }
};

struct NoDates : DateTimeTexts {
    std::string ShortDate(const DateTime&) override { return ""; }
    std::string LongTime(const DateTime&) override { return ""; }
};

TEST(ServicesPrograms, ClosingTheWaitWindowStopsTheProgramUpdate)
{
    test::FakeWorld world;
    test::FakeClock clock(world);
    test::FakePump pump(world);
    RecordingReporter reporter;
    test::FoldersStub folders;
    test::TrashList trash;
    NoDates dates;
    auto store = std::make_shared<test::ProgramStore>();
    for (const char* no : {"901", "902"}) store->Add(no);
    world.ports[1].meter = [store](const std::string& line) { return (*store)(line); };
    Environment env;
    env.reporter = &reporter;
    env.folders = &folders;
    env.pump = &pump;
    env.clock = &clock;
    env.dateTimes = &dates;
    env.trash = &trash;
    env.makeUserStore = [](const std::string&) { return std::make_unique<NoStore>(); };
    env.makePorts = [&world](const InstallationSettings&) { return std::make_unique<test::FakeProvider>(world); };
    Services s(env);
    s.device.SetOnline(true);
    ASSERT_TRUE(s.usrDefProg.Update());
    EXPECT_EQ(s.usrDefProg.CachedCount(), 2);
    EXPECT_FALSE(s.usrDefProg.Update([&](int done, int) {
        if (done == 1) s.stopUpdate();
    }));
    EXPECT_EQ(s.usrDefProg.CachedCount(), 0);
}

}  // namespace
}  // namespace kelvra
