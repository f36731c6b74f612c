// column_bench's command line.
#pragma once

#include <string>
#include <vector>

#include "sweep_options.hpp"

namespace bench {

struct Shape {
    int rows;
    int cols;
};

constexpr int kMaxOrder = 32768;

// The iterations and warm-up left at 0 and -1 go by payload, as the OSU
// benchmarks.
struct Options : SweepOptions {
    std::vector<Shape> shapes;  // from --orders, --max-order or --shapes
    int column = 1;
    std::vector<std::string> methods;  // the methods to time; empty: all
};

struct Parsed {
    Options options;
    std::string help;   // set when --help was asked for: the text to print
    std::string error;  // set for a bad command line: one line, no newline
};

// The options, the help text, or the one-line error of a bad command line.
// methods: the "name  description" lines of the methods, for the help.
Parsed parseOptions(int argc, char** argv, const std::string& methods);

}  // namespace bench
