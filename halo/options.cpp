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
    "Run as an MPI job of P x Q processes: mpiexec -n N a6_halo_exchange [options]\n\n"
    "Exchanges the halos of a matrix of doubles split over a P x Q Cartesian grid\n"
    "of ranks, in every exchange mode and every way to describe the strided east\n"
    "and west columns, and checks every cell of every block, ghosts, corners and\n"
    "guard margin, bit for bit, over two iterations. One line per case; a failed\n"
    "case names its first wrong cell.";

const char* const kFooter =
    "Exit status: 0 when every case passed, 1 when one failed or could not run,\n"
    "2 for a bad command line or a block that does not fit the memory available\n"
    "(refused before anything is allocated, with what it needs).";

}  // namespace

bool parsePair(const std::string& text, char separator, int (&pair)[2]) {
    std::istringstream in(text);
    char x = 0;
    std::string rest;
    return static_cast<bool>(in >> pair[0] >> x >> pair[1]) && x == separator && !(in >> rest);
}

std::string checkPeriodic(const std::string& text, bool (&periodic)[2]) {
    int flags[2] = {1, 1};
    if (!parsePair(text, ',', flags) || flags[0] < 0 || flags[0] > 1 || flags[1] < 0 ||
        flags[1] > 1) {
        return "--periodic: '" + text + "' is not P,Q with each 0 or 1";
    }
    periodic[0] = flags[0] == 1;
    periodic[1] = flags[1] == 1;
    return "";
}

std::string checkGrid(const std::string& text, int processes, int (&grid)[2]) {
    if (!parsePair(text, 'x', grid) || grid[0] < 1 || grid[1] < 1) {
        return "--grid: '" + text + "' is not PxQ with each 1 or more";
    }
    if (static_cast<long>(grid[0]) * grid[1] != processes) {
        return "--grid " + text + " needs " + std::to_string(static_cast<long>(grid[0]) * grid[1]) +
               " processes, the job has " + std::to_string(processes);
    }
    return "";
}

std::string checkBlock(const std::string& text, int ghost, const int (&grid)[2], int (&block)[2],
                       const std::string& option) {
    if (!parsePair(text, 'x', block) || block[0] < 1 || block[1] < 1) {
        return option + ": '" + text + "' is not RxC with each 1 or more";
    }
    if (ghost > block[0] || ghost > block[1]) {
        return "--ghost " + std::to_string(ghost) + " is wider than the " + text +
               " block: its halo would need cells from beyond the neighbour";
    }
    const long height = block[0] + 2L * (ghost + kMargin);
    const long width = block[1] + 2L * (ghost + kMargin);
    if (static_cast<long>(block[0]) * std::max(grid[0], 1) > kMaxGlobal ||
        static_cast<long>(block[1]) * std::max(grid[1], 1) > kMaxGlobal) {
        return option + " " + text + ": the global matrix would have more than " +
               std::to_string(kMaxGlobal) + " rows or columns, more than its values can name";
    }
    if (height * width > INT_MAX) {
        return option + " " + text + " with --ghost " + std::to_string(ghost) +
               " needs more elements than MPI's int counts hold";
    }
    return "";
}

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

Parsed parseOptions(int argc, char** argv, int processes) {
    Parsed parsed;
    Options& opt = parsed.options;
    std::string grid, periodic = "1,1", block = "5x7";

    CLI::App app{kDescription, "a6_halo_exchange"};
    app.footer(kFooter);
    app.add_option("--grid", grid, "the grid of ranks, PxQ (default: MPI_Dims_create's)")
        ->type_name("PxQ");
    app.add_option("--periodic", periodic,
                   "whether each dimension wraps round, rows of ranks first: 1,1 (default), "
                   "1,0, 0,1 or 0,0")
        ->type_name("P,Q");
    app.add_option("--block", block, "each rank's interior, RxC (default 5x7)")->type_name("RxC");
    app.add_option("--ghost", opt.ghost, "width of the ghost frame (default 1)")
        ->check(CLI::Range(1, 1000000));
    std::string schemes;
    for (std::size_t k = 0; k < kSchemeCount; ++k) {
        const Scheme* scheme = kSchemes[k];
        schemes += (schemes.empty() ? "" : ", ") + std::string(scheme->name) + ": " + scheme->text;
    }
    app.add_option("--scheme", opt.scheme,
                   "the order of the messages of one exchange (default phases); " + schemes)
        ->check(CLI::IsMember({kByPhases.name, kDirect.name}));
    app.add_option("--modes", opt.modes, "comma-separated exchange modes (default all)")
        ->delimiter(',');
    app.add_option("--types", opt.types, "comma-separated column descriptions (default all)")
        ->delimiter(',');
    app.add_flag("--list", opt.list, "list the modes and descriptions and what each does");
    app.add_option("--report", opt.report,
                   "also write what was found as JSON to FILE: the library and its version, the "
                   "grid, every case with its verdict and first wrong cell, the verdict line")
        ->type_name("FILE");

    if (!a6::parseCommandLine(app, argc, argv, parsed.help, parsed.error)) {
        return parsed;
    }

    parsed.error = checkPeriodic(periodic, opt.periodic);
    if (parsed.error.empty() && !grid.empty()) {
        parsed.error = checkGrid(grid, processes, opt.grid);
    }
    if (parsed.error.empty()) {
        parsed.error = checkBlock(block, opt.ghost, opt.grid, opt.block);
    }
    if (parsed.error.empty()) {
        parsed.error = checkNames(opt.modes, opt.types);
    }
    return parsed;
}

}  // namespace halo
