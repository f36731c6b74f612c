// What both benchmarks do around their measurements, on every rank of the
// job: say in the CSV (opened by a6::openOnRankZero) what was measured
// where, and say why ranks crowded onto too few CPUs are not measured.
#pragma once

#include <mpi.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "placement.hpp"

namespace bench {

// The CSV's first lines, one convention for both benchmarks, so that the
// file alone says what it measured: "# program: ...", "# library: ...",
// "# version: ...", "# ranks: N", "# rank r: host H, CPUs C", "# grid: ...",
// "# date: ..." (UTC, ISO 8601), and "# warning: ..." when ranks were
// crowded onto too few CPUs (the plots put it in their titles). gnuplot and
// the checks skip them.
void printCsvPreamble(std::ostream& csv, const char* program, const std::string& library,
                      const std::vector<a6::Placement>& ranks, const std::string& grid,
                      const std::string& crowded);

// Why ranks that share one core are refused, and what to do instead: said
// after what they share.
extern const char* const kSharedCoreAdvice;

}  // namespace bench
