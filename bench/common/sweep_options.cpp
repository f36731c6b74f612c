/*
 * Registers the shared options on a CLI11 app, bound by reference to the fields of a SweepOptions.
 * That object must therefore outlive the parse, which is what fills it in; options not given keep
 * their initial values.
 */
#include "sweep_options.hpp"

#include <CLI/CLI.hpp>

namespace bench {

void addSweepOptions(CLI::App& app, SweepOptions& o, const SweepHelp& help) {
    app.add_option("--iterations", o.iterations, help.iterations)
        ->check(CLI::Range(1, help.maxIterations));
    // Zero is accepted here and means no warm-up, distinct from the -1 that stands for the
    // program's default.
    app.add_option("--warmup", o.warmup, help.warmup)->check(CLI::Range(0, help.maxIterations));
    app.add_option("--repetitions", o.repetitions,
                   std::string("repetitions per ") + help.repetitions + " (default 5)")
        ->check(CLI::Range(1, 99));
    app.add_option("--runs", o.runs,
                   std::string("sweeps in a row; after the last, ") + help.runs + " (default 1)")
        ->check(CLI::Range(1, 20));
    app.add_option("--csv", o.csv, "also write every figure and ratio to FILE")->type_name("FILE");
    app.add_flag("--allow-shared-core", o.allowSharedCore,
                 std::string("measure even when ") + help.sharedCore +
                     " can only run on one and the same core, with a warning in the header and "
                     "the CSV (refused otherwise)");
}

}  // namespace bench
