// The rules a neighbourhood collective can place its blocks by, and the
// diagnosis that names the one a wrong exchange followed. An exchange done
// here by hand, placing each block where a rule says, must pass the check
// when the rule is the standard's, fail it on exactly the grids where the
// rule says it differs, and be named by the diagnosis as that rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"
#include "halo/check.hpp"
#include "halo/diagnosis.hpp"
#include "halo/modes.hpp"
#include "halo/rules.hpp"

namespace {

using halo::Rule;

// Every rank's block after both phases of an exchange that puts in each
// ghost the block the rule places there (an empty block leaves it alone).
std::vector<HPC::Matrix> exchangedBy(Rule rule, const halo::Layout& l, const halo::Grid& g) {
    std::vector<HPC::Matrix> blocks;
    for (int r = 0; r < g.size(); ++r) {
        blocks.emplace_back(l.height(), l.width());
        halo::fill(blocks.back(), l, g, r, 0);
    }
    for (int p = 0; p < 2; ++p) {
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
            for (int k : halo::phaseDirections(p)) {
                const halo::Origin o = halo::landed(rule, g, r, k);
                if (o.rank < 0) {
                    continue;
                }
                const halo::Region from = halo::sendRegion(l, o.towards);
                const halo::Region to = halo::receiveRegion(l, k);
                for (int i = 0; i < to.rows; ++i) {
                    for (int j = 0; j < to.cols; ++j) {
                        blocks[r](to.row + i, to.col + j) = before[o.rank](from.row + i, from.col + j);
                    }
                }
            }
        }
    }
    return blocks;
}

struct Shape {
    const char* what;
    halo::Grid grid;
    bool listOrderRight;  // whether list order places every block as the standard does
    bool reversedRight;
};

const Shape kShapes[] = {
    {"1x1 periodic", {{1, 1}, {true, true}}, false, false},
    {"1x1 not periodic", {{1, 1}, {false, false}}, true, true},
    {"1x2 periodic", {{1, 2}, {true, true}}, false, true},
    {"2x1 periodic in rows only", {{2, 1}, {true, false}}, false, true},
    {"2x2 periodic", {{2, 2}, {true, true}}, false, true},
    {"2x2 periodic in columns only", {{2, 2}, {false, true}}, false, true},
    {"2x2 not periodic", {{2, 2}, {false, false}}, true, true},
    {"1x3 periodic", {{1, 3}, {true, true}}, false, true},
    {"3x3 periodic", {{3, 3}, {true, true}}, true, true},
    {"3x4 periodic", {{3, 4}, {true, true}}, true, true},
};

class Rules : public ::testing::TestWithParam<Shape> {};

TEST_P(Rules, EachRulePlacesBlocksAsItSaysAndIsNamedForThem) {
    const Shape& s = GetParam();
    const halo::Layout l{5, 7, 2, halo::kMargin};
    const bool right[] = {true, s.listOrderRight, s.reversedRight};
    for (std::size_t r = 0; r < halo::kRuleCount; ++r) {
        const Rule rule = halo::kRules[r].rule;
        SCOPED_TRACE(halo::kRules[r].name);
        EXPECT_EQ(halo::agreesWithStandard(rule, l, s.grid), right[r]);
        const std::vector<HPC::Matrix> blocks = exchangedBy(rule, l, s.grid);
        bool exact = true;
        unsigned followed = ~0U;
        std::string misplaced;
        for (int rank = 0; rank < s.grid.size(); ++rank) {
            exact = exact && halo::firstWrongCell(blocks[rank], l, s.grid, rank, 0).empty();
            followed &= halo::rulesFollowed(blocks[rank], l, s.grid, rank, 0);
            if (misplaced.empty()) {
                misplaced = halo::firstMisplaced(blocks[rank], l, s.grid, rank, 0);
            }
        }
        EXPECT_EQ(exact, right[r]);
        EXPECT_NE(followed & (1U << r), 0U) << "the blocks do not follow the rule that placed them";
        EXPECT_EQ(misplaced.empty(), right[r]) << misplaced;
        if (!right[r]) {
            EXPECT_EQ(halo::namedRule(followed, misplaced).rfind(
                          std::string("blocks placed by rule ") + halo::kRules[r].name + " (", 0),
                      0U)
                << halo::namedRule(followed, misplaced);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, Rules, ::testing::ValuesIn(kShapes), testcase::ByWhat());

// One process on a periodic 2-D grid is its own neighbour four times: the
// smallest case, where the standard's order of the four receives is
// 1, 0, 3, 2 and the wrong rules give 0, 1, 2, 3 and 3, 2, 1, 0.
TEST(Rules, OneProcessPeriodicReceivesInEachRulesOrder) {
    const halo::Grid g{{1, 1}, {true, true}};
    const std::vector<std::vector<int>> due = {{1, 0, 3, 2}, {0, 1, 2, 3}, {3, 2, 1, 0}};
    for (std::size_t r = 0; r < halo::kRuleCount; ++r) {
        std::vector<int> towards;
        for (int k = 0; k < halo::kDirections; ++k) {
            const halo::Origin o = halo::landed(halo::kRules[r].rule, g, 0, k);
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
    const halo::Layout l{5, 7, 1, halo::kMargin};
    std::vector<HPC::Matrix> blocks = exchangedBy(Rule::kStandard, l, g);
    const halo::Region west = halo::receiveRegion(l, halo::kWest);
    const halo::Region eastOfRank5 = halo::sendRegion(l, halo::kEast);
    HPC::Matrix other(l.height(), l.width());
    halo::fill(other, l, g, 5, 0);
    blocks[4](west.row, west.col) = other(eastOfRank5.row, eastOfRank5.col);
    EXPECT_EQ(halo::rulesFollowed(blocks[4], l, g, 4, 0), 0U);
    EXPECT_EQ(halo::namedRule(0, halo::firstMisplaced(blocks[4], l, g, 4, 0)),
              "blocks placed by no known rule: rank 4's ghost towards (0, -1) holds what rank 5 "
              "sent towards (0, +1), due what rank 3 sent towards (0, +1)");

    blocks = exchangedBy(Rule::kStandard, l, g);
    blocks[4](west.row + 1, west.col) = 0.5;
    EXPECT_NE(halo::rulesFollowed(blocks[4], l, g, 4, 0) & 1U, 0U);
    EXPECT_EQ(halo::namedRule(1U, ""), "blocks placed as the standard says: the fault is within them");
}

}  // namespace
