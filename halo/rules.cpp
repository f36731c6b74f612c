#include "rules.hpp"

#include <vector>

namespace halo {

const RuleEntry kRules[] = {
    {Rule::kSwapped, "swapped", "each dimension's pair of receives swapped, the Cartesian rule"},
    {Rule::kListOrder, "list-order", "matched in list order, no swap"},
    {Rule::kReversed, "reversed", "the whole receive list reversed"},
};
const std::size_t kRuleCount = sizeof kRules / sizeof kRules[0];

const char* topologyName(Topology t) {
    return t == Topology::kGraph ? "graph" : "cart";
}

Rule standardRule(Topology t) {
    return t == Topology::kGraph ? Rule::kListOrder : Rule::kSwapped;
}

namespace {

// The order in which a rule posts the receives, over the n positions of
// the receive list: pairs swapped (a last one alone stays), as listed, or
// last to first.
std::vector<int> receiveOrder(Rule rule, int n) {
    std::vector<int> order;
    for (int k = 0; k < n; ++k) {
        switch (rule) {
            case Rule::kSwapped: order.push_back((k ^ 1) < n ? k ^ 1 : k); break;
            case Rule::kListOrder: order.push_back(k); break;
            case Rule::kReversed: order.push_back(n - 1 - k); break;
        }
    }
    return order;
}

// The ghost a position of the receive list fills: the direction itself on
// a Cartesian topology, the opposite one in a6_halo_exchange's graph lists.
int ghostAt(Topology t, int position) {
    return t == Topology::kGraph ? opposite(position) : position;
}

}  // namespace

Origin landed(Rule rule, Topology t, const Grid& g, int rank, int k, const Order& s) {
    const int source = g.neighbour(rank, k);
    if (source == kNoNeighbour) {
        return {kNoNeighbour, -1};
    }
    // The ghost each position of the receive list fills: every direction of
    // the scheme on a Cartesian topology, the graph's sources only where
    // there is a neighbour (its lists have no MPI_PROC_NULL) ...
    std::vector<int> ghosts;
    for (int p = 0; p < s.directionCount; ++p) {
        const int j = ghostAt(t, p);
        if (t == Topology::kCartesian || g.neighbour(rank, j) != kNoNeighbour) {
            ghosts.push_back(j);
        }
    }
    // ... which of this rank's receives from source is k, in posting order ...
    int position = 0;
    for (int p : receiveOrder(rule, static_cast<int>(ghosts.size()))) {
        const int j = ghosts[static_cast<std::size_t>(p)];
        if (j == k) {
            break;
        }
        position += g.neighbour(rank, j) == source ? 1 : 0;
    }
    // ... matches source's send to this rank in that position, in the
    // order of its destinations (the directions' own, on either topology).
    for (int d = 0; d < s.directionCount; ++d) {
        if (g.neighbour(source, d) == rank && position-- == 0) {
            if (s.phaseOf(k) != s.phaseOf(d)) {
                return {kEmptyBlock, d};
            }
            return {source, d};
        }
    }
    return {kNoNeighbour, -1};
}

bool sameBlock(const Layout& l, const Origin& a, const Origin& b) {
    if (a.rank != b.rank) {
        return false;
    }
    if (a.rank < 0) {
        return true;
    }
    const Box x = sendRegion(l, a.towards);
    const Box y = sendRegion(l, b.towards);
    for (int d = 0; d < kMaxDims; ++d) {
        if (x.start[d] != y.start[d] || x.count[d] != y.count[d]) {
            return false;
        }
    }
    return true;
}

bool agreesWithStandard(Rule rule, Topology t, const Layout& l, const Grid& g) {
    for (int rank = 0; rank < g.size(); ++rank) {
        for (int k = 0; k < l.order().directionCount; ++k) {
            if (!sameBlock(l, landed(rule, t, g, rank, k, l.order()),
                           landed(standardRule(t), t, g, rank, k, l.order()))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace halo
