// halo_bench's command line.
#pragma once

#include <string>
#include <vector>

#include "sweep_options.hpp"
#include "halo/grid.hpp"
#include "halo/layout.hpp"
#include "halo/options.hpp"

namespace halobench {

// RxC, or AxBxC in 3-D: a block's interior.
std::string blockText(const halo::Layout& b);

// The iterations and warm-up left at 0 and -1 go by block (iterationsFor,
// warmupFor).
struct Options : halo::RunOptions, bench::SweepOptions {
    // Each one timed, in this order; two side by side, every repetition
    // measuring the cases of both in turn.
    std::vector<std::string> schemes{"phases"};
    // Each rank's block, smallest first as given: its interior and the
    // ghost width, by phases (layoutOf gives it each scheme).
    std::vector<halo::Layout> blocks;
    std::string json;  // the same records as the CSV, as JSON (json_report.hpp)
    // After each block, its staged cases' copies per phase, pack and unpack
    // apart, the slowest rank's and each rank's own.
    bool stagingDetail = false;
    // An experiment, not the reference: copy-only's copies start on the
    // memory this mode's messages leave (before each timed step its
    // messages of the step, no copy, untimed). Empty: copy-only as always.
    std::string copyOnlyAfter;
};

// Above this many bytes of halo per step, a block is bandwidth-bound: the
// default iterations and warm-up are smaller there.
constexpr long kLargeHalo = 16 * 1024;
int iterationsFor(const Options& opt, const halo::Layout& layout);
int warmupFor(const Options& opt, const halo::Layout& layout);
// A block's layout with the options' ghost width, in one of the schemes.
halo::Layout layoutOf(const halo::Layout& b, const std::string& scheme);
// The bytes of halo one rank sends in one step: every region the scheme
// moves (in 2-D by phases, two ghost columns over the interior rows and two
// ghost rows over the whole width).
long haloBytes(const halo::Layout& layout);
// The bytes rank sends in one step on grid: the regions of haloBytes that
// go to a neighbour, none beyond a non-periodic edge.
long sentBytes(const halo::Layout& layout, const halo::Grid& grid, int rank);

struct Parsed {
    Options options;
    std::string help;   // set when --help was asked for: the text to print
    std::string error;  // set for a bad command line: one line, no newline
};

// The options, the help text, or the one-line error of a bad command line.
// processes: the job's size, which a given grid must match; cases: the
// modes and descriptions, one line each, for the help.
Parsed parseOptions(int argc, char** argv, int processes, const std::string& cases);

}  // namespace halobench
