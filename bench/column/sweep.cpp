/*
 * Measures a shape with the chosen methods and reduces the latencies to figures, ratios, a fastest
 * method and guideline violations. measureShape runs the blocks, has summariseShape work out the
 * results, and repeats the whole shape while they are noisy. Latencies, figures and the timed
 * flags are indexed as kMethods is, and ratios as kRatios is. The lists derived from the method
 * table are built before main, so kMethods and kMethodCount must be constant-initialised: the
 * order of dynamic initialisation between source files is not fixed.
 */
#include "sweep.hpp"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>

#include "endpoint.hpp"
#include "methods.hpp"
#include "pingpong.hpp"

namespace bench {

namespace {

// The ratios of the table, in its order: vector against the references a
// user could move the column with instead (the copy loop, MPI_Pack) and the
// lower bound; then every other datatype method against vector.
std::vector<RatioSpec> ratios() {
    // The specs keep bare pointers into these strings. The deque is static so that they outlive
    // the call, and a deque because push_back leaves its existing elements in place, where a
    // growing vector would move them.
    static std::deque<std::string> labels;
    std::vector<RatioSpec> all;
    // The table must keep an entry of this name, as methodIndex requires.
    const Method& vector = kMethods[methodIndex("vector")];
    auto add = [&all](std::string label, const Method& numerator, const Method& denominator) {
        labels.push_back(std::move(label));
        all.push_back({labels.back().c_str(), numerator.name, denominator.name});
    };
    for (Way way : {Way::kCopied, Way::kPacked, Way::kContiguous}) {
        for (std::size_t m = 0; m < kMethodCount; ++m) {
            if (kMethods[m].way == way) {
                add(std::string(vector.label) + "/" + kMethods[m].label, vector, kMethods[m]);
            }
        }
    }
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        // Comparing addresses leaves out vector against itself.
        if (kMethods[m].datatype() && &kMethods[m] != &vector) {
            add(std::string(kMethods[m].label) + "/" + vector.label, kMethods[m], vector);
        }
    }
    return all;
}

}  // namespace

const std::vector<RatioSpec> kRatios = ratios();
// Must stay below kRatios: within a file, initialisation follows the order of definition.
const std::size_t kRatioCount = kRatios.size();

namespace {

std::vector<std::string> candidates() {
    std::vector<std::string> names;
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        if (kMethods[m].candidate()) {
            names.emplace_back(kMethods[m].name);
        }
    }
    return names;
}

}  // namespace

const std::vector<std::string> kCandidates = candidates();

namespace {

// The methods a user moves the column with instead of a datatype: packed,
// or copied by hand, in the table's order.
std::vector<std::string> guidelineReferences() {
    std::vector<std::string> names;
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        if (kMethods[m].way == Way::kPacked || kMethods[m].way == Way::kCopied) {
            names.emplace_back(kMethods[m].name);
        }
    }
    return names;
}

}  // namespace

const std::vector<std::string> kGuidelineReferences = guidelineReferences();

std::vector<bool> timedMethods(const Options& opt) {
    // With no names given, everything starts as true; otherwise just the named methods are
    // switched on, and a name given twice changes nothing.
    std::vector<bool> timed(kMethodCount, opt.methods.empty());
    for (const std::string& name : opt.methods) {
        timed[methodIndex(name.c_str())] = true;
    }
    return timed;
}

bool ShapeResult::hasRatio(std::size_t k) const {
    // A ratio needs both of its sides, so leaving out one method drops each ratio it takes part
    // in.
    return timed[methodIndex(kRatios[k].numerator)] && timed[methodIndex(kRatios[k].denominator)];
}

long payloadBytes(const Shape& s) {
    return static_cast<long>(s.rows) * static_cast<long>(sizeof(double));
}

int iterationsPerBlock(const Options& opt, const Shape& s) {
    const int total = opt.iterations > 0                ? opt.iterations
                      : payloadBytes(s) > kLargePayload ? 1000
                                                        : 10000;
    // The division rounds down, so 10000 over 3 repetitions gives 3333 per block. At least one is
    // kept, so 2 over 5 runs 5 round trips in total. repetitions must not be 0.
    return std::max(1, total / opt.repetitions);
}

