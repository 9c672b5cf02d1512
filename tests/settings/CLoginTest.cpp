/*
 * Tests CLogin's user-name rules and the pure helpers of MenuState: which menus and buttons each
 * application state enables, conversion between twips and pixels, and the version caption.
 */
#include "settings/CLogin.h"

#include <gtest/gtest.h>

#include "settings/MenuState.h"

namespace kelvra {
namespace {

TEST(CLogin, UserNameRules)
{
    // A new login is not successful, searches for a device, and has an empty name.
    CLogin login;
    EXPECT_FALSE(login.Successful());
    EXPECT_TRUE(login.SearchDevice());
    EXPECT_EQ(login.UserName(), "");
    // An empty name is stored as "---". Blanks are kept, a ";" becomes ".", and the name is cut to
    // 15 characters counted as characters, so umlauts are not split.
    const struct { const char* given; const char* stored; } cases[] = {
        {"", "---"}, {"Meier", "Meier"}, {"  ", "  "}, {"12345678901234567890", "123456789012345"},
        {"a;b", "a.b"},  // whatever way the name came in
        {"Jürgen Müllerßöä", "Jürgen Müllerßö"},  // 15 characters, not bytes
    };
    for (const auto& c : cases) {
        login.SetUserName(c.given);
        EXPECT_EQ(login.UserName(), c.stored) << c.given;
    }
}

TEST(MenuState, AvailabilityByState)
{
    using M = MenuAvailability;
    // Builds the expected availability. One flag sets both the programs menu and its button, and
    // another sets the save, print and export buttons together.
    const auto make = [](bool imp, bool ph, bool turb, bool progs, bool impBtn, bool docBtns) {
        M m;
        m.import = imp;
        m.calProtPH = ph;
        m.calProtTurb = turb;
        m.programs = progs;
        m.usrProgsButton = progs;
        m.importButton = impBtn;
        m.saveButton = m.printButton = m.exportButton = docBtns;
        return m;
    };
    // The MenuInputs values are given positionally, in the struct's declared order.
    const struct { const char* state; MenuInputs in; M want; } cases[] = {
        {"online Nebo, doc", {true, true, false, true, false, 1, true}, make(true, false, true, false, true, true)},
        {"online Nebo, no doc", {true, true, false, true, false, 0, true}, make(true, false, true, false, false, false)},
        {"online photometer with pH", {true, false, true, false, false, 1, true}, make(true, true, false, true, true, true)},
        {"online DEVICENAME", {true, false, true, true, false, 1, true}, make(true, true, true, true, true, true)},
        {"online STD: neither", {true, false, false, false, false, 1, true}, make(true, false, false, true, true, true)},
        {"offline", {false, false, false, false, false, 1, true}, make(false, true, true, true, false, true)},
        {"offline single model", {false, false, false, false, true, 1, true}, make(false, false, true, false, false, true)},
        {"online, single model ignored", {true, false, true, true, true, 1, true}, make(true, true, true, true, true, true)},
        {"last doc unloading", {true, false, true, true, false, 1, false}, make(true, true, true, true, false, false)},
        {"two docs, one unloading", {true, false, true, true, false, 2, false}, make(true, true, true, true, true, true)},
    };
    for (const auto& c : cases) EXPECT_EQ(ComputeMenus(c.in), c.want) << c.state;
}

TEST(MenuState, TwipsAndVersion)
{
    // 1440 twips make one inch: 1000 × 96 / 1440 = 66.7 gives 67, and 6500 gives 433.3, so 433.
    // One inch at 120 dpi is 120 pixels.
    EXPECT_EQ(TwipsToPixels(1000, 96), 67);
    EXPECT_EQ(TwipsToPixels(6500, 96), 433);
    EXPECT_EQ(TwipsToPixels(1440, 120), 120);
    EXPECT_DOUBLE_EQ(PixelsToTwips(96, 96), 1440);
    EXPECT_EQ(VersionText("Version", 5, 0, 1), "Version 5.01");
    // Minor version and build are appended unpadded: 5, 0, 1 gives "5.01" and 1, 2, 10 gives
    // "1.210".
    EXPECT_EQ(VersionText("Version", 1, 2, 10), "Version 1.210");
}

}  // namespace
}  // namespace kelvra
