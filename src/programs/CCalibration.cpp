#include "programs/CCalibration.h"

#include <cmath>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "programs/CMath.h"

namespace kelvra {

namespace {

// Below this share of their scale, a spread, a slope or a mean counts as zero: IEEE arithmetic
// divides by 1e-17 without complaint and would report nonsense as a result.
constexpr double kZero = 1e-12;

// The half widths of the confidence band. The slope enters the X widths by its size, so that a
// falling line (absorbance that drops with concentration) gives positive limits.
double HalfWidthXAtX(double x, double sy, double t, double a1, double xm, double qx, double n)
{
    return (sy * t / std::fabs(a1)) * std::sqrt((x - xm) * (x - xm) / qx + 1.0 / n + 1.0);
}

double HalfWidthXAtY(double y, double sy, double t, double a1, double ym, double qx, double n)
{
    return (sy * t / std::fabs(a1)) * std::sqrt((y - ym) * (y - ym) / (a1 * qx * a1) + 1.0 / n + 1.0);
}

double HalfWidthYAtX(double x, double sy, double t, double a1, double xm, double qx, double n)
{
    return a1 * HalfWidthXAtX(x, sy, t, a1, xm, qx, n);
}

double HalfWidthYAtY(double y, double sy, double t, double a1, double ym, double qx, double n)
{
    return a1 * HalfWidthXAtY(y, sy, t, a1, ym, qx, n);
}

double XFromY(double y, double a0, double a1) { return (y - a0) / a1; }

}  // namespace

bool CCalibration::TFactor(double f, double& t) const
{
    static const std::vector<double> kCoefficients = {0.673214, 1.197423, 0.822983, -0.151507};
    double v = 0;
    if (f <= 0 || !m_math.PolynomValue(v, 1.0 / f, kCoefficients, 4)) return false;
    t = std::exp(v);
    return true;
}

bool CCalibration::Calculate(double& dblA0, double& dblA1, double& dblYM, double& dblXM, double& dblSX0,
                             double& dblVX0, double& dblXN, double& dblXB, const std::vector<double>& dblArrayX,
                             const std::vector<double>& dblArrayY, int16_t intCnt, CalFailure* why) const
{
    CalFailure ignored = CalFailure::None;
    CalFailure& failure = why ? *why : ignored;
    failure = CalFailure::Other;
    const int16_t n = intCnt;
    if (n < 3) {
        failure = CalFailure::TooFewPairs;
        return false;
    }
    double sumX = 0, sumY = 0;
    if (!m_math.ArraySum(sumX, dblArrayX, n)) return false;
    dblXM = sumX / n;
    if (!m_math.ArraySum(sumY, dblArrayY, n)) return false;
    dblYM = sumY / n;
    double sxy = 0, qx = 0, qy = 0, sumX2 = 0, maxAbsX = 0;
    if (!m_math.ArrayProductSumOffs(sxy, dblArrayX, dblArrayY, dblXM, dblYM, n) ||
        !m_math.ArraySquareSumOffs(qx, dblArrayX, dblXM, n) || !m_math.ArraySquareSumOffs(qy, dblArrayY, dblYM, n) ||
        !m_math.ArraySquareSumOffs(sumX2, dblArrayX, 0.0, n))
        return false;
    // All X equal: no line.
    if (!(qx > kZero * sumX2)) {
        failure = CalFailure::AllXEqual;
        return false;
    }
    dblA1 = sxy / qx;
    dblA0 = dblYM - dblA1 * dblXM;
    double ssr = 0;
    for (int16_t i = 0; i < n; ++i) {
        const double r = dblArrayX[i] * dblA1 + dblA0 - dblArrayY[i];
        ssr += r * r;
    }
    if (ssr < 0) return false;
    const double sy = std::sqrt(ssr / (n - 2));
    // All Y equal, or no trend at all: the slope is zero against the spread of the values.
    if (!(std::fabs(dblA1) > kZero * std::sqrt(qy / qx))) {
        failure = CalFailure::ZeroSlope;
        return false;
    }
    dblSX0 = sy / std::fabs(dblA1);
    for (int16_t i = 0; i < n; ++i) maxAbsX = std::fmax(maxAbsX, std::fabs(dblArrayX[i]));
    if (!(std::fabs(dblXM) > kZero * maxAbsX)) {
        m_reporter.Error(ResText(txt::kDivisionByZero));
        failure = CalFailure::Reported;
        return false;
    }
    dblVX0 = dblSX0 * 100.0 / dblXM;
    double t = 0;
    if (!TFactor(n - 2, t)) return false;
    const double yk = dblA0 + HalfWidthYAtY(dblA0, sy, t, dblA1, dblYM, qx, n);
    dblXN = 2.0 * HalfWidthXAtY(yk, sy, t, dblA1, dblYM, qx, n);
    const double x0 = HalfWidthXAtX(0.0, sy, t, dblA1, dblXM, qx, n);
    const double yB = 2.0 * HalfWidthYAtX(x0, sy, t, dblA1, dblXM, qx, n) + dblA0;
    dblXB = HalfWidthXAtY(yB, sy, t, dblA1, dblYM, qx, n) + XFromY(yB, dblA0, dblA1);
    for (double v : {dblA0, dblA1, dblYM, dblXM, dblSX0, dblVX0, dblXN, dblXB})
        if (!std::isfinite(v)) {
            m_reporter.Error(ResText(txt::kCalculationOverflow));
            failure = CalFailure::Reported;
            return false;
        }
    failure = CalFailure::None;
    return true;
}

bool CCalibration::CheckMeasRange(float sngMRB, float sngMRE, float sngE0, float sngSlope) const
{
    for (float v : {sngMRB, sngMRE, sngE0, sngSlope})
        if (!std::isfinite(v)) return false;
    if (sngSlope == 0.0f) return false;
    // Every intermediate is a float, as the meter computes it.
    float cHigh = (2.0f - sngE0) / sngSlope;
    float cLow = (-0.2f - sngE0) / sngSlope;
    if (cLow > cHigh) std::swap(cLow, cHigh);
    if (!std::isfinite(cLow) || !std::isfinite(cHigh)) return false;
    return sngMRE <= cHigh && sngMRB >= cLow;
}

}  // namespace kelvra
