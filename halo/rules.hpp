// Which block lands in which ghost when a neighbourhood collective runs on
// a periodic Cartesian grid where one rank is a neighbour more than once (a
// dimension of 1 or 2 ranks). The standard's rule (MPI-4.1, section 8.6,
// the advice after MPI_Neighbor_allgather and Example 8.10) says the block
// sent towards the negative direction of a dimension lands in the
// receiver's ghost of the positive one, and the other way round. The
// libraries that get it wrong follow one of a few other rules, each a
// different order of posting the receives from one rank (messages between
// two ranks match in order): the list's own order, no swap; the whole list
// reversed. Each rule places every block on any grid, so a rule says at once
// which grids a library gets wrong: those where it places some block
// elsewhere than the standard's does.
#pragma once

#include <cstddef>

#include "grid.hpp"
#include "layout.hpp"

namespace halo {

enum class Rule { kStandard, kListOrder, kReversed };

struct RuleEntry {
    Rule rule;
    const char* name;  // as the fault table and the diagnosis say it
    const char* text;
};

extern const RuleEntry kRules[];
extern const std::size_t kRuleCount;
const RuleEntry& ruleEntry(Rule rule);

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

// The block that lands in ghost k of rank under rule, in the exchange's
// phase that fills ghost k: a neighbourhood collective over all four
// directions, the other phase's with nothing in them.
Origin landed(Rule rule, const Grid& g, int rank, int k);

// Whether two origins name the same cells: the same rank's same region
// (towards two directions, one region when the block is as narrow as the
// ghost).
bool sameBlock(const Layout& l, const Origin& a, const Origin& b);

// Whether rule places every block of every rank where the standard's does.
bool agreesWithStandard(Rule rule, const Layout& l, const Grid& g);

// "(-1, 0)", "(0, +1)": a direction as the offset of the neighbour there.
const char* offsetName(int k);

}  // namespace halo
