// What halo_bench's figures say, apart from how they are printed: each
// case's paired ratios to its references, its staging against the copies
// alone, the fastest of each group, the case closest to its lower bound, the
// block's answer over its schemes and the datatype guidelines it breaks.
// The table, the CSV, the JSON and the summary over runs all take these from
// here, so that each figure is worked out one way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "guidelines.hpp"
#include "measure.hpp"
#include "stats.hpp"

namespace halobench {

using bench::kNoisyRatio;         // the noise marks both benchmarks print
using bench::Violation;           // and the guidelines broken
constexpr double kPackLimit = 4;  // MPI_Pack may cost this many manual copies

// The references of the paired ratios: a description against the manual
// copy and against MPI_Pack in the same mode, a mode against MPI_Sendrecv
// with the same description, every case against its mode's lower bound
// (x/limit), and a graph mode against the same form on the Cartesian
// communicator (/cart).
struct Reference {
    const char* label;
    bool sameMode;      // the reference shares the mode, else the description
    const char* other;  // the reference's description or mode; nullptr: the Cartesian form's
};
constexpr std::size_t kReferenceCount = 5;
extern const Reference kReferences[kReferenceCount];  // /manual, /pack, /sendrecv, x/limit, /cart
extern const Reference& kLimit;                       // x/limit
extern const Reference& kCart;                        // /cart

// The Cartesian mode of a graph mode's form, or nullptr.
const char* cartesianForm(const halo::Mode& mode);

// The case of mode and description (by name) in b, or nullptr.
const CaseResult* findCase(const BlockResult& b, const char* mode, const char* column);

// The paired ratio of a timed case to its reference, when both are timed
// and they differ.
std::optional<bench::Figure> ratio(const BlockResult& b, const CaseResult& c, const Reference& ref);

// staged/copy: a manual case's step less its mode's lower bound, over
// copy-only's step, per repetition, then the median.
std::optional<bench::Figure> stagedOverCopy(const BlockResult& b, const CaseResult& c);
// stage/copy: a staged case's staging copies inside the step over
// copy-only's whole step, per repetition, then the median.
std::optional<bench::Figure> stageOverCopy(const BlockResult& b, const CaseResult& c);
// stage_us: a staged case's staging copies, the median over its samples.
std::optional<double> stageTime(const CaseResult& c);

// A direct case's step against the same case by phases, paired repetition
// by repetition.
std::optional<bench::Figure> schemeRatio(const BlockResult& phases, const CaseResult& c);

bool isDatatype(const halo::Column& column);

// The fastest among the timed cases that share a mode (byMode) or a
// description, per group in table order.
struct Group {
    std::string name;
    bench::Verdict verdict;
};
std::vector<Group> verdicts(const BlockResult& b, bool byMode);

// The timed case nearest its mode's lower bound: the smallest median x/limit.
struct Closest {
    const CaseResult* c = nullptr;
    bench::Figure ratio;
};
Closest closest(const BlockResult& b);

// A case of a block in one of its schemes.
struct Pick {
    const BlockResult* in = nullptr;
    const CaseResult* c = nullptr;
};
// What one block's figures answer over its schemes: the fastest case the
// check found right (the smallest median step; neither a lower bound nor the
// copies without MPI is an exchange) and the case closest to its mode's
// lower bound (the smallest median x/limit).
struct Answer {
    Pick fastest;
    Pick closest;
};
// A case's median step.
double stepOf(const CaseResult& c);
// results: one run's, of this block and maybe others.
Answer answerOf(const std::vector<BlockResult>& results, const halo::Layout& block);

// The guidelines b's cases break: a datatype slower than pack or manual in
// its mode, pack costlier than kPackLimit manual copies (limit kPackLimit).
std::vector<Violation> violations(const BlockResult& b);

// For a direct result, the same block by phases among results (one run's),
// else nullptr.
const BlockResult* byPhasesOf(const std::vector<BlockResult>& results, const BlockResult& b);

// Which side of 1 a paired ratio stays on in every repetition: a case
// faster or slower than its reference, or neither (a tie within the noise).
enum class Side { kFaster, kSlower, kNeither };
Side sideOf(const bench::Figure& r);
struct Tally {
    int count[3] = {0, 0, 0};  // by Side
    void add(Side s) { ++count[static_cast<int>(s)]; }
    int total() const { return count[0] + count[1] + count[2]; }
};

// Each graph mode against its Cartesian form (/cart), over the descriptions
// both timed: how many it beats, loses to and ties with.
std::vector<std::pair<std::string, Tally>> graphTallies(const BlockResult& b);
// What one tally says in a word, for the agreement over runs: "faster",
// "slower" or "mixed".
const char* word(const Tally& t);
// Each direct case against the same case by phases.
Tally schemeTally(const BlockResult& direct, const BlockResult& phases);

}  // namespace halobench
