// The ways to exchange the halos, one entry each: how the phases of one
// exchange (the scheme's, schemes.hpp) move what a Plan describes. An entry
// makes an Exchange for one case (setting up what it keeps across
// iterations, persistent requests or a window) and the Exchange runs one
// whole exchange per call, or one phase at a time (the benchmark times them
// apart). Adding a mode is adding an entry to kModes; the programs, the
// summary, the CSV and the plots take it from there. Named elsewhere by
// hand: the sanitizer builds' list of modes (HALO_MODES in
// tests/CMakeLists.txt), the library faults expected of it
// (halo/known_faults.txt) and docs/halo.md.
#pragma once

#include <mpi.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "columns.hpp"
#include "graphs.hpp"
#include "rules.hpp"

namespace halo {

// The seconds of the staging copies per phase: pack, every region's
// beforeSend of the phase (MPI_Pack, or manual's copies into the send
// buffers); unpack, every afterReceive (MPI_Unpack, or the copies out of the
// receive buffers). One MPI_Wtime pair around each.
struct StagingClock {
    double pack[kMaxDims] = {};
    double unpack[kMaxDims] = {};
    double total() const {
        double sum = 0;
        for (int p = 0; p < kMaxDims; ++p) {
            sum += pack[p] + unpack[p];
        }
        return sum;
    }
};

// What a mode works with: the Cartesian communicator, the scheme on the
// grid's dimensions, the neighbours as the library gives them
// (MPI_Cart_shift for the faces, the coordinates for edges and corners;
// MPI_PROC_NULL beyond an edge and in every direction the scheme does not
// move), the plan and the block.
struct Context {
    MPI_Comm cart;
    const Order& order;
    int neighbours[kDirections];
    Plan& plan;
    HPC::Matrix& block;
    // When set, the seconds each phase's staging copies take are added to
    // it (the exchange is otherwise the same).
    StagingClock* stagingClock = nullptr;
    // When false, the staging copies are left out (beforeSend and
    // afterReceive not called): the exchange moves the staging buffers as
    // they are, its messages alone.
    bool copies = true;
    // What the graph modes make their graph from: the Cartesian
    // communicator, or the same ranks without topology (graphs.hpp).
    GraphParent graphParent = GraphParent::kCartesian;
};

class Exchange {
public:
    explicit Exchange(const Context& c) : phases_(c.order.phaseCount) {}
    virtual ~Exchange() = default;
    // One phase of the scheme (schemes.hpp): by phases, phase 0 moves the
    // columns, phase 1 the rows (in 3-D, phase 2 the planes), each needing
    // the ghosts of the phases before it filled; direct, phase 0 moves
    // everything.
    virtual void phase(int p) = 0;
    int phases() const { return phases_; }
    void run() {
        for (int p = 0; p < phases_; ++p) {
            phase(p);
        }
    }

private:
    int phases_;
};

struct Mode {
    const char* name;
    const char* text;
    // Why this library cannot run the mode, or nullptr.
    const char* missing;
    bool oneSided;  // puts the described regions straight into a window
    // The topology a neighbourhood collective runs on, whose rule places its
    // blocks (rules.hpp); Cartesian for the point-to-point and one-sided
    // modes, whose tags place them as the Cartesian rule does.
    Topology topology;
    // A neighbourhood collective on the Cartesian communicator, whose
    // neighbours are the faces alone.
    bool facesOnly;
    // The exchange of one case; on failure nullptr, with the library's words in why.
    std::unique_ptr<Exchange> (*make)(Context&, std::string& why);
    // Moves every region from one send buffer into one receive buffer, one
    // type at displacements (MPI_Neighbor_alltoallv): the staged
    // descriptions alone, every region staged (Plan's oneBuffer).
    bool oneBuffer = false;
};

extern const Mode kModes[];
extern const std::size_t kModeCount;

// Not a mode but a reference for the benchmark: what a staged description
// copies in one step (beforeSend and afterReceive of every region the
// scheme moves towards a neighbour), with no MPI call. It fills no ghost
// from a neighbour, so the check never runs it.
extern const Mode kCopyOnly;

const Mode* findMode(const char* name);

// Whether a mode can move a column description, and if not, why.
const char* leftOut(const Mode& mode, const Column& column);
// Whether a mode can run a scheme, and if not, why.
const char* leftOut(const Mode& mode, const Scheme& scheme);

// Every pair of the tables left out (the two leftOut above over kModes,
// kSchemes and kColumns), each reason once with the pairs it covers: groups
// of modes that cannot run one scheme, or that cannot move the same
// descriptions, in the tables' order.
struct LeftOutPairs {
    std::vector<const Mode*> modes;
    const Scheme* scheme = nullptr;      // the scheme they cannot run, or nullptr
    std::vector<const Column*> columns;  // else: the descriptions they cannot move
};
struct LeftOutReason {
    std::string why;
    std::vector<LeftOutPairs> pairs;
};
std::vector<LeftOutReason> leftOutByReason();

}  // namespace halo
