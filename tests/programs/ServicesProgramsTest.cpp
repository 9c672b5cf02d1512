// The shared objects: closing the wait window (Services::stopUpdate) reaches the running Update.
#include <gtest/gtest.h>

#include "services/Services.h"
#include "support/ScriptedServices.h"

namespace kelvra {
namespace {

// Update needs the device online; the store answers as the meter on port 1 with programs 901 and
// 902.
TEST(ServicesPrograms, ClosingTheWaitWindowStopsTheProgramUpdate)
{
    test::ScriptedEnvironment scripted;
    auto store = std::make_shared<test::ProgramStore>();
    for (const char* no : {"901", "902"}) store->Add(no);
    scripted.world.ports[1].meter = [store](const std::string& line) { return (*store)(line); };
    Services s(scripted.env);
    s.device.SetOnline(true);
    // A first run with no progress callback reads both programs into the cache.
    ASSERT_TRUE(s.usrDefProg.Update());
    EXPECT_EQ(s.usrDefProg.CachedCount(), 2);
    // The callback asks to stop once the first program is done. Update then returns false and
    // leaves an empty cache rather than a partial one.
    EXPECT_FALSE(s.usrDefProg.Update([&](int done, int) {
        if (done == 1) s.stopUpdate();
    }));
    EXPECT_EQ(s.usrDefProg.CachedCount(), 0);
}

}  // namespace
}  // namespace kelvra
