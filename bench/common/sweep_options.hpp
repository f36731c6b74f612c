// The options both benchmarks take (column_bench, halo_bench), each defined
// once with one help text; what a program counts (round trips, steps) and
// its defaults are its own.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace bench {

struct SweepOptions {
    int iterations = 0;  // timed per figure; 0: the program's default
    int warmup = -1;     // untimed before them; -1: the program's default
    int repetitions = 5;
    int runs = 1;
    std::string csv;
    bool allowSharedCore = false;  // measure even when ranks share one core
};

// What the options' help says of one program: what it times, how the
// iterations are counted and their defaults, what a repetition covers,
// what the runs report after the last, which ranks a shared core concerns,
// and the largest iterations or warm-up asked for.
struct SweepHelp {
    const char* iterations;
    const char* warmup;
    const char* repetitions;
    const char* runs;
    const char* sharedCore;
    int maxIterations;
};

void addSweepOptions(CLI::App& app, SweepOptions& o, const SweepHelp& help);

}  // namespace bench
