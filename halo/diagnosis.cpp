#include "diagnosis.hpp"

#include <sstream>
#include <vector>

namespace halo {

namespace {

// The cell a ghost's block is read at, and the cell of the sender's region
// it came from: the first one beside the interior, in each dimension the
// direction does not cross (by phases, a row ghost's first cells are the
// corners, which come from another rank).
struct Cell {
    int row;
    int col;
};
Cell probe(const Layout& l, const Region& r, int k) {
    return {offset(k, 0) == 0 ? l.first() : r.row, offset(k, 1) == 0 ? l.first() : r.col};
}

bool sameShape(const Region& a, const Region& b) { return a.rows == b.rows && a.cols == b.cols; }
long size(const Region& r) { return static_cast<long>(r.rows) * r.cols; }

// How many cells of the ghost hold, in the order MPI fills a receive, the
// values of the sender's region (where those are its interior's, which are
// known).
int agreeing(const HPC::Matrix& block, const Layout& l, const Grid& g, int iteration,
             const Region& ghost, int sender, const Region& r) {
    const int f = l.first();
    int count = 0;
    for (long e = 0; e < size(r); ++e) {
        const int gi = ghost.row + static_cast<int>(e / ghost.cols);
        const int gj = ghost.col + static_cast<int>(e % ghost.cols);
        const int si = r.row + static_cast<int>(e / r.cols);
        const int sj = r.col + static_cast<int>(e % r.cols);
        if (si < f || si >= f + l.rows || sj < f || sj >= f + l.cols) {
            continue;
        }
        const double due = interiorValue(iteration, g.coord(sender, 0) * l.rows + si - f,
                                         g.coord(sender, 1) * l.cols + sj - f);
        count += block(gi, gj) == due ? 1 : 0;
    }
    return count;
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

// Whether what ghost k holds is what a rule places there: an empty block
// leaves the ghost with no block of this iteration in it; a block larger
// than the ghost is refused as truncated, which leaves it so or with the
// block's start.
bool fits(const Layout& l, int k, const Origin& seen, const Origin& placed) {
    const bool kept = seen.rank == kNoNeighbour || seen.rank == kUnknownOrigin;
    if (placed.rank == kEmptyBlock) {
        return kept;
    }
    if (placed.rank >= 0 && size(sendRegion(l, placed.towards)) > size(receiveRegion(l, k))) {
        if (kept) {
            return true;
        }
        const Region a = sendRegion(l, seen.towards);
        const Region b = sendRegion(l, placed.towards);
        const Cell x = probe(l, a, seen.towards);
        const Cell y = probe(l, b, placed.towards);
        return seen.rank == placed.rank && x.row == y.row && x.col == y.col;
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
    // The sender's regions that start there and fit the ghost (a larger
    // block does not land: the library reports it truncated) are told apart
    // by what arrived, in the order MPI fills a receive: the one whose
    // values the ghost holds at most places, then the shortest (what lies
    // beyond it did not come), then one of the ghost's shape.
    const Region ghost = receiveRegion(l, k);
    int found = -1;
    int best = -1;
    for (int t = 0; t < l.scheme->directionCount; ++t) {
        const Region r = sendRegion(l, t);
        const Cell c = probe(l, r, t);
        if (c.row != from.row || c.col != from.col || size(r) > size(ghost)) {
            continue;
        }
        const int score = agreeing(block, l, g, iteration, ghost, sender, r);
        const Region f = found < 0 ? r : sendRegion(l, found);
        if (found < 0 || score > best ||
            (score == best && (size(r) < size(f) ||
                               (size(r) == size(f) && sameShape(r, ghost) && !sameShape(f, ghost))))) {
            found = t;
            best = score;
        }
    }
    return found < 0 ? Origin{kUnknownOrigin, -1} : Origin{sender, found};
}

unsigned rulesFollowed(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                       int iteration, Topology t) {
    const int count = l.scheme->directionCount;
    Origin seen[kDirections];
    for (int k = 0; k < count; ++k) {
        seen[k] = observed(block, l, g, rank, iteration, k);
    }
    unsigned followed = 0;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        bool all = true;
        for (int k = 0; k < count && all; ++k) {
            all = fits(l, k, seen[k], landed(kRules[r].rule, t, g, rank, k, *l.scheme));
        }
        followed |= all ? 1U << r : 0U;
    }
    return followed;
}

std::string firstMisplaced(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration) {
    for (int k = 0; k < l.scheme->directionCount; ++k) {
        const Origin seen = observed(block, l, g, rank, iteration, k);
        // Both topologies' standard rules place every block alike.
        const Origin due = landed(Rule::kSwapped, Topology::kCartesian, g, rank, k, *l.scheme);
        if (!fits(l, k, seen, due)) {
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
