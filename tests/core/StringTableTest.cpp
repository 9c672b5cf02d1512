/*
 * Checks the string table: texts by id through ResText and LoadResString, the sorted id list of
 * ResIds, and ResFormat's filling of placeholders.
 */
#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvra {
namespace {

TEST(StringTable, HoldsTheTextsById)
{
    const struct { int id; const char* text; } cases[] = {
        {1000, "&Datei"}, {1002, "Ö&ffnen..."}, {1033, "Fehler"}, {1059, "Microsoft Office Excel-Arbeitsmappe"},
        {1073, "&Benutzerdefinierte Programme"}, {1095, "Frage"},
        {1212, "Der Messbereich des Quantilux-Geräts (-0,2 E bis 2,0 E) wird überschritten!"},
        {1215, "KelvraHlp_d.chm"}, {1236, "Kommentar (z.B. Einzelcharge)"}, {1245, "Kein Nebo 650 erkannt!"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResText(c.id), c.text) << c.id;
}

TEST(StringTable, GapsAndOutsideIdsHaveNoText)
{
    // Ids in gaps of the table and outside it give no text, and LoadResString then leaves its
    // output unchanged.
    for (int id : {999, 1017, 1027, 1029, 1030, 1053, 1087, 1246, -1, 0}) {
        std::string text = "unchanged";
        EXPECT_FALSE(LoadResString(id, text)) << id;
        EXPECT_EQ(text, "unchanged");
        EXPECT_EQ(ResText(id), "");
    }
}

TEST(StringTable, IdsAreAscendingAndTheClassicRangeIsComplete)
{
    const std::vector<int> ids = ResIds();
    for (size_t i = 1; i < ids.size(); ++i) ASSERT_LT(ids[i - 1], ids[i]);
    for (int id : ids) EXPECT_FALSE(ResText(id).empty()) << id;
    // The range 1000 to 1245 has 246 slots, of which 226 hold a text; the rest are the gaps.
    const auto classic = std::count_if(ids.begin(), ids.end(), [](int id) { return id >= 1000 && id <= 1245; });
    EXPECT_EQ(classic, 226);
    EXPECT_EQ(ids.front(), 1000);
    // The program's own messages stay clear of the classic range.
    for (int id : ids) EXPECT_TRUE(id <= 1245 || id >= 2000) << id;
}

TEST(StringTable, FormatFillsThePlaceholdersInOrder)
{
    EXPECT_EQ(ResFormat(txt::kConnectionLost, {PortText(3)}),
              "Die Verbindung zum Messgerät über die Schnittstelle COM 3 ist unterbrochen. Ist das Kabel gesteckt?");
    EXPECT_EQ(ResFormat(txt::kFileCannotReplace, {"a.csv", "busy"}), "Die Datei kann nicht ersetzt werden: a.csv (busy)");
    // A placeholder without an argument is filled with nothing, so the text ends after its colon
    // and space.
    EXPECT_EQ(ResFormat(txt::kInvalidBaudrate, {}), "Ungültige Baudrate: ") << "a missing argument is empty";
}

}  // namespace
}  // namespace kelvra
