/*
 * Turns the command line into an Options value, a help text or a one-line error. CLI11 fills the
 * plain options and checks single values, while the shapes (grid, block, periodic flags) stay text
 * until the number of dimensions is known. dimensionsOf settles that number; then the periodic
 * flags, the grid, the block and last the names are checked, each step only when those before it
 * gave no error. The order matters, because the block check reads the ghost width and the grid
 * already parsed.
 */
#include "options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <climits>
#include <sstream>

#include "columns.hpp"
#include "common/command_line.hpp"
#include "modes.hpp"

namespace halo {

namespace {

// Comma-separated names for an error message, in table order: the modes when the flag is true,
// else the column descriptions.
std::string names(bool modes) {
    std::string text;
    if (modes) {
        for (std::size_t i = 0; i < kModeCount; ++i) {
            const Mode& m = kModes[i];
            text += (text.empty() ? "" : ", ") + std::string(m.name);
        }
    } else {
        for (std::size_t i = 0; i < kColumnCount; ++i) {
            const Column& c = kColumns[i];
            text += (text.empty() ? "" : ", ") + std::string(c.name);
        }
    }
    return text;
}

const char* const kDescription =
    "Run as an MPI job of P x Q (or P x Q x R) processes: mpiexec -n N a6_halo_exchange "
    "[options]\n\n"
    "Exchanges the halos of a matrix of doubles split over a P x Q Cartesian grid\n"
    "of ranks, or of a 3-D array over P x Q x R, by phases or directly, in every\n"
    "exchange mode and every way to describe the strided regions (in 2-D the\n"
    "east and west columns, directly the corners too; in 3-D every region that\n"
    "is not one run in memory), and checks every cell of every block, ghosts,\n"
    "edges, corners and guard margin, bit for bit, over two iterations. One line\n"
    "per case; a failed case names its first wrong cell.";

const char* const kFooter =
    "Exit status: 0 when every case passed, 1 when one failed or could not run,\n"
    "2 for a bad command line or a block that does not fit the memory available\n"
    "(refused before anything is allocated, with what it needs).";

}  // namespace

// Reads a number, then the next character that is not white space, until the text ends: "4x5"
// gives 4, 'x', 5 and the end, so 2 parts. Signs and zeros pass, so callers must check ranges. out
// needs room for kMaxDims numbers and may be partly overwritten even when the result is 0.
int parseList(const std::string& text, char separator, int* out) {
    std::istringstream in(text);
    int n = 0;
    while (n < kMaxDims && in >> out[n]) {
        ++n;
        char x = 0;
        // The one way to succeed: the text ends right after a number.
        if (!(in >> x)) {
            return n;
        }
        if (x != separator) {
            return 0;
        }
    }
    // Reached on empty text, a part that is not a number or overflows int, a trailing separator as
    // in "4x", or more parts than kMaxDims.
    return 0;
}

namespace {

// "PxQ", "PxQxR" and the like: names joined by a separator.
std::string shapeText(const char* const names[3], int n, const char* separator) {
    std::string text;
    for (int d = 0; d < n; ++d) {
        text += (d == 0 ? "" : separator) + std::string(names[d]);
    }
    return text;
}

// The form a shape of n dimensions must have; both forms ("PxQ or PxQxR")
// when n is 0, the dimensions not yet known.
std::string formText(const char* const names2[3], const char* const names3[3], int n,
                     const char* separator) {
    if (n == 0) {
        return shapeText(names2, 2, separator) + " or " + shapeText(names3, 3, separator);
    }
    return shapeText(n == 3 ? names3 : names2, n, separator);
}

// Whether a shape of that many parts has n dimensions; either 2 or 3 when n
// is 0.
bool hasDimensions(int parts, int n) {
    return n == 0 ? parts == 2 || parts == 3 : parts == n;
}

const char* const kGridNames[3] = {"P", "Q", "R"};
// Blocks need a table for each form because the letters differ (RxC, AxBxC); a 2-D grid just takes
// the first two of kGridNames.
const char* const kBlockNames2[3] = {"R", "C", ""};
const char* const kBlockNames3[3] = {"A", "B", "C"};

}  // namespace

// The flags go to a local array first, so periodic changes only when the whole text is valid.
std::string checkPeriodic(const std::string& text, int n, bool* periodic) {
    int flags[kMaxDims] = {};
    const int parts = parseList(text, ',', flags);
    // Malformed text has 0 parts, which matches neither form, so this also turns away what
    // parseList could not read.
    bool ok = hasDimensions(parts, n);
    for (int d = 0; d < parts && ok; ++d) {
        ok = flags[d] == 0 || flags[d] == 1;
    }
    if (!ok) {
        return "--periodic: '" + text + "' is not " + formText(kGridNames, kGridNames, n, ",") +
               " with each 0 or 1";
    }
    // n may have come in as 0; from here on the text's own count holds.
    n = parts;
    for (int d = 0; d < n; ++d) {
        periodic[d] = flags[d] == 1;
    }
    return "";
}

// Parses straight into the caller's array, unlike checkPeriodic, so grid may hold rejected numbers
// after an error.
std::string checkGrid(const std::string& text, int n, int processes, int* grid) {
    const int parts = parseList(text, 'x', grid);
    bool ok = hasDimensions(parts, n);
    long product = 1;
    for (int d = 0; d < parts && ok; ++d) {
        ok = grid[d] >= 1;
        product *= grid[d];
    }
    if (!ok) {
        return "--grid: '" + text + "' is not " + formText(kGridNames, kGridNames, n, "x") +
               " with each 1 or more";
    }
    // Every process must have a place and every place a process: 2x3 passes only in a job of 6.
    if (product != processes) {
        return "--grid " + text + " needs " + std::to_string(product) + " processes, the job has " +
               std::to_string(processes);
    }
    return "";
}

// Works out all three limits in one pass, then reports the first one broken, in the order ghost
// width, global size, element count.
std::string checkBlock(const std::string& text, int n, int ghost, const int* grid, int* block,
                       const std::string& option) {
    const int parts = parseList(text, 'x', block);
    bool ok = hasDimensions(parts, n);
    for (int d = 0; d < parts && ok; ++d) {
        ok = block[d] >= 1;
    }
    if (!ok) {
        return option + ": '" + text + "' is not " + formText(kBlockNames2, kBlockNames3, n, "x") +
               " with each 1 or more";
    }
    n = parts;
    long cells = 1;
    bool tooWide = false;
    bool tooMany = false;
    for (int d = 0; d < n; ++d) {
        // Equality passes: a ghost of 5 fits a 5x7 block, a ghost of 6 does not.
        tooWide = tooWide || ghost > block[d];
        // A grid side is 0 while MPI_Dims_create has yet to choose it; it then counts as 1, so the
        // test covers a single block.
        tooMany = tooMany || static_cast<long>(block[d]) * std::max(grid[d], 1) > maxGlobal(n);
        // Each side is counted with the ghost frame and the guard margin at both ends, hence twice
        // their sum.
        cells *= block[d] + 2L * (ghost + kMargin);
        // Capping at one above INT_MAX after each side stops the product from growing on through
        // the dimensions, yet leaves it over the limit tested below.
        cells = std::min(cells, static_cast<long>(INT_MAX) + 1);
    }
    if (tooWide) {
        return "--ghost " + std::to_string(ghost) + " is wider than the " + text +
               " block: its halo would need cells from beyond the neighbour";
    }
    if (tooMany) {
        return option + " " + text + ": the global " + (n == 3 ? "array" : "matrix") +
               " would have more than " + std::to_string(maxGlobal(n)) + " " +
               (n == 3 ? "cells along a dimension" : "rows or columns") +
               ", more than its values can name";
    }
    if (cells > INT_MAX) {
        return option + " " + text + " with --ghost " + std::to_string(ghost) +
               " needs more elements than MPI's int counts hold";
    }
    return "";
}

// Empty lists pass, since they stand for every mode or description; the first unknown name ends
// the check.
std::string checkNames(const std::vector<std::string>& modes,
                       const std::vector<std::string>& types) {
    for (const std::string& name : modes) {
        if (findMode(name.c_str()) == nullptr) {
            return "--modes: no mode '" + name + "', the modes are " + names(true);
        }
    }
    for (const std::string& name : types) {
        if (findColumn(name.c_str()) == nullptr) {
            return "--types: no description '" + name + "', the descriptions are " + names(false);
        }
    }
    return "";
}

std::string leaveOut(std::vector<std::string>& modes, const std::vector<std::string>& except) {
    if (except.empty()) {
        return "";
    }
    // Every name is looked up before modes is touched, so a misspelt one leaves the list as it
    // was.
    for (const std::string& name : except) {
        if (findMode(name.c_str()) == nullptr) {
            return "--except: no mode '" + name + "', the modes are " + names(true);
        }
    }
    // Empty stands for every mode, so the table is written out first; otherwise there would be
    // nothing to erase from and the exceptions would have no effect.
    if (modes.empty()) {
        for (std::size_t i = 0; i < kModeCount; ++i) {
            modes.emplace_back(kModes[i].name);
        }
    }
    // Drops repeats of a name too and keeps the order of the rest. Excepting a mode that is not in
    // the list is no error.
    modes.erase(std::remove_if(modes.begin(), modes.end(),
                               [&except](const std::string& m) {
                                   return std::find(except.begin(), except.end(), m) !=
                                          except.end();
                               }),
                modes.end());
    // An emptied list would be read as all modes, the reverse of what was asked, hence the error.
    return modes.empty() ? "--except leaves no mode to run" : "";
}

// Later shapes are not compared here: without a grid, a block "4x5x6" gives 3 even beside the
// periodic flags "1,1", and checkPeriodic then refuses those.
int dimensionsOf(int asked, std::initializer_list<std::pair<std::string, char>> shapes) {
    if (asked != 0) {
        return asked;
    }
    int scratch[kMaxDims] = {};
    for (const auto& shape : shapes) {
        if (!shape.first.empty()) {
            const int parts = parseList(shape.first, shape.second, scratch);
            return parts == 2 || parts == 3 ? parts : 0;
        }
    }
    return 2;
}

std::string schemesText() {
    std::string text;
    for (std::size_t k = 0; k < kSchemeCount; ++k) {
        const Scheme* scheme = kSchemes[k];
        text += (text.empty() ? "" : "; ") + std::string(scheme->name) + ": " + scheme->text;
    }
    return text;
}

// CLI11 writes into o and text during the parse, so both must still exist then. The grid and the
// periodic flags are taken as text because their valid form depends on dimensions known only
// afterwards.
void addRunOptions(CLI::App& app, RunOptions& o, RunText& text, const std::string& blockOption) {
    // The range applies to a value that was given; without --dims the field keeps its 0, which
    // dimensionsOf takes as not asked.
    app.add_option("--dims", o.dims,
                   "2 or 3 dimensions (default: as many as --grid, " + blockOption +
                       " or --periodic give, else 2)")
        ->check(CLI::Range(2, 3));
    app.add_option("--grid", text.grid,
                   "the grid of ranks, PxQ or PxQxR (default: MPI_Dims_create's)")
        ->type_name("PxQ[xR]");
    app.add_option("--periodic", text.periodic,
                   "whether each dimension wraps round, the first first: 1,1 (default; 1,1,1 in "
                   "3-D), 1,0, 0,1 or 0,0")
        ->type_name("P,Q[,R]");
    app.add_option("--ghost", o.ghost, "width of the ghost frame (default 1)")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--modes", o.modes, "comma-separated exchange modes (default all)")
        ->delimiter(',');
    app.add_option("--except", text.except,
                   "comma-separated modes left out of those (default none)")
        ->delimiter(',');
    app.add_option("--types", o.types, "comma-separated column descriptions (default all)")
        ->delimiter(',');
}

std::string checkRunShape(RunOptions& o, RunText& text, const std::string& firstBlock,
                          int processes) {
    o.dims = dimensionsOf(o.dims, {{text.grid, 'x'}, {firstBlock, 'x'}, {text.periodic, ','}});
    // With dimensions still unknown (0) the default becomes "1,1", which checkPeriodic accepts, so
    // the error comes from the grid or block that left them unknown.
    if (text.periodic.empty()) {
        text.periodic = o.dims == 3 ? "1,1,1" : "1,1";
    }
    std::string error = checkPeriodic(text.periodic, o.dims, o.periodic);
    // Without --grid the sides keep their 0, which checkBlock relies on.
    if (error.empty() && !text.grid.empty()) {
        error = checkGrid(text.grid, o.dims, processes, o.grid);
    }
    return error;
}

std::string checkRunNames(RunOptions& o, const RunText& text) {
    const std::string error = checkNames(o.modes, o.types);
    return error.empty() ? leaveOut(o.modes, text.except) : error;
}

Parsed parseOptions(int argc, char** argv, int processes) {
    Parsed parsed;
    Options& opt = parsed.options;
    RunText run;
    std::string block;

    CLI::App app{kDescription, "a6_halo_exchange"};
    app.footer(kFooter);
    addRunOptions(app, opt, run, "--block");
    app.add_option("--block", block,
                   "each rank's interior, RxC (default 5x7) or, in 3-D, AxBxC planes x rows x "
                   "columns (default 4x5x6)")
        ->type_name("RxC|AxBxC");
    app.add_option("--scheme", opt.scheme,
                   "the order of the messages of one exchange (default phases); " + schemesText())
        ->check(CLI::IsMember({kByPhases.name, kDirect.name}));
    app.add_flag("--list", opt.list, "list the modes and descriptions and what each does");
    app.add_option("--report", opt.report,
                   "also write what was found as JSON to FILE: the library and its version, the "
                   "grid, every case with its verdict and first wrong cell, the verdict line")
        ->type_name("FILE");
    app.add_option("--hang-after", opt.hangAfter,
                   "end the job with status 1, saying which case hung, when a case has not "
                   "completed after S seconds (default 60; 0: wait for ever)")
        ->type_name("S")
        ->check(CLI::Range(0, 86400));

    if (!a6::parseCommandLine(app, argc, argv, parsed.help, parsed.error)) {
        return parsed;
    }

    parsed.error = checkRunShape(opt, run, block, processes);
    // Filled in only after checkRunShape has read the text: an earlier "5x7" would come before the
    // periodic flags in dimensionsOf, and --periodic 1,1,1 alone could no longer lead to 3
    // dimensions and a 4x5x6 block.
    if (block.empty()) {
        block = opt.dims == 3 ? "4x5x6" : "5x7";
    }
    // Skipped after an error, when the grid may hold rejected numbers.
    if (parsed.error.empty()) {
        parsed.error = checkBlock(block, opt.dims, opt.ghost, opt.grid, opt.block);
    }
    if (parsed.error.empty()) {
        parsed.error = checkRunNames(opt, run);
    }
    return parsed;
}

}  // namespace halo
