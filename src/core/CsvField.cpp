#include "core/CsvField.h"

namespace kelvra {

std::string CsvField(std::string_view text, char separator)
{
    if (text.find_first_of(std::string("\"\r\n") + separator) == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace kelvra
