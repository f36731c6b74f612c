#include "diagnosis.hpp"

#include "columns.hpp"

#include <sstream>
#include <vector>

namespace halo {

namespace {

// The cell a ghost's block is read at, and the cell of the sender's region
// it came from: the first one beside the interior, in each dimension the
// direction does not cross (by phases, a row ghost's first cells are the
// corners, which come from another rank).
struct Cell {
    int c[kMaxDims];
    bool operator==(const Cell& o) const {
        return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2];
    }
};
Cell probe(const Layout& l, const Box& r, int k) {
    Cell p{{0, 0, 0}};
    for (int d = 0; d < l.dims; ++d) {
        p.c[d] = offset(l.dims, k, d) == 0 ? l.first() : r.start[d];
    }
    return p;
}

bool sameShape(const Box& a, const Box& b) {
    return a.count[0] == b.count[0] && a.count[1] == b.count[1] && a.count[2] == b.count[2];
}

// The e-th cell of a region in the order its type runs over it: row by row,
// or column by column (each column's rows, plane by plane).
void cellInOrder(const Layout& l, const Box& b, long e, bool byColumn, int* c) {
    if (!byColumn) {
        cellAt(b, e, c);
        return;
    }
    const int last = l.dims - 1;
    Box column = b;
    column.count[last] = 1;
    cellAt(column, e % size(column), c);
    c[last] = b.start[last] + static_cast<int>(e / size(column));
}

// How many cells of ghost k hold, in the order MPI fills a receive, the
// values of the sender's region towards t (where those are its interior's,
// which are known); each side's type runs over its region row by row, or,
// when byColumn and the description moves it, column by column.
int agreeing(const HPC::Matrix& block, const Layout& l, const Grid& g, int iteration, int k,
             int sender, int t, bool byColumn) {
    const Box ghost = receiveRegion(l, k);
    const Box r = sendRegion(l, t);
    const bool ghostByColumn = byColumn && !movedAsRows(l, k);
    const bool sentByColumn = byColumn && !movedAsRows(l, t);
    int count = 0;
    int gc[kMaxDims];
    int sc[kMaxDims];
    for (long e = 0; e < size(r); ++e) {
        cellInOrder(l, ghost, e, ghostByColumn, gc);
        cellInOrder(l, r, e, sentByColumn, sc);
        if (!interior(l, sc)) {
            continue;
        }
        int global[kMaxDims] = {};
        for (int d = 0; d < l.dims; ++d) {
            global[d] = g.coord(sender, d) * l.extent[d] + sc[d] - l.first();
        }
        count += l.at(block, gc) == interiorValue(l, iteration, global) ? 1 : 0;
    }
    return count;
}

std::string said(const Origin& o, int dims) {
    if (o.rank == kNoNeighbour) {
        return "nothing (it kept its sentinel)";
    }
    if (o.rank == kEmptyBlock) {
        return "nothing (an empty block of the other phase)";
    }
    if (o.rank == kUnknownOrigin) {
        return "no block of this iteration";
    }
    return "what rank " + std::to_string(o.rank) + " sent towards " + offsetName(dims, o.towards);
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
        const Cell x = probe(l, sendRegion(l, seen.towards), seen.towards);
        const Cell y = probe(l, sendRegion(l, placed.towards), placed.towards);
        return seen.rank == placed.rank && x == y;
    }
    return seen.rank != kUnknownOrigin && sameBlock(l, seen, placed);
}

}  // namespace

Origin observed(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank, int iteration,
                int k, bool byColumn) {
    const Box ghost = receiveRegion(l, k);
    const Cell at = probe(l, ghost, k);
    const double value = l.at(block, at.c);
    if (value == sentinel(l, rank, at.c)) {
        return {kNoNeighbour, -1};
    }
    int it = 0;
    int global[kMaxDims] = {};
    if (!decodeInterior(l, value, it, global) || it != iteration) {
        return {kUnknownOrigin, -1};
    }
    int coords[kMaxDims] = {};
    Cell from{{0, 0, 0}};
    for (int d = 0; d < l.dims; ++d) {
        if (global[d] >= g.dims[d] * l.extent[d]) {
            return {kUnknownOrigin, -1};
        }
        coords[d] = global[d] / l.extent[d];
        from.c[d] = global[d] % l.extent[d] + l.first();
    }
    const int sender = g.rankAt(coords);
    // The sender's regions that start there and fit the ghost (a larger
    // block does not land: the library reports it truncated) are told apart
    // by what arrived, in the order MPI fills a receive: the one whose
    // values the ghost holds at most places, then the shortest (what lies
    // beyond it did not come), then one of the ghost's shape.
    int found = -1;
    int best = -1;
    for (int t = 0; t < l.order().directionCount; ++t) {
        const Box r = sendRegion(l, t);
        if (!(probe(l, r, t) == from) || size(r) > size(ghost)) {
            continue;
        }
        const int score = agreeing(block, l, g, iteration, k, sender, t, byColumn);
        const Box f = found < 0 ? r : sendRegion(l, found);
        if (found < 0 || score > best ||
            (score == best && (size(r) < size(f) || (size(r) == size(f) && sameShape(r, ghost) &&
                                                     !sameShape(f, ghost))))) {
            found = t;
            best = score;
        }
    }
    return found < 0 ? Origin{kUnknownOrigin, -1} : Origin{sender, found};
}

unsigned rulesFollowed(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                       int iteration, Topology t, bool byColumn) {
    const int count = l.order().directionCount;
    Origin seen[kDirections];
    for (int k = 0; k < count; ++k) {
        seen[k] = observed(block, l, g, rank, iteration, k, byColumn);
    }
    unsigned followed = 0;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        bool all = true;
        for (int k = 0; k < count && all; ++k) {
            all = fits(l, k, seen[k], landed(kRules[r].rule, t, g, rank, k, l.order()));
        }
        followed |= all ? 1U << r : 0U;
    }
    return followed;
}

std::string firstMisplaced(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration, bool byColumn) {
    for (int k = 0; k < l.order().directionCount; ++k) {
        const Origin seen = observed(block, l, g, rank, iteration, k, byColumn);
        // Both topologies' standard rules place every block alike.
        const Origin due = landed(Rule::kSwapped, Topology::kCartesian, g, rank, k, l.order());
        if (!fits(l, k, seen, due)) {
            return "rank " + std::to_string(rank) + "'s ghost towards " + offsetName(l.dims, k) +
                   " holds " + said(seen, l.dims) + ", due " + said(due, l.dims);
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
        return std::string("blocks placed by rule ") + rule.name + " on " + topologyName(t) + " (" +
               rule.text + "): " + misplaced;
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
