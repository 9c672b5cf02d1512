#pragma once
// The calibration section's texts, shared by the program editor and `kelvra-cli calc`: how the
// pair fields are read and tidied, the figures as the result labels show them, what "Übernehmen"
// writes into A0 and Steigung, and why a line cannot be computed. Numbers use "." whatever the
// system's locale.
#include <array>
#include <string>
#include <vector>

#include "programs/CCalibration.h"

namespace kelvra {

// A pair field's text after the user leaves it: a number (a "," counts as the point, an exponent
// is allowed) in its shortest plain form ("1.50" -> "1.5", "0,25" -> "0.25", "2e1" -> "20");
// blanks alone give ""; anything else is kept as typed, to be refused by the calculation.
std::string NormalisedPairText(const std::string& typed);

// The pairs the line is computed from: going from the first pair, pairs with both texts; the
// first pair with an empty X or Y ends the list. False with `refusal` (lines separated by
// "\r\n") when a filled field of any pair is no number, naming the first such pair, or when
// fewer than three pairs are taken.
bool ReadCalPairs(const std::vector<std::string>& xTexts, const std::vector<std::string>& yTexts,
                  std::vector<double>& x, std::vector<double>& y, std::string& refusal);

// The computed line and its figures.
struct CalLine {
    double a0 = 0, a1 = 0, ym = 0, xm = 0, sx0 = 0, vx0 = 0, xn = 0, xb = 0;
    int n = 0;
};

// Computes the line through the pairs; false with the message to show in `failure` ("" when a
// message was shown already).
bool CalculateLine(const CCalibration& calibration, const std::vector<double>& x, const std::vector<double>& y,
                   CalLine& line, std::string& failure);

// The nine result labels, A0 to XB: "1.800E-03", "1.992E-01  1/(mg/l)", ..., "5", ..., "1.5  %".
std::array<std::string, 9> CalFigureTexts(const CalLine& line, const std::string& unit);

// What "Übernehmen" writes into A0 or Steigung: the value to the four digits shown, as a plain
// decimal ("1.800E-03" gives "0.0018", "2.000E-05" gives "0.00002").
std::string CalTransferText(double value);

}  // namespace kelvra
