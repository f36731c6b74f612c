// What both benchmarks judge their figures by: the noise marks they print
// and the datatype guidelines they check. A guideline is broken when a
// paired ratio stays above its limit in every repetition: a derived
// datatype slower than packing, or than a manual copy (limit 1), and in
// halo_bench packing costlier than kPackLimit manual copies.
#pragma once

#include <optional>
#include <string>

#include "stats.hpp"

namespace bench {

constexpr double kNoisyFigure = 0.25;  // spread above which a latency or a step is marked *
constexpr double kNoisyRatio = 0.10;   // and a paired ratio

// A guideline broken: method (column_bench's method, halo_bench's case)
// over its reference, paired, above limit in every repetition.
struct Violation {
    std::string method;
    std::string reference;
    Figure ratio;  // method / reference
    double limit = 1;
};

// The violation, when ratio stays above limit in every repetition.
inline std::optional<Violation> violated(const std::string& method, const std::string& reference,
                                         const Figure& ratio, double limit = 1) {
    if (ratio.min > limit) {
        return Violation{method, reference, ratio, limit};
    }
    return std::nullopt;
}

}  // namespace bench
