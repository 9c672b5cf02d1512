// The calibration line and its figures (CCalibration) on arbitrary pairs, and the range check.
// Byte 0 chooses the form of the rest: odd, the pair fields as the user types them (texts cut at
// ";", read as numbers), even, raw doubles (8 bytes each, X and Y in turn), which reach infinities,
// NaN and the smallest and largest magnitudes. Property: a line that is given has finite figures.
#include <cmath>
#include <cstring>
#include <vector>

#include "FuzzTarget.h"
#include "core/Convert.h"
#include "core/Reporter.h"
#include "programs/CCalibration.h"
#include "programs/CMath.h"

using namespace kelvra;

namespace {

// Single precision as the program file's texts give it; a double beyond its range becomes 0.
float Single(double v) { return std::isfinite(v) && std::fabs(v) <= 3.0e38 ? static_cast<float>(v) : 0.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::vector<double> values;
    if (data[0] & 1) {
        std::string_view rest = fuzz::Text(data + 1, size - 1);
        while (values.size() < 20) {
            const size_t cut = rest.find(';');
            double v = 0;
            values.push_back(TryParseNumber(rest.substr(0, cut), v) ? v : 0.0);
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
    } else {
        for (size_t at = 1; at + 8 <= size && values.size() < 20; at += 8) {
            double v = 0;
            std::memcpy(&v, data + at, 8);
            values.push_back(v);
        }
    }
    std::vector<double> x, y;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        x.push_back(values[i]);
        y.push_back(values[i + 1]);
    }

    CMath math;
    RecordingReporter reporter;
    CCalibration calibration(math, reporter);
    double a0 = 0, a1 = 0, ym = 0, xm = 0, sx0 = 0, vx0 = 0, xn = 0, xb = 0;
    if (calibration.Calculate(a0, a1, ym, xm, sx0, vx0, xn, xb, x, y, static_cast<int16_t>(x.size()))) {
        for (double v : {a0, a1, ym, xm, sx0, vx0, xn, xb}) fuzz::Expect(std::isfinite(v), "a computed figure is finite");
        calibration.CheckMeasRange(Single(xn), Single(xb), Single(a0), Single(a1));
    }
    if (values.size() >= 4) calibration.CheckMeasRange(Single(values[0]), Single(values[1]), Single(values[2]), Single(values[3]));
    double t = 0;
    if (!values.empty()) calibration.TFactor(values[0], t);
    return 0;
}
