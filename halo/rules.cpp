#include "rules.hpp"

#include <vector>

#include "modes.hpp"

namespace halo {

const RuleEntry kRules[] = {
    {Rule::kStandard, "standard", "sent towards one side, received on the other"},
    {Rule::kListOrder, "list-order", "matched in list order, no swap"},
    {Rule::kReversed, "reversed", "the whole receive list reversed"},
};
const std::size_t kRuleCount = sizeof kRules / sizeof kRules[0];

const RuleEntry& ruleEntry(Rule rule) {
    for (const RuleEntry& r : kRules) {
        if (r.rule == rule) {
            return r;
        }
    }
    return kRules[0];
}

namespace {

// The order in which a rule posts the receives of the four directions.
std::vector<int> receiveOrder(Rule rule) {
    switch (rule) {
        case Rule::kStandard: return {1, 0, 3, 2};
        case Rule::kListOrder: return {0, 1, 2, 3};
        case Rule::kReversed: break;
    }
    return {3, 2, 1, 0};
}

bool inPhaseOf(int k, int towards) {
    for (int p = 0; p < 2; ++p) {
        const int(&phase)[2] = phaseDirections(p);
        const bool hasK = phase[0] == k || phase[1] == k;
        const bool hasTowards = phase[0] == towards || phase[1] == towards;
        if (hasK) {
            return hasTowards;
        }
    }
    return false;
}

}  // namespace

Origin landed(Rule rule, const Grid& g, int rank, int k) {
    const int source = g.neighbour(rank, k);
    if (source == kNoNeighbour) {
        return {kNoNeighbour, -1};
    }
    // Which of this rank's receives from source is k, in posting order ...
    int position = 0;
    for (int j : receiveOrder(rule)) {
        if (j == k) {
            break;
        }
        position += g.neighbour(rank, j) == source ? 1 : 0;
    }
    // ... matches source's send to this rank in that position, in list order.
    for (int t = 0; t < kDirections; ++t) {
        if (g.neighbour(source, t) == rank && position-- == 0) {
            if (!inPhaseOf(k, t)) {
                return {kEmptyBlock, t};
            }
            return {source, t};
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
    const Region x = sendRegion(l, a.towards);
    const Region y = sendRegion(l, b.towards);
    return x.row == y.row && x.col == y.col && x.rows == y.rows && x.cols == y.cols;
}

bool agreesWithStandard(Rule rule, const Layout& l, const Grid& g) {
    for (int rank = 0; rank < g.size(); ++rank) {
        for (int k = 0; k < kDirections; ++k) {
            if (!sameBlock(l, landed(rule, g, rank, k), landed(Rule::kStandard, g, rank, k))) {
                return false;
            }
        }
    }
    return true;
}

const char* offsetName(int k) {
    static const char* const names[kDirections] = {"(-1, 0)", "(+1, 0)", "(0, -1)", "(0, +1)"};
    return names[k];
}

}  // namespace halo
