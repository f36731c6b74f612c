// a6_halo_exchange's command line.
#pragma once

#include <string>
#include <vector>

namespace halo {

struct Options {
    int grid[2] = {0, 0};  // 0 x 0: MPI_Dims_create chooses
    bool periodic[2] = {true, true};
    int block[2] = {5, 7};
    int ghost = 1;
    std::vector<std::string> modes;  // empty: all
    std::vector<std::string> types;  // empty: all
    bool list = false;
};

struct Parsed {
    Options options;
    std::string help;   // set when --help was asked for: the text to print
    std::string error;  // set for a bad command line: one line, no newline
};

// The options, the help text, or the one-line error of a bad command line.
// processes: the job's size, which a given grid must match.
Parsed parseOptions(int argc, char** argv, int processes);

}  // namespace halo
