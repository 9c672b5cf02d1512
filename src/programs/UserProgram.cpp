/*
 * Names, writes and reads the program file. ProgramFileText lays out the header, one line of 15
 * values, the pairs marker and ten X;Y lines. ParseProgramFile reverses that for both the full and
 * the short header, and fills the three switches with "0" for the short one. StartsLikeProgramFile
 * is the cheap header test. HasSeparator checks that a program's texts would survive this layout
 * when read back.
 */
#include "programs/UserProgram.h"

#include "core/Convert.h"

#include <vector>

namespace kelvra {

namespace {

constexpr std::string_view kCrLf = "\r\n";


}  // namespace

std::string prog::ElementName(size_t index)
{
    static const char* const kNames[] = {"NO", "MODEL", "CUV", "LAMBDA", "MRB", "MRE",
                                         "E0", "SLOPE", "RES", "FORM", "UNIT", "USER"};
    if (index <= USER) return kNames[index];
    // Indices 12 to 31 are pairs. The offset from PairX(0) picks X when it is even and Y when it
    // is odd, and half the offset plus one gives the pair's number: index 15 has offset 3 and
    // gives "Y2".
    if (index < BLANKREQ) return std::string((index - PairX(0)) % 2 == 0 ? "X" : "Y") + std::to_string((index - PairX(0)) / 2 + 1);
    if (index == BLANKREQ) return "BLANKREQ";
    if (index == CALPSB) return "CALPSB";
    if (index == CALREQ) return "CALREQ";
    return "";
}

bool HasProgramSeparator(std::string_view text) { return text.find_first_of(",;\r\n") != std::string_view::npos; }

bool UserProgram::HasSeparator() const
{
    for (const std::string& element : strProgram)
        if (HasProgramSeparator(element)) return true;
    return false;
}

std::string ProgramFileText(const UserProgram& p)
{
    std::string text(prog::kFullHeader);
    text += kCrLf;
    // Elements 0 to 11 each end in ";", so the switches below follow without an extra separator.
    for (size_t i = prog::NO; i <= prog::USER; ++i) text += p[i] + ";";
    // There is no ";" after CALREQ, so the line has 15 fields split by 14 separators, like the
    // full header.
    text += p[prog::BLANKREQ] + ";" + p[prog::CALPSB] + ";" + p[prog::CALREQ];
    text += kCrLf;
    text += prog::kPairsLine;
    for (size_t i = 0; i < prog::kPairs; ++i) {
        text += kCrLf;
        text += p[prog::PairX(i)] + ";" + p[prog::PairY(i)];
    }
    return text;
}

bool StartsLikeProgramFile(std::string_view text)
{
    for (std::string_view header : {prog::kFullHeader, prog::kShortHeader})
        if (text.size() >= header.size() + 2 && text.substr(0, header.size()) == header &&
            text.substr(header.size(), 2) == kCrLf)
            return true;
    return false;
}

bool ParseProgramFile(std::string_view text, UserProgram& program)
{
    // Four parts at most: the header, the values, the pairs marker, and the rest, which holds the
    // ten pair lines.
    const std::vector<std::string_view> lines = SplitLimited(text, kCrLf, 4);
    if (lines.size() < 4) return false;
    // Only these two exact headers are accepted; any other first line means the text is not a
    // program file.
    const bool shortForm = lines[0] == prog::kShortHeader;
    if (!shortForm && lines[0] != prog::kFullHeader) return false;
    if (lines[2] != prog::kPairsLine) return false;

    // The program is filled in a local copy, so a failure at any later step leaves the caller's
    // program as it was.
    UserProgram read;
    const std::vector<std::string_view> values = SplitLimited(lines[1], ";", 15);
    // The short form must have exactly 12 values and the full form exactly 15; any other count
    // refuses the file.
    if (values.size() != (shortForm ? 12u : 15u)) return false;
    for (size_t i = prog::NO; i <= prog::USER; ++i) read[i] = values[i];
    read[prog::BLANKREQ] = shortForm ? "0" : std::string(values[12]);
    read[prog::CALPSB] = shortForm ? "0" : std::string(values[13]);
    read[prog::CALREQ] = shortForm ? "0" : std::string(values[14]);

    // The last piece keeps whatever follows the tenth pair line, including a final line end, which
    // is trimmed below.
    const std::vector<std::string_view> pairs = SplitLimited(lines[3], kCrLf, prog::kPairs);
    if (pairs.size() != prog::kPairs) return false;
    for (size_t i = 0; i < prog::kPairs; ++i) {
        const std::vector<std::string_view> xy = SplitLimited(pairs[i], ";", 2);
        // A pair line without its ";" refuses the whole file.
        if (xy.size() != 2) return false;
        read[prog::PairX(i)] = xy[0];
        read[prog::PairY(i)] = xy[1];
    }
    // Editors and spreadsheets end a file with a line end; it is no part of the tenth Y, which
    // would otherwise hold a line break and keep the program from ever being stored again.
    std::string& lastY = read[prog::PairY(prog::kPairs - 1)];
    while (!lastY.empty() && (lastY.back() == '\n' || lastY.back() == '\r')) lastY.pop_back();
    program = std::move(read);
    return true;
}

}  // namespace kelvra
