// What a run of a6_halo_exchange found, case by case, and the answer it
// gives at the end: a table of mode x description, one verdict line that
// says what this library gets wrong and where, and the same as a JSON report
// a script can read.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "columns.hpp"
#include "grid.hpp"
#include "layout.hpp"
#include "modes.hpp"

namespace halo {

enum class Verdict { kExact, kWrong, kCouldNotRun, kLeftOut };

struct CaseVerdict {
    const Mode* mode;
    const Column* column;
    Verdict verdict;
    std::string detail;  // the first wrong cell, or why it did not run
};

struct Summary {
    std::string library;  // the first line of MPI_Get_library_version
    int ranks;
    Grid grid;
    Layout layout;
    std::vector<CaseVerdict> cases;  // in the order run, modes outer
};

// The verdict of one checked case from checkCase's report: empty is exact,
// "could not run: WHY" could not run, anything else the first wrong cell.
CaseVerdict checked(const Mode& mode, const Column& column, const std::string& report);

// "# summary ..." then one row per mode, one cell per description.
void printTable(std::ostream& out, const Summary& s);

// "wrong on this library: ineighbor and neighbor-init with every description
// (the fault is in the mode); grid 2x2 periodic 1,1; see
// docs/library-faults.md", or that every case was exact.
std::string verdictLine(const Summary& s);

// The whole run as one JSON object: program, library, version, ranks,
// grid, periodic, block, ghost, every case with its verdict and detail,
// the verdict line and the count of failed cases.
void writeReport(std::ostream& out, const Summary& s);

const char* verdictName(Verdict v);  // "exact", "wrong", "could not run", "left out"

}  // namespace halo
