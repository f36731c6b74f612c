// Measuring one shape: every method in turn within each repetition, the
// figures and the paired ratios, measured again as a whole while any of them
// stays noisy.
#pragma once

#include <string>
#include <vector>

#include "options.hpp"
#include "guidelines.hpp"
#include "stats.hpp"

namespace bench {

constexpr int kRetries = 2;
constexpr long kLargePayload = 8192;  // bytes: the OSU benchmarks' large messages

// The ratios reported, numerator and denominator by method name (derived
// from the table of methods, sweep.cpp).
struct RatioSpec {
    const char* label;
    const char* numerator;
    const char* denominator;
};
extern const std::vector<RatioSpec> kRatios;
extern const std::size_t kRatioCount;

// The methods a user can move a column with, among which the fastest is
// named: every method of the table marked a candidate, in its order.
extern const std::vector<std::string> kCandidates;

// The datatype guidelines: a method that moves the column by a derived
// datatype should be no slower than packing it and sending the packed
// bytes, nor than copying it by hand into a contiguous buffer.
extern const std::vector<std::string> kGuidelineReferences;

// Whether each method of the table is timed: all, or those --methods names.
std::vector<bool> timedMethods(const Options& opt);

struct ShapeResult {
    Shape shape;
    std::vector<bool> timed;  // [method]: measured; the others have no figure
    long bytes = 0;
    int iterations = 0;  // timed round trips per block
    int attempts = 0;    // measurements of the whole shape, retries included
    std::vector<std::vector<double>> latencies;  // [method][repetition], microseconds
    std::vector<Figure> figures;                 // [method], zero where not timed
    std::vector<Figure> ratios;                  // [ratio], zero where either side is not
    bool hasRatio(std::size_t k) const;
    Verdict fastest;
    std::vector<Violation> violations;
};

long payloadBytes(const Shape& s);
int iterationsPerBlock(const Options& opt, const Shape& s);
int warmupPerBlock(const Options& opt, const Shape& s);

// Figures, ratios and verdict of a shape's latencies.
void summariseShape(ShapeResult& r);

// Measures one shape on both ranks; serial numbers the blocks of the run.
ShapeResult measureShape(const Options& opt, const Shape& shape, int rank, int& serial);

}  // namespace bench
