/*
 * Builds one CSV field: a text a spreadsheet would run as a formula gets an apostrophe in front,
 * then the field is quoted, with its quotes doubled, only when it holds a quote, CR, LF or the
 * separator.
 */
#include "core/CsvField.h"

#include <algorithm>

#include "core/Convert.h"

namespace kelvra {

namespace {

bool IsSignedNumber(std::string_view text, char decimal)
{
    double value = 0;
    if (TryParsePlainNumber(text, true, value)) return true;
    // A second try with the CSV's own decimal mark turned into a point, so "-1,5" with ',' still
    // counts as a number and gets no apostrophe.
    if (decimal == '.' || text.find(decimal) == std::string_view::npos) return false;
    std::string withPoint(text);
    std::replace(withPoint.begin(), withPoint.end(), decimal, '.');
    return TryParsePlainNumber(withPoint, true, value);
}

// Whether a spreadsheet would take the text for a formula.
bool StartsAFormula(std::string_view text, char decimal)
{
    if (text.empty()) return false;
    switch (text.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r': return true;
    case '+':
    case '-': return !IsSignedNumber(text, decimal);
    default: return false;
    }
}

}  // namespace

std::string CsvField(std::string_view text, char separator, char decimal)
{
    const std::string field = StartsAFormula(text, decimal) ? "'" + std::string(text) : std::string(text);
    if (field.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace kelvra
