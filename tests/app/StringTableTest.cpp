/*
 * Checks the string table: known ids give their texts, ids without text give nothing, and ResIds
 * lists every id in ascending order.
 */
#include "app/StringTable.h"

#include <gtest/gtest.h>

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
    // Ids in gaps, one just below the first and one just above the last, plus negative and zero.
    for (int id : {999, 1017, 1027, 1029, 1030, 1053, 1087, 1246, -1, 0}) {
        std::string text = "unchanged";
        // A failed lookup must leave the output argument as it was.
        EXPECT_FALSE(LoadResString(id, text)) << id;
        EXPECT_EQ(text, "unchanged");
        EXPECT_EQ(ResText(id), "");
    }
}

TEST(StringTable, IdsAreAscendingWithinTheRange)
{
    const std::vector<int> ids = ResIds();
    // 1000 to 1245 spans 246 numbers; with 226 ids, 20 of them are gaps.
    ASSERT_EQ(ids.size(), 226u);
    EXPECT_EQ(ids.front(), 1000);
    EXPECT_EQ(ids.back(), 1245);
    for (size_t i = 1; i < ids.size(); ++i) ASSERT_LT(ids[i - 1], ids[i]);
    // Every id that ResIds lists has text.
    for (int id : ids) EXPECT_FALSE(ResText(id).empty()) << id;
}

}  // namespace
}  // namespace kelvra
