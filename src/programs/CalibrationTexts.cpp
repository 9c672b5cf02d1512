/*
 * Turns the calibration section's pair fields into numbers and the computed line into display
 * texts. ReadCalPairs first checks every filled field of every pair, then takes pairs from the top
 * until the first blank one. CalculateLine hands those pairs to CCalibration and turns its failure
 * reason into the message to show. CalFigureTexts and CalTransferText format the results through
 * the same Scientific pattern, so a transferred value matches the label the user sees.
 */
#include "programs/CalibrationTexts.h"

#include <algorithm>

#include "core/Convert.h"
#include "core/StringTable.h"

namespace kelvra {

namespace {

// An empty string also counts as blank, since it has no character outside space and tab.
bool IsBlankOnly(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// A pair field's number; a "," is taken as the point, as the field turns it into one on typing.
bool PairValue(const std::string& text, double& value) { return TryParseTypedNumber(text, value); }

std::string Scientific(double v) { return FormatNumber(v, "0.000E+00"); }

}  // namespace

std::string NormalisedPairText(const std::string& typed)
{
    if (IsBlankOnly(typed)) return "";
    double v = 0;
    // Text that does not parse is returned unchanged, so ReadCalPairs later refuses it and quotes
    // it in the message.
    return PairValue(typed, v) ? PlainNumberText(v) : typed;
}

bool ReadCalPairs(const std::vector<std::string>& xTexts, const std::vector<std::string>& yTexts,
                  std::vector<double>& x, std::vector<double>& y, std::string& refusal)
{
    x.clear();
    y.clear();
    refusal.clear();
    const size_t pairs = std::min(xTexts.size(), yTexts.size());
    // This check runs over every pair up to the shorter list, including pairs after the first
    // blank one, so a bad number below a gap is still refused; pairs beyond the shorter list are
    // ignored.
    for (size_t i = 0; i < pairs; ++i)
        for (const std::string* t : {&xTexts[i], &yTexts[i]}) {
            double v = 0;
            if (!IsBlankOnly(*t) && !PairValue(*t, v)) {
                refusal = ResFormat(txt::kCalPairNotNumber, {std::to_string(i + 1), *t});
                return false;
            }
        }
    size_t cut = pairs;
    for (size_t i = 0; i < pairs; ++i) {
        const bool hasX = !IsBlankOnly(xTexts[i]), hasY = !IsBlankOnly(yTexts[i]);
        if (!hasX || !hasY) {
            // Exactly one filled field sets cut to this pair so the refusal can name it; two blank
            // fields give no such note. Example: pairs 1 and 2 full, pair 3 with X only gives cut
            // 2 and the note names pair 3.
            cut = hasX != hasY ? i : pairs;
            break;
        }
        double vx = 0, vy = 0;
        // Both texts passed the first loop, so these parses succeed and their results need no
        // check.
        PairValue(xTexts[i], vx);
        PairValue(yTexts[i], vy);
        x.push_back(vx);
        y.push_back(vy);
    }
    if (x.size() >= 3) return true;
    refusal = ResText(1143);
    // A pair with one value ends the list: say so, the user may have meant more pairs.
    if (cut < pairs) refusal += "\r\n" + ResFormat(txt::kCalPairIncomplete, {std::to_string(cut + 1)});
    return false;
}

bool CalculateLine(const CCalibration& calibration, const std::vector<double>& x, const std::vector<double>& y,
                   CalLine& line, std::string& failure)
{
    failure.clear();
    CalFailure why = CalFailure::None;
    // ReadCalPairs fills x and y to the same length; the shorter size keeps n within both.
    line.n = static_cast<int>(std::min(x.size(), y.size()));
    if (calibration.Calculate(line.a0, line.a1, line.ym, line.xm, line.sx0, line.vx0, line.xn, line.xb, x, y,
                              static_cast<int16_t>(line.n), &why))
        return true;
    switch (why) {
    // The calibration has shown its own message already, so failure stays "".
    case CalFailure::Reported: break;
    case CalFailure::TooFewPairs: failure = ResText(1144) + "\r\n" + ResText(txt::kCalTooFewPairs); break;
    case CalFailure::AllXEqual: failure = ResText(1144) + "\r\n" + ResText(txt::kCalAllXEqual); break;
    case CalFailure::ZeroSlope: failure = ResText(1144) + "\r\n" + ResText(txt::kCalZeroSlope); break;
    default: failure = ResText(1144); break;
    }
    return false;
}

std::array<std::string, 9> CalFigureTexts(const CalLine& line, const std::string& unit)
{
    return {Scientific(line.a0),
            Scientific(line.a1) + "  1/(" + unit + ")",
            Scientific(line.ym),
            Scientific(line.xm) + "  " + unit,
            std::to_string(line.n),
            Scientific(line.sx0) + "  " + unit,
            FormatNumber(line.vx0, "##0.0") + "  %",
            Scientific(line.xn) + "  " + unit,
            Scientific(line.xb) + "  " + unit};
}

std::string CalTransferText(double value)
{
    double shown = 0;
    // Rounding through the displayed form keeps the four shown digits: 1.8003E-03 becomes
    // "1.800E-03", then 0.0018. If that text does not parse back, "" is returned.
    if (!TryParseNumber(Scientific(value), shown)) return "";
    return PlainNumberText(shown);
}

}  // namespace kelvra
