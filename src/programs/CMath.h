#pragma once
// Arithmetic over arrays of doubles for the calibration line and the editor's chart. Stateless;
// one shared instance. An operation given a count reads the elements 0 to count - 1 and fails
// (false, silently) when the array is shorter; a count of 0 or less gives 0 for the sums and the
// start value for the maximum and minimum.
#include <cstdint>
#include <vector>

namespace kelvra {

class CMath {
public:
    // The largest of `dblStart` and the elements; ties keep the earlier value.
    bool ArrayMax(double& dblArrayMax, const std::vector<double>& dblArray, int16_t intCnt, double dblStart) const;
    bool ArrayMin(double& dblArrayMin, const std::vector<double>& dblArray, int16_t intCnt, double dblStart) const;
    bool ArraySum(double& dblArraySum, const std::vector<double>& dblArray, int16_t intCnt) const;
    // Sum of (a[i] - dblOffs)².
    bool ArraySquareSumOffs(double& dblArraySquareSumOffs, const std::vector<double>& dblArray, double dblOffs,
                            int16_t intCnt) const;
    // Sum of (x[i] - dblOffsX)·(y[i] - dblOffsY).
    bool ArrayProductSumOffs(double& dblArrayProductSumOffs, const std::vector<double>& dblArrayX,
                             const std::vector<double>& dblArrayY, double dblOffsX, double dblOffsY,
                             int16_t intCnt) const;
    // c[0] + c[1]·x + ... + c[intPolyOrder - 1]·x^(intPolyOrder - 1), by Horner's scheme.
    bool PolynomValue(double& dblPolynomValue, double dblX, const std::vector<double>& dblCoeffs,
                      int16_t intPolyOrder) const;
};

}  // namespace kelvra
