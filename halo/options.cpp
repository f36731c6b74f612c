#include "options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <climits>
#include <sstream>

#include "columns.hpp"
#include "modes.hpp"

namespace halo {

namespace {

bool parsePair(const std::string& text, char separator, int (&pair)[2]) {
    std::istringstream in(text);
    char x = 0;
    std::string rest;
    return static_cast<bool>(in >> pair[0] >> x >> pair[1]) && x == separator && !(in >> rest);
}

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
    "2 for a bad command line.";

}  // namespace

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
    app.add_option("--modes", opt.modes, "comma-separated exchange modes (default all)")
        ->delimiter(',');
    app.add_option("--types", opt.types, "comma-separated column descriptions (default all)")
        ->delimiter(',');
    app.add_flag("--list", opt.list, "list the modes and descriptions and what each does");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.help = app.help();
        return parsed;
    } catch (const CLI::ParseError& e) {
        parsed.error = e.what();
        return parsed;
    }

    auto fail = [&](const std::string& why) {
        parsed.error = why;
        return parsed;
    };
    int flags[2] = {1, 1};
    if (!parsePair(periodic, ',', flags) || flags[0] < 0 || flags[0] > 1 || flags[1] < 0 ||
        flags[1] > 1) {
        return fail("--periodic: '" + periodic + "' is not P,Q with each 0 or 1");
    }
    opt.periodic[0] = flags[0] == 1;
    opt.periodic[1] = flags[1] == 1;
    if (!parsePair(block, 'x', opt.block) || opt.block[0] < 1 || opt.block[1] < 1) {
        return fail("--block: '" + block + "' is not RxC with each 1 or more");
    }
    if (!grid.empty()) {
        if (!parsePair(grid, 'x', opt.grid) || opt.grid[0] < 1 || opt.grid[1] < 1) {
            return fail("--grid: '" + grid + "' is not PxQ with each 1 or more");
        }
        if (static_cast<long>(opt.grid[0]) * opt.grid[1] != processes) {
            return fail("--grid " + grid + " needs " +
                        std::to_string(static_cast<long>(opt.grid[0]) * opt.grid[1]) +
                        " processes, the job has " + std::to_string(processes));
        }
    }
    if (opt.ghost > opt.block[0] || opt.ghost > opt.block[1]) {
        return fail("--ghost " + std::to_string(opt.ghost) + " is wider than the " + block +
                    " block: its halo would need cells from beyond the neighbour");
    }
    const long height = opt.block[0] + 2L * (opt.ghost + kMargin);
    const long width = opt.block[1] + 2L * (opt.ghost + kMargin);
    if (static_cast<long>(opt.block[0]) * std::max(opt.grid[0], 1) > kMaxGlobal ||
        static_cast<long>(opt.block[1]) * std::max(opt.grid[1], 1) > kMaxGlobal) {
        return fail("--block " + block + ": the global matrix would have more than " +
                    std::to_string(kMaxGlobal) + " rows or columns, more than its values can name");
    }
    if (height * width > INT_MAX) {
        return fail("--block " + block + " with --ghost " + std::to_string(opt.ghost) +
                    " needs more elements than MPI's int counts hold");
    }
    for (const std::string& name : opt.modes) {
        if (findMode(name.c_str()) == nullptr) {
            return fail("--modes: no mode '" + name + "', the modes are " + names(true));
        }
    }
    for (const std::string& name : opt.types) {
        if (findColumn(name.c_str()) == nullptr) {
            return fail("--types: no description '" + name + "', the descriptions are " +
                        names(false));
        }
    }
    return parsed;
}

}  // namespace halo
