/*
 * Each operation checks the count with Covers before it touches an output or reads an element, so
 * a failed call leaves its output unchanged.
 */
#include "programs/CMath.h"
#include <cstddef>

namespace kelvra {

namespace {

// A count of zero or less needs no elements and passes. Otherwise the vector must hold at least
// count entries; for example, a count of 3 needs a size of 3 or more. The cast to size_t only runs
// for a positive count, so a negative count never wraps to a huge size.
bool Covers(const std::vector<double>& array, int16_t count) { return count <= 0 || array.size() >= static_cast<std::size_t>(count); }

}  // namespace

bool CMath::ArrayMax(double& dblArrayMax, const std::vector<double>& dblArray, int16_t intCnt, double dblStart) const
{
    if (!Covers(dblArray, intCnt)) return false;
    dblArrayMax = dblStart;
    for (int16_t i = 0; i < intCnt; ++i)
        if (dblArray[i] > dblArrayMax) dblArrayMax = dblArray[i];
    return true;
}

bool CMath::ArrayMin(double& dblArrayMin, const std::vector<double>& dblArray, int16_t intCnt, double dblStart) const
{
    if (!Covers(dblArray, intCnt)) return false;
    dblArrayMin = dblStart;
    // The strict < lets dblStart stand when no element is smaller: a start of 0 over all-positive
    // values gives 0.
    for (int16_t i = 0; i < intCnt; ++i)
        if (dblArray[i] < dblArrayMin) dblArrayMin = dblArray[i];
    return true;
}

bool CMath::ArraySum(double& dblArraySum, const std::vector<double>& dblArray, int16_t intCnt) const
{
    if (!Covers(dblArray, intCnt)) return false;
    dblArraySum = 0;
    for (int16_t i = 0; i < intCnt; ++i) dblArraySum += dblArray[i];
    return true;
}

bool CMath::ArraySquareSumOffs(double& dblArraySquareSumOffs, const std::vector<double>& dblArray, double dblOffs,
                               int16_t intCnt) const
{
    if (!Covers(dblArray, intCnt)) return false;
    dblArraySquareSumOffs = 0;
    for (int16_t i = 0; i < intCnt; ++i) dblArraySquareSumOffs += (dblArray[i] - dblOffs) * (dblArray[i] - dblOffs);
    return true;
}

bool CMath::ArrayProductSumOffs(double& dblArrayProductSumOffs, const std::vector<double>& dblArrayX,
                                const std::vector<double>& dblArrayY, double dblOffsX, double dblOffsY,
                                int16_t intCnt) const
{
    if (!Covers(dblArrayX, intCnt) || !Covers(dblArrayY, intCnt)) return false;
    dblArrayProductSumOffs = 0;
    for (int16_t i = 0; i < intCnt; ++i) dblArrayProductSumOffs += (dblArrayX[i] - dblOffsX) * (dblArrayY[i] - dblOffsY);
    return true;
}

bool CMath::PolynomValue(double& dblPolynomValue, double dblX, const std::vector<double>& dblCoeffs,
                         int16_t intPolyOrder) const
{
    if (!Covers(dblCoeffs, intPolyOrder)) return false;
    double v = 0;
    // Horner's scheme works from the highest coefficient down. For coefficients {1, 2, 3} and x =
    // 2, v goes 3, then 3·2+2 = 8, then 8·2+1 = 17, which equals 1 + 2·2 + 3·4. An order of zero
    // or less gives 0.
    for (int k = intPolyOrder - 1; k >= 0; --k) v = v * dblX + dblCoeffs[k];
    dblPolynomValue = v;
    return true;
}

}  // namespace kelvra
