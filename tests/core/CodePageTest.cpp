/*
 * Tests the conversions between Windows-1252 bytes and UTF-8: a round trip of all 256 byte values,
 * known German and symbol characters, '?' for characters the code page lacks or for broken UTF-8,
 * and counting and cutting by characters instead of bytes.
 */
#include "core/CodePage.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(CodePage, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    // Each byte becomes exactly one character, so the count is 256.
    EXPECT_EQ(Utf8Length(utf8), 256u);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    EXPECT_TRUE(IsCp1252Representable(utf8));
}

TEST(CodePage, GermanAndSpecialCharacters)
{
    EXPECT_EQ(Cp1252ToUtf8("K\xFCvette \xB5S/cm \xB0" "C \x80"), "Küvette µS/cm °C €");
    EXPECT_EQ(Utf8ToCp1252("Ändern ß ‰"), "\xC4ndern \xDF \x89");
}

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToCp1252("a\u4E2Db\u2603c"), "a?b?c");
    EXPECT_EQ(Utf8ToCp1252("x\xFFy\xC3"), "x?y?") << "invalid UTF-8 bytes";
    EXPECT_FALSE(IsCp1252Representable("\u4E2D"));
}

TEST(CodePage, CountsAndCutsCharactersNotBytes)
{
    EXPECT_EQ(Utf8Length("Größe"), 5u);
    EXPECT_EQ(Utf8Left("Größe", 3), "Grö");
    EXPECT_EQ(Utf8Left("ab", 5), "ab");
}

}  // namespace
}  // namespace kelvra
