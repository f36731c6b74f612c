// column_bench's command line.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Shape {
    int rows;
    int cols;
};

constexpr int kMaxOrder = 32768;

struct Options {
    std::vector<Shape> shapes;  // from --orders, --max-order or --shapes
    int column = 1;
    int iterations = 0;  // 0: by payload, as the OSU benchmarks
    int warmup = -1;     // -1: by payload
    int repetitions = 5;
    int runs = 1;
    std::string csv;
    bool allowSharedCore = false;      // measure even when both ranks share one core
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
