// What the check claims, each shown by a block tampered with in one place
// after a right exchange: an interior cell changed, a margin or an edge
// ghost given another rank's sentinel from the same local position, the
// previous iteration's values left in a ghost, and where the walk over the
// block ends (its last ghost cell, its last cell). Each must be the first
// wrong cell, said where it is and what it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"
#include "halo/check.hpp"

namespace {

const halo::Grid kGrid{{1, 2}, {false, false}};  // two ranks, no periodic edge
const halo::Layout kLayout{2, {5, 7}, 1, halo::kMargin};

double sentinelOf(int rank, int row, int col) {
    const int c[2] = {row, col};
    return halo::sentinel(kLayout, rank, c);
}

// Rank 1's block as a right exchange of iteration leaves it: its west
// ghost from rank 0, every other ghost at an edge keeping its sentinel.
HPC::Matrix exchanged(int iteration) {
    HPC::Matrix block(kLayout.height(), kLayout.width());
    halo::fill(block, kLayout, kGrid, 1, iteration);
    for (int i = 0; i < kLayout.height(); ++i) {
        for (int j = 0; j < kLayout.width(); ++j) {
            block(i, j) = halo::expectedValue(kLayout, kGrid, 1, iteration, i, j);
        }
    }
    return block;
}

struct Tamper {
    const char* what;
    int row;
    int col;
    double (*value)(int row, int col);  // what is put there
    const char* said;                   // the start of the report
    std::vector<int> direction;         // the ghost's, as the report reads back; none elsewhere
};

const Tamper kTampers[] = {
    {"an interior cell",
     5,
     6,
     [](int, int) { return 0.5; },
     "iteration 1: rank 1, interior, local (5, 6), global (2, 10): expected",
     {}},
    {"the margin holds rank 0's sentinel",
     0,
     4,
     [](int row, int col) { return sentinelOf(0, row, col); },
     "iteration 1: rank 1, guard margin, local (0, 4), global (-3, 8): expected -2000000000004 "
     "(rank 1's sentinel at local (0, 4)), actual -1000000000004 (rank 0's sentinel",
     {}},
    {"an edge ghost holds rank 0's sentinel",
     2,
     5,
     [](int row, int col) { return sentinelOf(0, row, col); },
     "iteration 1: rank 1, north ghost, local (2, 5), global (-1, 9): expected -2000002000005",
     {-1, 0}},
    // The walk's end: the last ghost cell (an edge's corner, which keeps
    // its sentinel) and the block's last cell.
    {"the last ghost cell holds rank 0's sentinel",
     8,
     10,
     [](int row, int col) { return sentinelOf(0, row, col); },
     "iteration 1: rank 1, south-east corner, local (8, 10), global (5, 14): expected "
     "-2000008000010 (rank 1's sentinel at local (8, 10)), actual -1000008000010",
     {1, 1}},
    {"the block's last cell",
     10,
     12,
     [](int, int) { return 0.5; },
     "iteration 1: rank 1, guard margin, local (10, 12), global (7, 16): expected -2000010000012",
     {}},
    {"a ghost holds the last iteration's value",
     4,
     2,
     [](int, int) {
         const int global[2] = {1, 6};
         return halo::interiorValue(kLayout, 0, global);
     },
     "iteration 1: rank 1, west ghost, local (4, 2), global (1, 6): expected 2000001000006 "
     "(global (1, 6) of iteration 1), actual 1000001000006 (global (1, 6) of iteration 0)",
     {0, -1}},
};

class Check : public ::testing::TestWithParam<Tamper> {};

TEST_P(Check, FindsTheOneCellTamperedWith) {
    const Tamper& t = GetParam();
    HPC::Matrix block = exchanged(1);
    ASSERT_EQ(halo::firstWrongCell(block, kLayout, kGrid, 1, 1), "");
    block(t.row, t.col) = t.value(t.row, t.col);
    const std::string report = halo::firstWrongCell(block, kLayout, kGrid, 1, 1);
    EXPECT_EQ(report.rfind(t.said, 0), 0U) << report;
}

// The report reads the line back field by field: the cell, its ghost's
// direction, both values and what each names.
TEST_P(Check, ReadsTheLineBack) {
    const Tamper& t = GetParam();
    HPC::Matrix block = exchanged(1);
    block(t.row, t.col) = t.value(t.row, t.col);
    const std::string report = halo::firstWrongCell(block, kLayout, kGrid, 1, 1);
    halo::WrongCell cell;
    ASSERT_TRUE(halo::readWrongCell(report, cell)) << report;
    EXPECT_EQ(cell.iteration, 1);
    EXPECT_EQ(cell.rank, 1);
    EXPECT_EQ(cell.local, (std::vector<int>{t.row, t.col}));
    EXPECT_EQ(cell.direction, t.direction) << cell.place;
    EXPECT_EQ(std::stod(cell.actual), t.value(t.row, t.col));
    EXPECT_EQ(std::stod(cell.expected), halo::expectedValue(kLayout, kGrid, 1, 1, t.row, t.col));
    EXPECT_EQ("iteration 1: rank 1, " + cell.place + ", local (" + std::to_string(t.row) + ", " +
                  std::to_string(t.col) + "), global (" + std::to_string(cell.global[0]) + ", " +
                  std::to_string(cell.global[1]) + "): expected " + cell.expected + " (" +
                  cell.expectedNames + "), actual " + cell.actual + " (" + cell.actualNames + ")",
              report);
}

TEST(ReadWrongCell, RefusesAnotherLine) {
    halo::WrongCell cell;
    EXPECT_FALSE(halo::readWrongCell("could not run: MPI_Win_create failed", cell));
    EXPECT_FALSE(halo::readWrongCell("iteration 0: rank 0, west ghost, local (2, x)", cell));
}

TEST(ReadWrongCell, ReadsA3dGhostsDirection) {
    halo::WrongCell cell;
    ASSERT_TRUE(halo::readWrongCell(
        "iteration 0: rank 3, ghost towards (-1, 0, +1), local (2, 3, 9), global (-1, 3, 30): "
        "expected 1000700090011 (global (7, 9, 11) of iteration 0), actual -1000200020002 "
        "(rank 0's sentinel at local (2, 2, 2))",
        cell));
    EXPECT_EQ(cell.direction, (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(cell.global, (std::vector<int>{-1, 3, 30}));
    EXPECT_EQ(cell.actualNames, "rank 0's sentinel at local (2, 2, 2)");
}

INSTANTIATE_TEST_SUITE_P(Tampers, Check, ::testing::ValuesIn(kTampers), testcase::ByWhat());

}  // namespace
