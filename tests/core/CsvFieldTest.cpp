#include "core/CsvField.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// A field a spreadsheet would run as a formula gets an apostrophe before it; a number with its
// sign stays a number, and the quoting of RFC 4180 comes after the apostrophe.
TEST(CsvField, ATextThatAStartsAFormulaIsWrittenAsText)
{
    const struct {
        const char* text;
        char separator;
        char decimal;
        const char* written;
    } cases[] = {
        {"=1+2", ';', ',', "'=1+2"},
        {"=HYPERLINK(\"http://x\";\"y\")", ';', ',', "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"@SUMME(A1:A9)", ',', '.', "'@SUMME(A1:A9)"},
        {"+", ',', '.', "'+"},
        {"-", ';', ',', "'-"},
        {"-abc", ';', ',', "'-abc"},
        {"- 1", ',', '.', "'- 1"},
        {"-1e5", ',', '.', "'-1e5"},
        {"+49 30 1234", ',', '.', "'+49 30 1234"},
        {"\t=1", ',', '.', "'\t=1"},
        {"\t1", ',', '.', "'\t1"},
        {"\r=1", ',', '.', "\"'\r=1\""},
        {"-1,5", ',', '.', "\"'-1,5\""},  // no number where "," is the separator
        // Numbers are numbers, with the sign, in either decimal mark of the style.
        {"-1.5", ',', '.', "-1.5"},
        {"+3", ',', '.', "+3"},
        {"-0.02", ';', ',', "-0.02"},
        {"-1,5", ';', ',', "-1,5"},
        {"+2,30", '\t', ',', "+2,30"},
        // Everything else as before.
        {"", ';', ',', ""},
        {"1=2", ';', ',', "1=2"},
        {"<0.02", ';', ',', "<0.02"},
        {"A;B", ';', ',', "\"A;B\""},
        {"a,\"b\"", ',', '.', "\"a,\"\"b\"\"\""},
        {"Zeile\r\nzwei", ';', ',', "\"Zeile\r\nzwei\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.text, c.separator, c.decimal), c.written) << c.text;
    // Without a decimal mark of its own, a field is read with the point.
    EXPECT_EQ(CsvField("-1.5", ';'), "-1.5");
    EXPECT_EQ(CsvField("=A1", ';'), "'=A1");
}

}  // namespace
}  // namespace kelvra
