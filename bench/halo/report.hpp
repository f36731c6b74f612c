// What halo_bench prints: a header naming the library, where every rank
// runs, the grid, the block sizes and how figures are made; per block a
// table of every case (the step, its spread, the column and row phases, and
// the paired ratios), the cases not timed and why, the fastest description
// of each mode and the fastest mode of each description, and the datatype
// guidelines checked; the CSV of every figure; over several runs, how far
// each figure moved and what the runs agree on.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis.hpp"
#include "halo/grid.hpp"
#include "measure.hpp"
#include "options.hpp"
#include "placement.hpp"

namespace halobench {

struct Setting {
    std::string library;  // first line of MPI_Get_library_version
    std::vector<a6::Placement> ranks;
    std::string sharedCore;  // which ranks of one machine have too few CPUs, or empty
    halo::Grid grid;
    std::vector<std::string> schemes;
};

// PxQ or PxQxR.
std::string gridText(const halo::Grid& grid);

// The modes' and descriptions' names and texts, one line each, for the help.
std::string caseList();

void printHeader(std::ostream& out, const Setting& setting, const Options& opt);
// One block's answer over its schemes (results: the block's, one per
// scheme), before its tables: "# answer for block B: fastest correct: MODE
// DESCRIPTION SCHEME, T us, x/limit R; closest to its limit: ..." (the
// fastest case the check found right, and the one with the smallest
// x/limit).
void printAnswer(std::ostream& out, const std::vector<BlockResult>& results);
void printBlock(std::ostream& out, const BlockResult& block);
// The block's staged cases' copies per phase and side (--staging-detail):
// per case, phase and side, the slowest rank's median, its paired ratio to
// copy-only's same phase and side, and each rank's own median.
void printStagingDetail(std::ostream& out, const BlockResult& block);
// A block timed in both schemes: each direct case's step against the same
// case's by phases, as a table of mode x description, and how many are
// faster, slower or neither.
void printSchemes(std::ostream& out, const BlockResult& direct, const BlockResult& phases);

}  // namespace halobench
