// a6_halo_exchange's command line.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace halo {

// The options both halo programs take (a6_halo_exchange, halo_bench).
struct RunOptions {
    int dims = 0;             // 2 or 3 once parsed
    int grid[3] = {0, 0, 0};  // all 0: MPI_Dims_create chooses
    bool periodic[3] = {true, true, true};
    int ghost = 1;
    std::vector<std::string> modes;  // empty: all
    std::vector<std::string> types;  // empty: all
};
// Their texts as given, which the checks below turn into RunOptions.
struct RunText {
    std::string grid;
    std::string periodic;
    std::vector<std::string> except;
};
// Adds --dims, --grid, --periodic, --ghost, --modes, --except and --types to
// app, with one help text each; blockOption names the program's option of
// the block, whose shape --dims also reads.
void addRunOptions(CLI::App& app, RunOptions& o, RunText& text, const std::string& blockOption);
// Once parsed: the dimensions (from the grid, the first block's text or the
// periodic flags), the periodic flags and the grid. The one-line error, or
// empty.
std::string checkRunShape(RunOptions& o, RunText& text, const std::string& firstBlock,
                          int processes);
// Then the names of modes and descriptions, and the modes left out.
std::string checkRunNames(RunOptions& o, const RunText& text);

struct Options : RunOptions {
    int block[3] = {5, 7, 0};
    std::string scheme = "phases";
    bool list = false;
    std::string report;  // the JSON report's file, or empty
    int hangAfter = 60;  // seconds a case may take before the job ends as hung; 0: no bound
};

struct Parsed {
    Options options;
    std::string help;   // set when --help was asked for: the text to print
    std::string error;  // set for a bad command line: one line, no newline
};

// The options, the help text, or the one-line error of a bad command line.
// processes: the job's size, which a given grid must match.
Parsed parseOptions(int argc, char** argv, int processes);

// The checks of the options every halo program takes, each filling its
// result and returning the one-line error, or empty.
// Two or three numbers so separated into out: how many, or 0 for anything else.
int parseList(const std::string& text, char separator, int* out);
// The dimensions of a run: asked (when not 0), else as many as the first
// non-empty shape has (a text and its separator: the grid, the block, the
// periodic flags), else 2; 0 when that shape has neither 2 nor 3 parts.
int dimensionsOf(int asked, std::initializer_list<std::pair<std::string, char>> shapes);
// "name: text; ..." of every scheme, for the help of a --scheme option.
std::string schemesText();
// The checks of a shape of n dimensions. With n 0 (dimensionsOf could not
// tell them) a shape of either form passes, and the error names both: the
// shape that left them unknown is refused as neither.
std::string checkPeriodic(const std::string& text, int n, bool* periodic);
// A grid that must hold the job's processes.
std::string checkGrid(const std::string& text, int n, int processes, int* grid);
// A block (given by option) with its ghost width on a grid (all 0 when
// MPI_Dims_create will choose): each side at least the ghost, a global
// array whose values can name each cell, and int counts that hold it.
std::string checkBlock(const std::string& text, int n, int ghost, const int* grid, int* block,
                       const std::string& option = "--block");
std::string checkNames(const std::vector<std::string>& modes,
                       const std::vector<std::string>& types);
// The modes of --modes (every mode of the table when empty) without those
// of --except, in their order, into modes; none left out when except is
// empty. Returns the error for a name of no mode.
std::string leaveOut(std::vector<std::string>& modes, const std::vector<std::string>& except);

}  // namespace halo
