#include "analysis.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "halo/columns.hpp"
#include "stats.hpp"

namespace halobench {

using bench::Figure;

const Reference kReferences[kReferenceCount] = {
    {"/manual", true, "manual"},     {"/pack", true, "pack"},   {"/sendrecv", false, "sendrecv"},
    {"x/limit", true, "contiguous"}, {"/cart", false, nullptr},
};
const Reference& kLimit = kReferences[3];
const Reference& kCart = kReferences[4];

// The Cartesian mode of a graph mode's form, or nullptr.
const char* cartesianForm(const halo::Mode& mode) {
    const halo::Mode* cartesian = halo::twin(mode);
    return cartesian != nullptr ? cartesian->name : nullptr;
}
static_assert(sizeof kReferences / sizeof kReferences[0] == kReferenceCount);

const CaseResult* findCase(const BlockResult& b, const char* mode, const char* column) {
    for (const CaseResult& c : b.cases) {
        if (std::strcmp(c.mode->name, mode) == 0 && std::strcmp(c.column->name, column) == 0) {
            return &c;
        }
    }
    return nullptr;
}

// The paired ratio of a timed case to its reference, when both are timed
// and they differ.
std::optional<Figure> ratio(const BlockResult& b, const CaseResult& c, const Reference& ref) {
    if (c.copyOnly()) {
        return std::nullopt;
    }
    const char* mode = ref.other != nullptr ? ref.other : cartesianForm(*c.mode);
    if (!ref.sameMode && mode == nullptr) {
        return std::nullopt;
    }
    const CaseResult* other =
        ref.sameMode ? findCase(b, c.mode->name, ref.other) : findCase(b, mode, c.column->name);
    if (other == nullptr || other == &c || !other->timed() || !c.timed()) {
        return std::nullopt;
    }
    return bench::pairedRatio(c.samples.step, other->samples.step, kNoisyRatio);
}

// A manual case's staging inside the exchange against the same copies
// alone: per repetition, its step over its mode's lower bound (the same
// messages, nothing copied) divided by copy-only's step, then the median.
// Near 1 when the exchange adds nothing to what the copies cost by
// themselves.
std::optional<Figure> stagedOverCopy(const BlockResult& b, const CaseResult& c) {
    if (c.copyOnly() || !c.timed() || std::strcmp(c.column->name, "manual") != 0) {
        return std::nullopt;
    }
    const CaseResult* limit = findCase(b, c.mode->name, halo::kContiguous.name);
    const CaseResult* copy = findCase(b, halo::kCopyOnly.name, c.column->name);
    if (limit == nullptr || copy == nullptr || !limit->timed() || !copy->timed()) {
        return std::nullopt;
    }
    std::vector<double> staged;
    for (std::size_t r = 0; r < c.samples.step.size(); ++r) {
        staged.push_back((c.samples.step[r] - limit->samples.step[r]) / copy->samples.step[r]);
    }
    return bench::summarise(staged, kNoisyRatio);
}

// A staged case's staging copies inside the exchange (Samples::staging)
// against copy-only's whole step, the same copies of manual with no MPI
// call: per repetition, then the median. Near 1 when the copies cost inside
// the exchange what they cost alone; pack's is MPI_Pack's and MPI_Unpack's
// time against the same reference.
std::optional<Figure> stageOverCopy(const BlockResult& b, const CaseResult& c) {
    if (!c.timed() || c.samples.staging.empty()) {
        return std::nullopt;
    }
    const CaseResult* copy = findCase(b, halo::kCopyOnly.name, "manual");
    if (copy == nullptr || !copy->timed()) {
        return std::nullopt;
    }
    return bench::pairedRatio(c.samples.staging, copy->samples.step, kNoisyRatio);
}

std::optional<double> stageTime(const CaseResult& c) {
    if (!c.timed() || c.samples.staging.empty()) {
        return std::nullopt;
    }
    return bench::summarise(c.samples.staging, 0).median;
}

bool isDatatype(const halo::Column& column) {
    return column.staging == halo::Staging::kNone;
}

// The fastest among the timed cases that share a mode (byMode) or a
// description, per group in table order.
std::vector<Group> verdicts(const BlockResult& b, bool byMode) {
    std::vector<std::string> groups;
    for (const CaseResult& c : b.cases) {
        const std::string g = byMode ? c.mode->name : c.column->name;
        if (c.timed() && !c.reference() &&
            std::find(groups.begin(), groups.end(), g) == groups.end()) {
            groups.push_back(g);
        }
    }
    std::vector<Group> result;
    for (const std::string& g : groups) {
        std::vector<std::string> names;
        std::vector<std::vector<double>> steps;
        for (const CaseResult& c : b.cases) {
            if (c.timed() && !c.reference() && (byMode ? c.mode->name : c.column->name) == g) {
                names.push_back(byMode ? c.column->name : c.mode->name);
                steps.push_back(c.samples.step);
            }
        }
        result.push_back({g, bench::fastest(names, steps)});
    }
    return result;
}

// The timed case nearest its mode's lower bound: the smallest median x/limit.
Closest closest(const BlockResult& b) {
    Closest best;
    for (const CaseResult& c : b.cases) {
        const std::optional<Figure> r = c.reference() ? std::nullopt : ratio(b, c, kLimit);
        if (r && (best.c == nullptr || r->median < best.ratio.median)) {
            best = {&c, *r};
        }
    }
    return best;
}

// A case of a block in one of its schemes.

// What one block's figures answer over its schemes: the fastest case the
// check found right (the smallest median step; neither a lower bound nor
// the copies without MPI is an exchange) and the case closest to its mode's
// lower bound (the smallest median x/limit, as closest() per scheme).

double stepOf(const CaseResult& c) {
    return bench::summarise(c.samples.step, bench::kNoisyFigure).median;
}

// results: one run's, of this block and maybe others.
Answer answerOf(const std::vector<BlockResult>& results, const halo::Layout& block) {
    Answer a;
    double fastest = INFINITY;
    double nearest = INFINITY;
    for (const BlockResult& b : results) {
        if (blockText(b.block) != blockText(block)) {
            continue;
        }
        for (const CaseResult& c : b.cases) {
            if (!c.timed() || c.reference()) {
                continue;
            }
            if (stepOf(c) < fastest) {
                fastest = stepOf(c);
                a.fastest = {&b, &c};
            }
            const std::optional<Figure> r = ratio(b, c, kLimit);
            if (r && r->median < nearest) {
                nearest = r->median;
                a.closest = {&b, &c};
            }
        }
    }
    return a;
}

// A direct case's step against the same case by phases, paired repetition
// by repetition.
std::optional<Figure> schemeRatio(const BlockResult& phases, const CaseResult& c) {
    if (c.copyOnly()) {
        return std::nullopt;
    }
    const CaseResult* other = findCase(phases, c.mode->name, c.column->name);
    if (other == nullptr || !other->timed() || !c.timed()) {
        return std::nullopt;
    }
    return bench::pairedRatio(c.samples.step, other->samples.step, kNoisyRatio);
}

std::vector<Violation> violations(const BlockResult& b) {
    std::vector<Violation> found;
    auto check = [&](const CaseResult& c, const Reference& ref, double limit) {
        const std::optional<Figure> r = ratio(b, c, ref);
        if (const std::optional<Violation> v =
                r ? bench::violated(c.name(), ref.other, *r, limit) : std::nullopt) {
            found.push_back(*v);
        }
    };
    for (const CaseResult& c : b.cases) {
        if (!c.timed()) {
            continue;
        }
        if (isDatatype(*c.column)) {
            check(c, kReferences[0], 1);
            check(c, kReferences[1], 1);
        } else if (std::strcmp(c.column->name, "pack") == 0) {
            check(c, kReferences[0], kPackLimit);
        }
    }
    return found;
}

const BlockResult* byPhasesOf(const std::vector<BlockResult>& results, const BlockResult& b) {
    if (b.scheme == &halo::kByPhases) {
        return nullptr;
    }
    for (const BlockResult& other : results) {
        if (other.scheme == &halo::kByPhases && blockText(other.block) == blockText(b.block)) {
            return &other;
        }
    }
    return nullptr;
}

Side sideOf(const Figure& r) {
    return r.max < 1 ? Side::kFaster : r.min > 1 ? Side::kSlower : Side::kNeither;
}

// Each graph mode against its Cartesian form (/cart), over the descriptions
// both timed: how many it beats, loses to and ties with.
std::vector<std::pair<std::string, Tally>> graphTallies(const BlockResult& b) {
    std::vector<std::pair<std::string, Tally>> tallies;
    for (const CaseResult& c : b.cases) {
        if (c.reference()) {
            continue;
        }
        const std::optional<Figure> r = ratio(b, c, kCart);
        if (!r) {
            continue;
        }
        if (tallies.empty() || tallies.back().first != c.mode->name) {
            tallies.push_back({c.mode->name, {}});
        }
        tallies.back().second.add(sideOf(*r));
    }
    return tallies;
}

const char* word(const Tally& t) {
    return t.count[0] == t.total() ? "faster" : t.count[1] == t.total() ? "slower" : "mixed";
}

Tally schemeTally(const BlockResult& direct, const BlockResult& phases) {
    Tally t;
    for (const CaseResult& c : direct.cases) {
        if (const std::optional<Figure> r = schemeRatio(phases, c)) {
            t.add(sideOf(*r));
        }
    }
    return t;
}

}  // namespace halobench
