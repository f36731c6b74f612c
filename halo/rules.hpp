// Which block lands in which ghost when a neighbourhood collective runs on
// a periodic grid where one rank is a neighbour more than once (a
// dimension of 1 or 2 ranks). Messages between two ranks match in the order
// they are posted, so an implementation places the blocks by the order in
// which it posts the receives over its receive list: list order, each
// dimension's pair swapped, or the whole list reversed. Each order places
// every block on any grid, so a rule says at once which grids a library
// gets wrong: those where it places some block elsewhere than the
// standard's does.
//
// The standard's order depends on the topology. On a Cartesian one
// (MPI-4.1, section 8.6, the advice after MPI_Neighbor_allgather, Example
// 8.10) the block sent towards the negative side of dimension d lands in
// block 2d+1 of the receiver: each dimension's pair swapped. On a graph
// (section 8.6: the k-th edge from a rank to another matches the k-th edge
// of the other from it, in the order of the user's lists) it is list order;
// a6_halo_exchange's graph (modes.cpp) lists its destinations as
// (-1, 0), (+1, 0), (0, -1), (0, +1) (then the corners, in the direct
// scheme, schemes.hpp) and its sources as the opposite ghosts,
// (+1, 0), (-1, 0), (0, +1), (0, -1), ..., so that list order places every
// block where the Cartesian rule does. A rule runs over a scheme's whole
// receive list: in the direct scheme, eight entries.
#pragma once

#include <cstddef>

#include "grid.hpp"
#include "layout.hpp"

namespace halo {

enum class Topology { kCartesian, kGraph };
const char* topologyName(Topology t);  // "cart", "graph"

enum class Rule { kSwapped, kListOrder, kReversed };

struct RuleEntry {
    Rule rule;
    const char* name;  // as the fault table and the diagnosis say it
    const char* text;
};

extern const RuleEntry kRules[];
extern const std::size_t kRuleCount;
Rule standardRule(Topology t);

// Where a ghost's block came from: the rank that sent it and the direction
// it sent it towards; rank kNoNeighbour when there is no neighbour there
// (the ghost keeps its sentinel), kEmptyBlock when what arrives is the empty
// block of the other phase (the ghost keeps what it held, or gets what a
// staging buffer held).
constexpr int kEmptyBlock = -3;
struct Origin {
    int rank;
    int towards;
};

// The block that lands in ghost k of rank under rule on topology, in the
// scheme's phase that fills ghost k: a neighbourhood collective over all
// the scheme's directions, the other phase's with nothing in them.
Origin landed(Rule rule, Topology t, const Grid& g, int rank, int k, const Order& s);

// Whether two origins name the same cells: the same rank's same region
// (towards two directions, one region when the block is as narrow as the
// ghost).
bool sameBlock(const Layout& l, const Origin& a, const Origin& b);

// Whether rule places every block of every rank where the standard's does.
bool agreesWithStandard(Rule rule, Topology t, const Layout& l, const Grid& g);

}  // namespace halo
