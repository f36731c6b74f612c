// The rules a neighbourhood collective can place its blocks by, and the
// diagnosis that names the one a wrong exchange followed. An exchange done
// here by hand, placing each block where a rule says on a Cartesian
// topology or on a6_halo_exchange's graph, must pass the check when the
// rule is that topology's standard, fail it on exactly the grids where the
// rule says it differs, and be named by the diagnosis as that rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "halo/check.hpp"
#include "halo/columns.hpp"
#include "halo/diagnosis.hpp"
#include "halo/modes.hpp"
#include "halo/rules.hpp"

namespace {

using halo::Rule;
using halo::Topology;

// Every rank's block after every phase of an exchange that puts in each
// ghost the block the rule places there (an empty block leaves it alone).
// The e-th cell of a region in the order a type fills it: row by row, or
// (a description that runs by columns, on a region it describes) column by
// column.
void cellInOrder(const halo::Layout& l, const halo::Box& b, int k, long e, bool byColumn, int* c) {
    if (!byColumn || halo::movedAsRows(l, k)) {
        halo::cellAt(b, e, c);
        return;
    }
    const int last = l.dims - 1;
    halo::Box column = b;
    column.count[last] = 1;
    halo::cellAt(column, e % halo::size(column), c);
    c[last] = b.start[last] + static_cast<int>(e / halo::size(column));
}

std::vector<HPC::Matrix> exchangedBy(Rule rule, Topology t, const halo::Layout& l,
                                     const halo::Grid& g, bool byColumn = false) {
    std::vector<HPC::Matrix> blocks;
    for (int r = 0; r < g.size(); ++r) {
        blocks.emplace_back(l.height(), l.width());
        halo::fill(blocks.back(), l, g, r, 0);
    }
    const halo::Order& order = l.order();
    for (int p = 0; p < order.phaseCount; ++p) {
        std::vector<HPC::Matrix> before;
        for (const HPC::Matrix& b : blocks) {
            before.emplace_back(l.height(), l.width());
            for (int i = 0; i < l.height(); ++i) {
                for (int j = 0; j < l.width(); ++j) {
                    before.back()(i, j) = b(i, j);
                }
            }
        }
        for (int r = 0; r < g.size(); ++r) {
            for (int k : halo::directionsOf(order.phases[p])) {
                const halo::Origin o = halo::landed(rule, t, g, r, k, order);
                if (o.rank < 0) {
                    continue;
                }
                // In the order MPI fills a receive: a smaller block fills
                // the start of a larger ghost; a larger one is refused
                // (truncated) and leaves it as it was.
                const halo::Box from = halo::sendRegion(l, o.towards);
                const halo::Box to = halo::receiveRegion(l, k);
                if (halo::size(from) > halo::size(to)) {
                    continue;
                }
                int src[halo::kMaxDims];
                int dst[halo::kMaxDims];
                for (long e = 0; e < halo::size(from); ++e) {
                    cellInOrder(l, from, o.towards, e, byColumn, src);
                    cellInOrder(l, to, k, e, byColumn, dst);
                    l.at(blocks[r], dst) = l.at(before[o.rank], src);
                }
            }
        }
    }
    return blocks;
}

// Whether each rule places every block as the standard does, in kRules'
// order (swapped, list-order, reversed), on the Cartesian topology and on
// the graph (whose lists leave out an edge to no neighbour), by phases and
// in the direct scheme, whose lists have eight entries: there a rank can be
// the neighbour in several pairs at once, and the reversed list, right by
// phases wherever one dimension alone repeats a neighbour, is wrong (as a
// 3-D grid with two such dimensions is by phases).
struct Shape {
    const char* what;
    halo::Grid grid;
    bool cart[3];
    bool graph[3];
    bool directCart[3];
    bool directGraph[3];
};

const Shape kShapes[] = {
    {"1x1 periodic",
     {{1, 1}, {true, true}},
     {true, false, false},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"1x1 not periodic",
     {{1, 1}, {false, false}},
     {true, true, true},
     {true, true, true},
     {true, true, true},
     {true, true, true}},
    {"1x2 periodic",
     {{1, 2}, {true, true}},
     {true, false, true},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"2x1 periodic in rows only",
     {{2, 1}, {true, false}},
     {true, false, true},
     {false, true, false},
     {true, false, true},
     {false, true, false}},
    {"2x2 periodic",
     {{2, 2}, {true, true}},
     {true, false, true},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    // On the graph a rank at the edge lists three sources, and the pairs
    // swapped over three entries happen to put the two of the periodic
    // dimension right (and over five, in the direct scheme).
    {"2x2 periodic in columns only",
     {{2, 2}, {false, true}},
     {true, false, true},
     {true, true, false},
     {true, false, false},
     {true, true, false}},
    {"2x2 not periodic",
     {{2, 2}, {false, false}},
     {true, true, true},
     {true, true, true},
     {true, true, true},
     {true, true, true}},
    {"1x3 periodic",
     {{1, 3}, {true, true}},
     {true, false, true},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"3x3 periodic",
     {{3, 3}, {true, true}},
     {true, true, true},
     {true, true, true},
     {true, true, true},
     {true, true, true}},
    {"3x4 periodic",
     {{3, 4}, {true, true}},
     {true, true, true},
     {true, true, true},
     {true, true, true},
     {true, true, true}},
};

// On one grid, layout (its scheme) and topology, whether each rule is right
// as said, and an exchange placing every block by it is exact where it is
// right, and else fails and is named for it.
void holdRules(const halo::Grid& g, const halo::Layout& l, Topology t, const bool* right,
               bool byColumn = false) {
    for (std::size_t r = 0; r < halo::kRuleCount; ++r) {
        const Rule rule = halo::kRules[r].rule;
        SCOPED_TRACE(std::string(halo::kRules[r].name) + " on " + halo::topologyName(t) + ", " +
                     l.scheme->name + (byColumn ? ", by columns" : ""));
        EXPECT_EQ(halo::agreesWithStandard(rule, t, l, g), right[r]);
        const std::vector<HPC::Matrix> blocks = exchangedBy(rule, t, l, g, byColumn);
        bool exact = true;
        unsigned followed = ~0U;
        std::string misplaced;
        for (int rank = 0; rank < g.size(); ++rank) {
            exact = exact && halo::firstWrongCell(blocks[rank], l, g, rank, 0).empty();
            followed &= halo::rulesFollowed(blocks[rank], l, g, rank, 0, t, byColumn);
            if (misplaced.empty()) {
                misplaced = halo::firstMisplaced(blocks[rank], l, g, rank, 0, byColumn);
            }
        }
        EXPECT_EQ(exact, right[r]);
        EXPECT_NE(followed & (1U << r), 0U) << "the blocks do not follow the rule that placed them";
        EXPECT_EQ(misplaced.empty(), right[r]) << misplaced;
        if (!right[r]) {
            // The rule, or the rules that place the blocks alike here, this
            // one among them.
            const std::string named = halo::namedRule(followed, misplaced, t);
            const std::string name = halo::kRules[r].name;
            const std::string on = std::string(" on ") + halo::topologyName(t) + " (";
            const std::string rules = named.substr(0, named.find(on));
            EXPECT_TRUE(
                rules == "blocks placed by rule " + name ||
                (rules.rfind("blocks placed by rules ", 0) == 0 &&
                 (", " + rules.substr(23) + ",").find(", " + name + ",") != std::string::npos))
                << named;
        }
    }
}

class Rules : public ::testing::TestWithParam<Shape> {};

TEST_P(Rules, EachRulePlacesBlocksAsItSaysAndIsNamedForThem) {
    const Shape& s = GetParam();
    for (const halo::Scheme* scheme : {&halo::kByPhases, &halo::kDirect}) {
        const halo::Layout l{2, {5, 7}, 2, halo::kMargin, scheme};
        const bool direct = scheme == &halo::kDirect;
        holdRules(s.grid, l, Topology::kCartesian, direct ? s.directCart : s.cart);
        holdRules(s.grid, l, Topology::kGraph, direct ? s.directGraph : s.graph);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, Rules, ::testing::ValuesIn(kShapes), testcase::ByWhat());

// The same in 3-D, blocks of 2 x 3 x 4: a Cartesian list of six, where the
// reversed list is wrong on {1, 1, 2} (two dimensions degenerate at once,
// the case upstream MPICH's pull request 7945 describes) and right where
// only one dimension repeats a rank (1 x 2 x 2: each dimension's pair from
// its own rank); the direct scheme's graph of 26, where a rank listed twice
// anywhere makes it wrong. A description whose type runs by columns fills
// a ghost in another order when the block is of another shape: named alike.
const Shape kShapes3[] = {
    {"1x1x1 periodic",
     {{1, 1, 1}, {true, true, true}, 3},
     {true, false, false},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"1x1x2 periodic",
     {{1, 1, 2}, {true, true, true}, 3},
     {true, false, false},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"1x2x2 periodic",
     {{1, 2, 2}, {true, true, true}, 3},
     {true, false, true},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"2x2x2 periodic",
     {{2, 2, 2}, {true, true, true}, 3},
     {true, false, true},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"2x1x3 periodic in the first and last",
     {{2, 1, 3}, {true, false, true}, 3},
     {true, false, true},
     {false, true, false},
     {true, false, false},
     {false, true, false}},
    {"2x2x2 not periodic",
     {{2, 2, 2}, {false, false, false}, 3},
     {true, true, true},
     {true, true, true},
     {true, true, true},
     {true, true, true}},
    {"3x3x3 periodic",
     {{3, 3, 3}, {true, true, true}, 3},
     {true, true, true},
     {true, true, true},
     {true, true, true},
     {true, true, true}},
};

class Rules3 : public ::testing::TestWithParam<Shape> {};

TEST_P(Rules3, EachRulePlacesBlocksAsItSaysAndIsNamedForThem) {
    const Shape& s = GetParam();
    for (const halo::Scheme* scheme : {&halo::kByPhases, &halo::kDirect}) {
        const halo::Layout l{3, {2, 3, 4}, 1, halo::kMargin, scheme};
        const bool direct = scheme == &halo::kDirect;
        holdRules(s.grid, l, Topology::kCartesian, direct ? s.directCart : s.cart);
        holdRules(s.grid, l, Topology::kGraph, direct ? s.directGraph : s.graph);
        holdRules(s.grid, l, Topology::kGraph, direct ? s.directGraph : s.graph, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, Rules3, ::testing::ValuesIn(kShapes3), testcase::ByWhat());

// One process on a periodic 2-D grid is its own neighbour four times: the
// smallest case, where on the Cartesian topology the standard's order of
// the four receives is 1, 0, 3, 2 and the wrong rules give 0, 1, 2, 3 and
// 3, 2, 1, 0.
TEST(Rules, OneProcessPeriodicReceivesInEachRulesOrder) {
    const halo::Grid g{{1, 1}, {true, true}};
    const std::vector<std::vector<int>> due = {{1, 0, 3, 2}, {0, 1, 2, 3}, {3, 2, 1, 0}};
    for (std::size_t r = 0; r < halo::kRuleCount; ++r) {
        std::vector<int> towards;
        for (int k = 0; k < halo::faceCount(2); ++k) {
            const halo::Origin o = halo::landed(halo::kRules[r].rule, Topology::kCartesian, g, 0, k,
                                                halo::orderOf(halo::kByPhases, 2));
            EXPECT_TRUE(o.rank == 0 || o.rank == halo::kEmptyBlock);
            towards.push_back(o.towards);
        }
        EXPECT_EQ(towards, due[r]) << halo::kRules[r].name;
    }
}

// A block placed wrong in a way no rule explains (one ghost filled from
// the wrong rank) is said to fit none, naming that ghost; a fault within
// the blocks, every block where it belongs, is said to be one.
TEST(Rules, NoRuleFitsAStrayBlockAndAFaultWithinTheBlocksIsSaidToBeSo) {
    const halo::Grid g{{3, 3}, {true, true}};
    const halo::Layout l{2, {5, 7}, 1, halo::kMargin};
    std::vector<HPC::Matrix> blocks = exchangedBy(Rule::kSwapped, Topology::kCartesian, l, g);
    const halo::Box west = halo::receiveRegion(l, halo::kWest);
    const halo::Box eastOfRank5 = halo::sendRegion(l, halo::kEast);
    HPC::Matrix other(l.height(), l.width());
    halo::fill(other, l, g, 5, 0);
    blocks[4](west.start[0], west.start[1]) = other(eastOfRank5.start[0], eastOfRank5.start[1]);
    EXPECT_EQ(halo::rulesFollowed(blocks[4], l, g, 4, 0, Topology::kCartesian), 0U);
    EXPECT_EQ(halo::namedRule(0, halo::firstMisplaced(blocks[4], l, g, 4, 0), Topology::kCartesian),
              "blocks placed by no known rule: rank 4's ghost towards (0, -1) holds what rank 5 "
              "sent towards (0, +1), due what rank 3 sent towards (0, +1)");

    blocks = exchangedBy(Rule::kSwapped, Topology::kCartesian, l, g);
    blocks[4](west.start[0] + 1, west.start[1]) = 0.5;
    const unsigned followed = halo::rulesFollowed(blocks[4], l, g, 4, 0, Topology::kCartesian);
    EXPECT_NE(followed & 1U, 0U);
    EXPECT_EQ(halo::namedRule(followed, "", Topology::kCartesian),
              "blocks placed as the standard says: the fault is within them");
}

}  // namespace
