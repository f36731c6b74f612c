// What a run of a6_halo_exchange found, case by case, and the answer it
// gives at the end: a table of mode x description, one verdict line that
// says what this library gets wrong and where, and the same as a JSON report
// a script can read.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "case.hpp"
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
    std::string detail;    // the first wrong cell, or why it did not run
    CaseFacts facts = {};  // the library's words, the rules the blocks fit
};

struct Summary {
    std::string library;  // the first line of MPI_Get_library_version
    int ranks;
    Grid grid;
    Layout layout;
    std::vector<CaseVerdict> cases;  // in the order run, modes outer
    std::string running = "";        // the case under way when the report is written before the end
};

// The report's schema: what its fields are, raised when one changes.
constexpr int kReportSchema = 2;

// The verdict of one checked case from checkCase's report: empty is exact,
// "could not run: WHY" could not run, anything else the first wrong cell.
CaseVerdict checked(const Mode& mode, const Column& column, const std::string& report,
                    const CaseFacts& facts = {});

// The verdict of a case not run, for WHY (case.hpp's notRun): left out,
// whether the mode cannot move the description or this library has no such
// mode ("not in this library"); never a failed case.
CaseVerdict notChecked(const Mode& mode, const Column& column, const char* why);

// "# summary ..." then one row per mode, one cell per description.
void printTable(std::ostream& out, const Summary& s);

// "wrong on this library: ineighbor and neighbor-init with every description
// (the fault is in the modes): they place blocks by rule list-order on the
// Cartesian grid; the standard swaps each pair; grid 2x2 periodic 1,1; see
// docs/library-faults.md", or that every case was exact. What could not run
// is said with the first case's reason.
std::string verdictLine(const Summary& s);

// What MPI_Topo_test said of the graphs the graph modes made from the
// Cartesian communicator, when it misnamed any (graphs.hpp), and how the
// same cases went on the graph made from a communicator without topology:
// "the graph made from the Cartesian communicator: MPI_Topo_test says
// MPI_CART, not MPI_DIST_GRAPH, in 48 cases of graph, igraph, ...; the
// same graph made from a communicator without topology: MPI_Topo_test says
// MPI_DIST_GRAPH, and every case is exact there"; empty when every graph
// was named right. The verdict line says it too (without the cases, which
// it names as could not run).
std::string topologyFinding(const Summary& s);

// A case run again on the graph made from a communicator without topology
// (CaseFacts' beside): "graph vector, on the same graph made from a
// communicator without topology: exact" (or its report); empty for the
// others.
std::string besideLine(const CaseVerdict& c);

// The whole run as one JSON object (schema kReportSchema): program,
// library, version, ranks, grid, periodic, block, ghost, scheme, what each
// rule would get wrong on this grid, every case with its verdict, the first
// wrong cell as the line says it and field by field, the rule its blocks
// fit, the library's words when it could not run; what MPI_Topo_test said
// of a misnamed graph and the case on the graph made without topology
// (topologyFinding); the verdict line and the count of failed cases. With s.running, a report of the cases so far:
// "complete": false and the case under way.
void writeReport(std::ostream& out, const Summary& s);

const char* verdictName(Verdict v);  // "exact", "wrong", "could not run", "left out"

}  // namespace halo
