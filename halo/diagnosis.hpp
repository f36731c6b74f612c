// What a wrong exchange says of the rule the library followed: which block
// landed in each ghost of a rank, read off the values (each names its
// global position, so its sender and the region it was sent from), held
// against every rule of halo/rules.hpp. The check names the rule all ranks
// agree with, or says that none fits.
#pragma once

#include <string>

#include "grid.hpp"
#include "layout.hpp"
#include "matrix/matrix.hpp"
#include "rules.hpp"

namespace halo {

// Rank kUnknownOrigin: the ghost holds neither a block of this iteration
// nor its own sentinel.
constexpr int kUnknownOrigin = -2;

// What ghost k of rank holds after an exchange of iteration's values, read
// from its first cell beside the interior. byColumn: the case's description
// runs over its regions column by column (Column::byColumn), the order in
// which a block of another shape fills a ghost.
Origin observed(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank, int iteration,
                int k, bool byColumn = false);

// Bit r set when every ghost of rank holds what kRules[r] places there on
// topology t.
unsigned rulesFollowed(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                       int iteration, Topology t, bool byColumn = false);

// The first ghost of rank whose block is not the standard's, in one line:
// "rank 0's ghost towards (0, -1) holds what rank 1 sent towards (0, -1),
// due what rank 1 sent towards (0, +1)"; empty when every one is.
std::string firstMisplaced(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration, bool byColumn = false);

// From the rules every rank follows on topology t (the bits of
// rulesFollowed, agreed over the ranks) and the first misplaced block of
// any rank: "blocks placed by rule list-order on cart (...): rank 0's ...",
// "blocks placed by rules swapped, reversed on graph (which place them alike
// on this grid): ...", "blocks placed as the standard says: the fault is
// within them", or "blocks placed by no known rule: ...".
std::string namedRule(unsigned followed, const std::string& misplaced, Topology t);

}  // namespace halo
