#pragma once
// A user-defined photometer program as one value: the 35 texts that travel between the meter,
// the program files, the console and the editor. Index 0 to 11 are NO ... USER, 12 to 31 the ten
// pairs of values (X1, Y1, ... X10, Y10), 32 to 34 the three switches. Every element is a plain
// text, passed to the meter and to files exactly as it stands.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvra {

namespace prog {
constexpr size_t kElements = 35;
constexpr size_t kPairs = 10;
enum Element : size_t {
    NO = 0, MODEL = 1, CUV = 2, LAMBDA = 3, MRB = 4, MRE = 5, E0 = 6, SLOPE = 7, RES = 8, FORM = 9, UNIT = 10,
    USER = 11, BLANKREQ = 32, CALPSB = 33, CALREQ = 34,
};
// Pair i (0 to 9): X is a concentration, Y an absorbance.
constexpr size_t PairX(size_t i) { return 12 + 2 * i; }
constexpr size_t PairY(size_t i) { return 13 + 2 * i; }

// The 14 elements the meter keeps, in the order of its commands and records:
// NO, MODEL, CUV, LAMBDA, MRB, MRE, E0, SLOPE, RES, FORM, UNIT, BLANKREQ, CALPSB, CALREQ.
constexpr std::array<size_t, 14> kMeterElements = {NO, MODEL, CUV, LAMBDA, MRB, MRE, E0, SLOPE, RES, FORM, UNIT,
                                                   BLANKREQ, CALPSB, CALREQ};

// The name of an element as the program file's columns call it ("NO" ... "USER", "X1", "Y1" ...
// "Y10", "BLANKREQ", "CALPSB", "CALREQ").
std::string ElementName(size_t index);

// The two headers of a program file: the full form and the older short form without switches.
inline constexpr std::string_view kFullHeader = "NO;MODEL;CUV;LAMBDA;MRB;MRE;E0;SLOPE;RES;FORM;UNIT;USER;BLANKREQ;CALPSB;CALREQ";
inline constexpr std::string_view kShortHeader = "NO;MODEL;CUV;LAMBDA;MRB;MRE;E0;SLOPE;RES;FORM;UNIT;USER";
inline constexpr std::string_view kPairsLine = "PAIRS_OF_VARIATES";
}  // namespace prog

struct UserProgram {
    std::array<std::string, prog::kElements> strProgram;

    std::string& operator[](size_t i) { return strProgram[i]; }
    const std::string& operator[](size_t i) const { return strProgram[i]; }

    // Whether an element holds a ",", ";", CR or LF: such a text would shift the values of the
    // meter's store command or the fields of the program file when they are read back.
    bool HasSeparator() const;
};

// True when `text` holds a ",", ";", CR or LF.
bool HasProgramSeparator(std::string_view text);

// The program file's text: header, values, "PAIRS_OF_VARIATES" and the ten pair lines, joined by
// CR LF, without a line end after the last line.
std::string ProgramFileText(const UserProgram& program);

// Parses a program file's text (full or short form); false when it is not a program file, with
// `program` untouched.
bool ParseProgramFile(std::string_view text, UserProgram& program);

// Whether a file's text starts with one of the two headers followed by CR LF: the cheap test that
// tells a program file from any other ".csv" file before it is read whole.
bool StartsLikeProgramFile(std::string_view text);

}  // namespace kelvra
