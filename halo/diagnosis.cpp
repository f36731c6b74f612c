#include "diagnosis.hpp"

#include <sstream>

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
                       int iteration) {
    unsigned followed = 0;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        bool all = true;
        for (int k = 0; k < kDirections && all; ++k) {
            const Origin seen = observed(block, l, g, rank, iteration, k);
            all = fits(l, seen, landed(kRules[r].rule, g, rank, k));
        }
        followed |= all ? 1U << r : 0U;
    }
    return followed;
}

std::string firstMisplaced(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration) {
    for (int k = 0; k < kDirections; ++k) {
        const Origin seen = observed(block, l, g, rank, iteration, k);
        const Origin due = landed(Rule::kStandard, g, rank, k);
        if (!fits(l, seen, due)) {
            return "rank " + std::to_string(rank) + "'s ghost towards " + offsetName(k) +
                   " holds " + said(seen) + ", due " + said(due);
        }
    }
    return "";
}

std::string namedRule(unsigned followed, const std::string& misplaced) {
    if ((followed & 1U) != 0) {
        return "blocks placed as the standard says: the fault is within them";
    }
    for (std::size_t r = 1; r < kRuleCount; ++r) {
        if ((followed & (1U << r)) != 0) {
            return std::string("blocks placed by rule ") + kRules[r].name + " (" + kRules[r].text +
                   "): " + misplaced;
        }
    }
    return "blocks placed by no known rule: " + misplaced;
}

}  // namespace halo
