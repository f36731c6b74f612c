// What column_bench prints: a header naming the library, the machine's
// memory settings and the method, one row per shape as it is measured, the
// CSV of every figure and ratio, and the reproducibility over several runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "options.hpp"
#include "placement.hpp"
#include "sweep.hpp"

namespace bench {

using a6::Placement;

struct Setting {
    std::string library;     // first line of MPI_Get_library_version
    Placement ranks[2];      // where ranks 0 and 1 run
    std::string sharedCore;  // why both can only run on one CPU of one machine, or empty
    long pageSize = 0;
    std::string hugePages;  // transparent huge page mode, or "unknown"
};

// The methods' names and descriptions, one line each, for the help text.
std::string methodList();

void printHeader(std::ostream& out, const Setting& setting, const Options& opt);
void printRow(std::ostream& out, const ShapeResult& r);

// After a run's last row: every shape where a datatype method broke the
// datatype guidelines, or that none did.
void printViolations(std::ostream& out, const std::vector<ShapeResult>& run);

// Before the header line, one line per method, "# method: NAME" followed by
// ", candidate" (among which the fastest is named), ", datatype" (held to
// the datatype guidelines) and ", reference" (a guideline's reference) as
// they apply, and one per ratio, "# ratio: LABEL = NUMERATOR / DENOMINATOR".
void printCsvHeader(std::ostream& csv);
void printCsvRows(std::ostream& csv, int run, int repetitions, bool sharedCore,
                  const ShapeResult& r);

// Per shape, the range over the runs of each ratio's median, marked * where
// the largest exceeds the smallest by more than kNoisyRatio, and the
// verdict when every run named the same, else "differs"; the verdict names
// a shared core.
void printReproducibility(std::ostream& out, const std::vector<std::vector<ShapeResult>>& runs,
                          bool sharedCore);

// The bracketed choice of /sys/kernel/mm/transparent_hugepage/enabled.
std::string hugePageMode(const std::string& enabled);

}  // namespace bench
