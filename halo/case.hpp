// One case of the exchange: a mode and a column description on one block,
// the block laid out and filled, the plan, the neighbours as the library's
// MPI_Cart_shift gives them, and the exchange the mode made for them. The
// check runs a case and compares every cell; the benchmark times the cases
// the check passed.
#pragma once

#include <mpi.h>

#include <memory>
#include <array>
#include <string>
#include <vector>

#include "check.hpp"
#include "columns.hpp"
#include "diagnosis.hpp"
#include "grid.hpp"
#include "modes.hpp"

namespace halo {

class Case {
public:
    // parent: what a graph mode makes its graph from (graphs.hpp).
    Case(const Mode& mode, const Column& column, const Layout& layout, const Grid& grid,
         MPI_Comm cart, GraphParent parent = GraphParent::kCartesian);
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;

    // The exchange, or nullptr when the mode could not make one; why says why.
    Exchange* exchange() { return exchange_.get(); }
    const std::string& why() const { return why_; }
    // From now on, the seconds of the staging copies are added to *clock
    // (Context's stagingClock); nullptr stops it.
    void timeStaging(StagingClock* clock) { context_.stagingClock = clock; }

    // Another mode's exchange on this case's block, plan and neighbours
    // (nullptr with why when it cannot make one), and one whole exchange of
    // it with the staging copies left out: its messages alone, moving the
    // staging buffers as they are.
    std::unique_ptr<Exchange> exchangeOf(const Mode& mode, std::string& why) {
        return makeExchange(mode, context_, why);
    }
    void messagesOnly(Exchange& other) {
        context_.copies = false;
        other.run();
        context_.copies = true;
    }

    void fill(int iteration) { halo::fill(block_, layout_, grid_, rank_, iteration); }
    // This rank's first wrong cell after an exchange of iteration's values.
    std::string firstWrongCell(int iteration) const {
        return halo::firstWrongCell(block_, layout_, grid_, rank_, iteration);
    }
    // What this rank's ghosts say of the rule the blocks were placed by.
    unsigned rulesFollowed(int iteration) const {
        return halo::rulesFollowed(block_, layout_, grid_, rank_, iteration, topology_, byColumn_);
    }
    Topology topology() const { return topology_; }
    std::string firstMisplaced(int iteration) const {
        return halo::firstMisplaced(block_, layout_, grid_, rank_, iteration, byColumn_);
    }

private:
    const Layout layout_;
    const Grid grid_;
    const Topology topology_;
    const bool byColumn_;
    int rank_ = 0;
    HPC::Matrix block_;
    Plan plan_;
    Context context_;
    std::string why_;
    std::unique_ptr<Exchange> exchange_;
};

// Two exchanges over fresh values (so a stale persistent request shows),
// every cell of every rank checked; on rank 0, what went wrong, agreed over
// the ranks ("could not run: ..." or the first wrong cell, then "; " and the
// rule the blocks were placed by); empty when nothing did, and on every
// other rank.
// With facts, what the report needs beside the line (on rank 0): the
// library's words when a call failed, the rules the blocks fit. A graph
// mode whose graph made from the Cartesian communicator MPI_Topo_test
// misnames could not run ("could not run: the graph made from the Cartesian
// communicator: MPI_Topo_test says MPI_CART"), and is checked again on the
// same graph made from a communicator without topology (facts' beside).
constexpr int kCheckedIterations = 2;
struct CaseFacts {
    std::string error;  // the library's words, when it could not run
    bool wrongCell = false;
    unsigned followed = 0;  // bit r: every rank's blocks fit kRules[r]
    Topology topology = Topology::kCartesian;
    std::string misplaced;  // the first block not where the standard puts it
    // What MPI_Topo_test said of the graph a graph mode made from the
    // Cartesian communicator when it misnamed it (graphs.hpp), else
    // MPI_DIST_GRAPH; and then the same case on the graph made from a
    // communicator without topology: its report as checkCase's (empty when
    // exact), what MPI_Topo_test said of that graph.
    int topoTest = MPI_DIST_GRAPH;
    bool besideRun = false;
    std::string beside = "";
    int besideTopoTest = MPI_DIST_GRAPH;
};
std::string checkCase(const Mode& mode, const Column& column, const Layout& layout,
                      const Grid& grid, MPI_Comm cart, CaseFacts* facts = nullptr);

// Whether any rank has a text to report, on every rank; and the first
// non-empty one, in rank order, on rank 0 (empty on the others). When no
// rank has one, that costs a single reduction.
struct Agreed {
    bool any = false;
    std::string text;
};
Agreed agreedReport(const std::string& mine, MPI_Comm comm);
// The same for two texts at once, in one reduction when no rank has either;
// the second is gathered only when no rank has the first.
std::array<Agreed, 2> agreedFirstOf(const std::string& first, const std::string& second,
                                    MPI_Comm comm);

// Why a pair is not run at all (the library lacks the mode, or the mode
// cannot move the description or run the scheme), or nullptr.
const char* notRun(const Mode& mode, const Column& column, const Scheme& scheme = kByPhases);

// The entries of those names, in the order given; every entry for none.
std::vector<const Mode*> chosenModes(const std::vector<std::string>& names);
std::vector<const Column*> chosenColumns(const std::vector<std::string>& names);

}  // namespace halo
