/*
 * Tests InstallationSettings, which reads Settings.ini beside the given folder through CIni afresh
 * on every call, so edits show at once. It also tests the main window's placement, saved to and
 * loaded from a UserSettingsStore under "Settings/Main…" keys. The in-memory MapStore keeps the
 * values as text under "section/key", so the test can inspect and corrupt exactly what was
 * written.
 */
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <map>

#include "settings/CIni.h"
#include "core/FileIO.h"
#include "core/Reporter.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

TEST(InstallationSettings, SingleModelModeNeedsExactlyTrue)
{
    test::TempDir dir;
    RecordingReporter reporter;
    const CIni ini(reporter);
    const InstallationSettings settings(ini, dir.Path());
    // Only the exact text "True" switches the mode on; blanks around the name and value are
    // already dropped by CIni. Other spellings such as "TRUE", "true" or "1", and a missing key,
    // give false.
    const struct { const char* line; bool on; } cases[] = {
        {"OnlyNebo650=True", true}, {"OnlyNebo650 = True ", true}, {"OnlyNebo650=TRUE", false},
        {"OnlyNebo650=true", false}, {"OnlyNebo650=1", false}, {"", false},
    };
    for (const auto& c : cases) {
        dir.Write("Settings.ini", std::string("[General]\r\n") + c.line + "\r\n");
        EXPECT_EQ(settings.OnlyNebo650(), c.on) << c.line;
    }
}

TEST(InstallationSettings, DefaultsWithoutAFileAndPathsBesideTheProgram)
{
    test::TempDir dir;
    RecordingReporter reporter;
    const CIni ini(reporter);
    const InstallationSettings settings(ini, dir.Path());
    EXPECT_EQ(settings.AppName(), "Kelvra");
    EXPECT_EQ(settings.Manufacturer(), "0");
    EXPECT_EQ(settings.Internet(), "");
    EXPECT_EQ(settings.Mail(), "");
    EXPECT_EQ(settings.Disclaimer(), kDefaultDisclaimer);
    EXPECT_EQ(settings.IniPath(), JoinPath(dir.Path(), "Settings.ini"));
    // The logo name is built from the manufacturer number, whose default "0" gives Logo_0.gif.
    // After the file sets 2, the same call gives Logo_2.gif.
    EXPECT_EQ(settings.LogoPath(), JoinPath(JoinPath(dir.Path(), "Grafics"), "Logo_0.gif"));
    EXPECT_TRUE(reporter.boxes.empty());

    // Read afresh at every use: a change shows at the next read.
    dir.Write("Settings.ini", "[About]\r\nAppName=Wasserlabor\r\n[General]\r\nManufacturer=2\r\n");
    EXPECT_EQ(settings.AppName(), "Wasserlabor");
    EXPECT_EQ(settings.LogoPath(), JoinPath(JoinPath(dir.Path(), "Grafics"), "Logo_2.gif"));
}

struct MapStore : UserSettingsStore {
    std::map<std::string, std::string> values;
    std::string GetSetting(const std::string& s, const std::string& k, const std::string& d) override
    {
        const auto it = values.find(s + "/" + k);
        return it == values.end() ? d : it->second;
    }
    void SaveSetting(const std::string& s, const std::string& k, const std::string& v) override { values[s + "/" + k] = v; }
    std::string Location() const override { return "memory"; }
};

TEST(MainPlacement, DefaultsStoresAsDecimalTextAndReadsBack)
{
    MapStore store;
    const WindowPlacement defaults = LoadMainPlacement(store);
    EXPECT_EQ(defaults.left, 1000);
    EXPECT_EQ(defaults.top, 1000);
    EXPECT_EQ(defaults.width, 6500);
    EXPECT_EQ(defaults.height, 6500);

    // Values are stored as plain decimal text: 1440 without a fraction, and 720.5 as it is.
    SaveMainPlacement(store, {1440, 720.5f, 9000, 7200});
    EXPECT_EQ(store.values["Settings/MainLeft"], "1440");
    EXPECT_EQ(store.values["Settings/MainTop"], "720.5");
    EXPECT_EQ(store.values["Settings/MainWidth"], "9000");
    EXPECT_EQ(store.values["Settings/MainHeight"], "7200");
    const WindowPlacement back = LoadMainPlacement(store);
    EXPECT_EQ(back.top, 720.5f);
    EXPECT_EQ(back.height, 7200);

    // Text that does not parse as a number falls back to the default (6500), not to 0.
    store.values["Settings/MainWidth"] = "breit";  // edited by hand: the default, not 0
    EXPECT_EQ(LoadMainPlacement(store).width, 6500);
    // Beyond single precision: no placement, and no undefined cast on the way.
    store.values["Settings/MainLeft"] = "1e300";
    store.values["Settings/MainTop"] = "-1e39";
    EXPECT_EQ(LoadMainPlacement(store).left, 1000);
    EXPECT_EQ(LoadMainPlacement(store).top, 1000);
}

}  // namespace
}  // namespace kelvra
