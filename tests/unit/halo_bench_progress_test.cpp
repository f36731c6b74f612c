// halo_bench's progress line: the block, the step of its stage, the time
// since the block began, the time the stage has left at the pace of its
// steps so far (none once every step is done), and the library.
#include <gtest/gtest.h>

#include <string>

#include "measure.hpp"

namespace {

using halobench::progressLine;

TEST(ProgressLine, NamesTheBlockTheStepTheTimeLeftAndTheLibrary) {
    EXPECT_EQ(progressLine(halo::Layout{2, {8192, 8192}, 1, halo::kMargin}, "timed case", 12, 156,
                           40.2, 36, "in this block", "Open MPI 4.1.4"),
              "halo_bench: block 8192x8192: timed case 12 of 156 after 40 s, about 432 s left in "
              "this block (Open MPI 4.1.4)");
    // A 3-D block, planes first; the stage began after the block did.
    EXPECT_EQ(progressLine(halo::Layout{3, {16, 32, 32}, 1, halo::kMargin}, "checked case", 3, 4,
                           9.9, 6, "to check", "MPICH 4.0.2"),
              "halo_bench: block 16x32x32: checked case 3 of 4 after 9 s, about 2 s left to check "
              "(MPICH 4.0.2)");
}

TEST(ProgressLine, LeavesNothingOnceEveryStepIsDone) {
    EXPECT_EQ(progressLine(halo::Layout{2, {6, 6}, 1, halo::kMargin}, "timed case", 10, 10, 50, 50,
                           "in this block", "X 1.0"),
              "halo_bench: block 6x6: timed case 10 of 10 after 50 s, about 0 s left in this "
              "block (X 1.0)");
}

}  // namespace
