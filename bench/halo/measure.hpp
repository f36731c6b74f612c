// How halo_bench times one block: every case checked first (a6_halo_exchange's
// check), then every case that passed measured in turn within each
// repetition, and beside each mode's cases its lower bound, the same
// messages from and into contiguous buffers (halo::kContiguous, unchecked:
// it fills no ghost), and once per block the manual copy's staging copies
// without MPI (halo::kCopyOnly, unchecked too). One figure of one repetition is the median over its timed
// steps of the slowest rank's time: each step starts together (a barrier),
// each rank times each phase of the scheme and the whole step, and the
// maximum over the ranks of each is taken per step.
#pragma once

#include <mpi.h>

#include <string>
#include <vector>

#include "halo/columns.hpp"
#include "halo/grid.hpp"
#include "halo/modes.hpp"
#include "halo/schemes.hpp"
#include "options.hpp"

namespace halobench {

// Each repetition's figure, in microseconds: the step, and each phase of
// the scheme apart (by phases: the columns, the strided east and west
// halos; the rows, north and south; in 3-D the planes; direct: the one).
// A staged description (pack, manual) and copy-only have besides the time
// of their staging copies inside the step (every region's MPI_Pack or copy
// into the send buffers and out of the receive buffers, halo::Context's
// stagingClock), the slowest rank's per step like the rest.
// Besides, per phase, the staging apart: pack (the copies into the send
// buffers) and unpack (out of the receive buffers), the slowest rank's per
// step; and each rank's own, the median over its steps, per repetition.
struct Samples {
    std::vector<double> step;
    std::vector<double> phases[halo::kMaxDims];
    std::vector<double> staging;
    std::vector<double> pack[halo::kMaxDims];
    std::vector<double> unpack[halo::kMaxDims];
    // [repetition][rank * 2 * phases + 2 * phase + (0 pack, 1 unpack)]
    std::vector<std::vector<double>> byRank;
};

struct CaseResult {
    const halo::Mode* mode;
    const halo::Column* column;
    std::string notTimed;  // why the case has no figures; empty when it has
    bool wrong = false;    // the check found it wrong on this library
    Samples samples;
    // Where the library misnames the graph made from the Cartesian
    // communicator, a graph mode is timed on the same graph made without
    // topology when the check passed it there: what the check said of the
    // first graph. Empty otherwise.
    std::string withoutTopology;

    std::string name() const { return std::string(mode->name) + " " + column->name; }
    bool timed() const { return notTimed.empty(); }
    // The mode's lower bound (halo::kContiguous), timed beside its cases.
    bool limit() const { return column == &halo::kContiguous; }
    // The manual copy's staging copies alone (halo::kCopyOnly), timed once
    // per block beside the modes.
    bool copyOnly() const { return mode == &halo::kCopyOnly; }
    // Not an exchange that fills the ghosts: never checked, in no verdict.
    bool reference() const { return limit() || copyOnly(); }
    // Packed or copied through staging buffers: its staging copies timed.
    bool staged() const {
        return column->staging == halo::Staging::kPack || column->staging == halo::Staging::kCopy;
    }
};

struct BlockResult {
    halo::Layout block;
    const halo::Scheme* scheme;
    long haloBytes;    // the most one rank sends in one step (none beyond a non-periodic edge)
    long fewestBytes;  // the least one rank sends
    long wholeHalo;    // the bytes of every region of the scheme, as on a periodic grid
    // What each phase moves, as the table heads its figure: by phases the
    // columns, the rows (and the planes); none for the direct scheme's one.
    std::vector<std::string> phaseNames;
    int ghost;
    int iterations;
    int warmup;
    std::vector<CaseResult> cases;  // every chosen pair, modes' order, then descriptions',
                                    // each mode's lower bound after its descriptions, and
                                    // last, with manual among them, copy-only manual
};

// Thrown on every rank when a case goes wrong while it is timed; rank 0 has
// said what went wrong.
struct WrongResult {};

// The line rank 0 prints while a block takes long: the block, the step k of
// count of its stage (what), the seconds since the block began, the time
// left in the stage (leaving: "to check", "in this block") at the pace of
// its steps so far, and the library (a6::libraryName).
std::string progressLine(const halo::Layout& block, const std::string& what, std::size_t k,
                         std::size_t count, double sinceBlock, double sinceStage,
                         const std::string& leaving, const std::string& library);

// One result per scheme of the options, in their order: each repetition
// times every case of each scheme in turn.
std::vector<BlockResult> measureBlock(const Options& opt, const halo::Layout& block,
                                      const halo::Grid& grid, MPI_Comm cart);

}  // namespace halobench
