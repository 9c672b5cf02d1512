#pragma once
// The calibration line of a user program from pairs of values (X a concentration, Y the
// absorbance measured for it) and its figures; and the test whether a program's measuring range
// stays inside what the photometer can measure. Stateless.
#include <cstdint>
#include <vector>

namespace kelvra {

class CMath;
class Reporter;

// Why the line could not be computed. `Reported` means a message has already been shown.
enum class CalFailure { None, TooFewPairs, AllXEqual, ZeroSlope, Reported, Other };

class CCalibration {
public:
    CCalibration(const CMath& math, Reporter& reporter) : m_math(math), m_reporter(reporter) {}

    // The line y = A0 + A1·x through `intCnt` pairs (at least 3) and its figures: the means YM
    // and XM, the procedural standard deviation SX0, the procedural coefficient of variation VX0
    // in per cent, the detection limit XN and the determination limit XB (X units).
    // False, silently, for fewer than 3 pairs, all X equal or a line without slope (all Y equal);
    // false with a message when the mean of X is zero (VX0 divides by it) or a result is not a
    // finite number. A falling line gives positive SX0, XN and XB. `why`, when given, says which.
    bool Calculate(double& dblA0, double& dblA1, double& dblYM, double& dblXM, double& dblSX0, double& dblVX0,
                   double& dblXN, double& dblXB, const std::vector<double>& dblArrayX,
                   const std::vector<double>& dblArrayY, int16_t intCnt, CalFailure* why = nullptr) const;

    // Whether the measuring range from sngMRB to sngMRE lies within the concentrations that the
    // line (intercept sngE0, slope sngSlope) gives for absorbances from -0.2 to 2.0, computed in
    // single precision. False for a zero slope and for values that are not finite.
    bool CheckMeasRange(float sngMRB, float sngMRE, float sngE0, float sngSlope) const;

    // The two-sided 95 % Student-t factor for `f` degrees of freedom (an approximation good for
    // the pair counts the editor allows). Public for its tests.
    bool TFactor(double f, double& t) const;

private:
    const CMath& m_math;
    Reporter& m_reporter;
};

}  // namespace kelvra
