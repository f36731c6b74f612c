#include "diagnosis.hpp"

#include <sstream>
#include <vector>

namespace halo {

namespace {

// The cell a ghost's block is read at, and the cell of the sender's region
// it came from: the first one beside the interior (a row ghost's first
// cells are the corners, which come from another rank).
struct Cell {
    int row;
    int col;
};
Cell probe(const Layout& l, const Region& r, int k) {
    return {r.row, k == kNorth || k == kSouth ? l.first() : r.col};
}

std::string said(const Origin& o) {
    if (o.rank == kNoNeighbour) {
        return "nothing (it kept its sentinel)";
    }
    if (o.rank == kEmptyBlock) {
        return "nothing (an empty block of the other phase)";
    }
    if (o.rank == kUnknownOrigin) {
        return "no block of this iteration";
    }
    return "what rank " + std::to_string(o.rank) + " sent towards " + offsetName(o.towards);
}

// Whether what a ghost holds is what a rule places there: an empty block
// leaves the ghost with no block of this iteration in it.
bool fits(const Layout& l, const Origin& seen, const Origin& placed) {
    if (placed.rank == kEmptyBlock) {
        return seen.rank == kNoNeighbour || seen.rank == kUnknownOrigin;
    }
    return seen.rank != kUnknownOrigin && sameBlock(l, seen, placed);
}

}  // namespace

Origin observed(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank, int iteration,
                int k) {
    const Cell at = probe(l, receiveRegion(l, k), k);
    const double value = block(at.row, at.col);
    if (value == sentinel(rank, at.row, at.col)) {
        return {kNoNeighbour, -1};
    }
    int it = 0;
    int row = 0;
    int col = 0;
    if (!decodeInterior(value, it, row, col) || it != iteration || row >= g.dims[0] * l.rows ||
        col >= g.dims[1] * l.cols) {
        return {kUnknownOrigin, -1};
    }
    const int sender = row / l.rows * g.dims[1] + col / l.cols;
    const Cell from{row % l.rows + l.first(), col % l.cols + l.first()};
    // The sender's region of this ghost's phase that starts there, else any.
    int found = -1;
    for (int t = 0; t < kDirections; ++t) {
        const Cell c = probe(l, sendRegion(l, t), t);
        if (c.row == from.row && c.col == from.col &&
            (found < 0 || (t / 2 == k / 2 && found / 2 != k / 2))) {
            found = t;
        }
    }
    return found < 0 ? Origin{kUnknownOrigin, -1} : Origin{sender, found};
}

unsigned rulesFollowed(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                       int iteration, Topology t) {
    Origin seen[kDirections];
    for (int k = 0; k < kDirections; ++k) {
        seen[k] = observed(block, l, g, rank, iteration, k);
    }
    unsigned followed = 0;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        bool all = true;
        for (int k = 0; k < kDirections && all; ++k) {
            all = fits(l, seen[k], landed(kRules[r].rule, t, g, rank, k));
        }
        followed |= all ? 1U << r : 0U;
    }
    return followed;
}

std::string firstMisplaced(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration) {
    for (int k = 0; k < kDirections; ++k) {
        const Origin seen = observed(block, l, g, rank, iteration, k);
        // Both topologies' standard rules place every block alike.
        const Origin due = landed(Rule::kSwapped, Topology::kCartesian, g, rank, k);
        if (!fits(l, seen, due)) {
            return "rank " + std::to_string(rank) + "'s ghost towards " + offsetName(k) +
                   " holds " + said(seen) + ", due " + said(due);
        }
    }
    return "";
}

std::string namedRule(unsigned followed, const std::string& misplaced, Topology t) {
    std::size_t standard = 0;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        standard = kRules[r].rule == standardRule(t) ? r : standard;
    }
    if ((followed & (1U << standard)) != 0) {
        return "blocks placed as the standard says: the fault is within them";
    }
    // Every wrong rule the blocks fit: two can place them alike on a grid.
    std::vector<std::size_t> fitting;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        if (r != standard && (followed & (1U << r)) != 0) {
            fitting.push_back(r);
        }
    }
    if (fitting.size() == 1) {
        const RuleEntry& rule = kRules[fitting[0]];
        return std::string("blocks placed by rule ") + rule.name + " on " + topologyName(t) +
               " (" + rule.text + "): " + misplaced;
    }
    if (!fitting.empty()) {
        std::string names;
        for (std::size_t k = 0; k < fitting.size(); ++k) {
            names += (k == 0 ? "" : ", ") + std::string(kRules[fitting[k]].name);
        }
        return "blocks placed by rules " + names + " on " + topologyName(t) +
               " (which place them alike on this grid): " + misplaced;
    }
    return "blocks placed by no known rule: " + misplaced;
}

}  // namespace halo
