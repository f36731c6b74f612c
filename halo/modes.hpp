// The ways to exchange the halos, one entry each: how the phases of one
// exchange (the scheme's, schemes.hpp) move what a Plan describes. An entry
// names its attributes (family, form, topology, arguments, epoch); from them
// the exchange of one case is made (setting up what it keeps across
// iterations, persistent requests or a window), the pairs it cannot run are
// found and a graph mode's Cartesian twin is paired with it. The Exchange
// runs one whole exchange per call, or one phase at a time (the benchmark
// times them apart). Adding a mode is adding an entry to kModes (modes.cpp),
// and, for a new form of a family, its exchange in that family's file
// (point_to_point.cpp, neighbourhood.cpp, one_sided.cpp); the programs, the
// summary, the CSV and the plots take it from there. Named elsewhere by
// hand: the library faults expected of it (halo/known_faults.txt), the
// modes the sanitizer builds leave out (HALO_EXCEPT in tests/CMakeLists.txt)
// and docs/halo.md.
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

// How a mode moves the regions: point-to-point messages per direction, a
// neighbourhood collective per phase, or puts into the neighbours' window;
// kCopies, no MPI call (the benchmark's kCopyOnly alone).
enum class Family { kPointToPoint, kNeighbourhood, kOneSided, kCopies };
// The calls' form: blocking, nonblocking and a wait, or persistent requests
// made once per case, started and waited for.
enum class Form { kBlocking, kNonblocking, kPersistent };
// A neighbourhood collective's arguments: a type per region at absolute
// addresses (MPI_Neighbor_alltoallw), or one type at displacements in one
// buffer each way (MPI_Neighbor_alltoallv: the staged descriptions alone,
// every region staged, Plan's oneBuffer).
enum class Arguments { kW, kV };
// How a one-sided mode opens and closes an access epoch: MPI_Win_fence, or
// MPI_Win_post/start and MPI_Win_complete/wait towards the neighbours.
enum class Epoch { kNone, kFence, kPostStart };

struct Mode {
    const char* name;
    const char* text;
    Family family;
    Form form;
    // The topology a neighbourhood collective runs on, whose rule places its
    // blocks (rules.hpp); Cartesian for the point-to-point and one-sided
    // modes, whose tags place them as the Cartesian rule does.
    Topology topology;
    Arguments arguments;  // kW but for a neighbourhood collective's -v forms
    Epoch epoch;          // kNone but for a one-sided mode
    // Why this library cannot run the mode, or nullptr.
    const char* missing;

    bool oneSided() const { return family == Family::kOneSided; }
    // A neighbourhood collective on the Cartesian communicator, whose
    // neighbours are the faces alone.
    bool facesOnly() const {
        return family == Family::kNeighbourhood && topology == Topology::kCartesian;
    }
    // Moves every region from one send buffer into one receive buffer.
    bool oneBuffer() const { return arguments == Arguments::kV; }
};

extern const Mode kModes[];
extern const std::size_t kModeCount;

// Not a mode but a reference for the benchmark: what a staged description
// copies in one step (beforeSend and afterReceive of every region the
// scheme moves towards a neighbour), with no MPI call. It fills no ghost
// from a neighbour, so the check never runs it.
extern const Mode kCopyOnly;

const Mode* findMode(const char* name);

// The exchange of one case in that mode; on failure nullptr, with the
// library's words in why.
std::unique_ptr<Exchange> makeExchange(const Mode& mode, Context& c, std::string& why);

// A graph mode's Cartesian twin: the mode of kModes of the same family,
// form and arguments on the Cartesian communicator; nullptr for a mode on
// the Cartesian communicator, or with no such twin.
const Mode* twin(const Mode& mode);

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