int warmupPerBlock(const Options& opt, const Shape& s) {
    if (opt.warmup >= 0) {
        return opt.warmup;
    }
    return payloadBytes(s) > kLargePayload ? 10 : 100;
}

void summariseShape(ShapeResult& r) {
    // Flags already set are kept; a result that comes without them counts as fully timed. This has
    // to precede the loops below and hasRatio, which read the flags.
    r.timed.resize(r.latencies.size(), true);
    r.figures.clear();
    r.ratios.clear();
    for (std::size_t m = 0; m < r.latencies.size(); ++m) {
        // A method not timed still gets an empty figure, so that the index stays the method's
        // place in the table.
        r.figures.push_back(r.timed[m] ? summarise(r.latencies[m], kNoisyFigure) : Figure{});
    }
    for (std::size_t k = 0; k < kRatioCount; ++k) {
        r.ratios.push_back(r.hasRatio(k)
                               ? pairedRatio(r.latencies[methodIndex(kRatios[k].numerator)],
                                             r.latencies[methodIndex(kRatios[k].denominator)],
                                             kNoisyRatio)
                               : Figure{});
    }
    std::vector<std::string> names;
    std::vector<std::vector<double>> candidates;
    for (const std::string& name : kCandidates) {
        if (r.timed[methodIndex(name.c_str())]) {
            names.push_back(name);
            candidates.push_back(r.latencies[methodIndex(name.c_str())]);
        }
    }
    // There may be no candidate, as when only contiguous methods were timed; the verdict is then a
    // dash.
    r.fastest = candidates.empty() ? Verdict{"-", {}} : fastest(names, candidates);

    r.violations.clear();
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        // Datatype methods and references are separate ways, so no method is compared with itself.
        if (!kMethods[m].datatype() || !r.timed[m]) {
            continue;
        }
        for (const std::string& reference : kGuidelineReferences) {
            if (!r.timed[methodIndex(reference.c_str())]) {
                continue;
            }
            const Figure ratio =
                pairedRatio(r.latencies[m], r.latencies[methodIndex(reference.c_str())], 0);
            if (const std::optional<Violation> v = violated(kMethods[m].name, reference, ratio)) {
                r.violations.push_back(*v);
            }
        }
    }
}

ShapeResult measureShape(const Options& opt, const Shape& shape, int rank, int& serial) {
    ShapeResult r;
    r.shape = shape;
    r.bytes = payloadBytes(shape);
    r.iterations = iterationsPerBlock(opt, shape);
    const int warmup = warmupPerBlock(opt, shape);

    r.timed = timedMethods(opt);
    Endpoint e(rank, shape, opt.column, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    prepareShape(e);
    // Both ranks hold rank 0's latencies, so they agree on every retry.
    for (r.attempts = 1;; ++r.attempts) {
        // Drops the attempt before: the results come from the last one alone, not from a mix.
        r.latencies.assign(kMethodCount, {});
        // Repetitions are the outer loop, so that the methods compared run close together and a
        // slow drift of the machine touches them alike. serial rises with each block and carries
        // on across shapes, and both ranks count it in the same way.
        for (int rep = 0; rep < opt.repetitions; ++rep) {
            for (std::size_t m = 0; m < kMethodCount; ++m) {
                if (r.timed[m]) {
                    r.latencies[m].push_back(timedBlock(e, m, warmup, r.iterations, serial++));
                }
            }
        }
        summariseShape(r);
        const bool noisy =
            std::any_of(r.figures.begin(), r.figures.end(),
                        [](const Figure& f) { return f.noisy; }) ||
            std::any_of(r.ratios.begin(), r.ratios.end(), [](const Figure& f) { return f.noisy; });
        // The first attempt is not a retry: with kRetries at 2, attempts 1 and 2 may be repeated
        // and the third is kept even if noisy.
        if (!noisy || r.attempts > kRetries) {
            break;
        }
    }
    validateShape(e);
    return r;
}

}  // namespace bench
