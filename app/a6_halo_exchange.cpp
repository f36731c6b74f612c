// a6_halo_exchange: the halo exchange of a matrix of doubles over a P x Q
// Cartesian grid of ranks, or of a 3-D array over P x Q x R, by either
// scheme (halo/schemes.cpp), in every exchange mode (halo/modes.cpp) and every
// way to describe the strided regions (halo/columns.cpp), each case checked
// cell by cell on every rank (halo/check.cpp) and agreed over all of them.
// Rank 0 names each case as it starts it ("# case 3 of 136: isend vector"),
// prints one line per case in the check harness's words, then a table of
// mode x description and a verdict line naming what this library gets
// wrong (halo/summary.cpp), and --report writes the same as JSON; the
// harness's summary comes last, and the exit status says whether every case
// passed. The library's errors on the exchange's communicators are kept, not
// fatal (halo/library_errors.hpp): such a case could not run, and the run
// goes on. A graph mode whose graph MPI_Topo_test misnames could not run
// either, and the line after it says how the same case went on a graph
// made from a communicator without topology; the finding has its line
// after the table (halo/graphs.hpp). The report is written whole or not at all; before each case the
// cases so far go to REPORT.part, so that a library that ends the job, or a
// signal, leaves them and the case under way there, and the previous REPORT
// as it was.
#include <mpi.h>

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_line_answer.hpp"
#include "common/mpi_library.hpp"
#include "halo/case.hpp"
#include "halo/library_errors.hpp"
#include "halo/options.hpp"
#include "halo/rules.hpp"
#include "halo/summary.hpp"
#include "memory_guard.hpp"
#include "interrupt.hpp"
#include "placement.hpp"
#include "whole_file.hpp"
#include "halo/setup.hpp"
#include "harness/harness.hpp"

namespace {

using namespace halo;

void printList() {
    std::cout << "modes:\n";
    for (std::size_t i = 0; i < kModeCount; ++i) {
        const Mode& m = kModes[i];
        std::cout << "  " << m.name << std::string(16 - std::strlen(m.name), ' ') << m.text
                  << (m.missing != nullptr ? std::string(" (") + m.missing + ")" : "") << "\n";
    }
    std::cout << "column descriptions:\n";
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        const Column& c = kColumns[i];
        std::cout << "  " << c.name << std::string(16 - std::strlen(c.name), ' ') << c.text << "\n";
    }
    std::cout << "schemes:\n";
    for (std::size_t k = 0; k < kSchemeCount; ++k) {
        const Scheme* s = kSchemes[k];
        std::cout << "  " << s->name << std::string(16 - std::strlen(s->name), ' ') << s->text
                  << "\n";
    }
    // Each reason once, then the pairs it leaves out.
    std::cout << "left out:\n";
    for (const LeftOutReason& r : leftOutByReason()) {
        std::cout << "  " << r.why << ":\n";
        for (const LeftOutPairs& p : r.pairs) {
            std::cout << "    ";
            for (std::size_t i = 0; i < p.modes.size(); ++i) {
                std::cout << (i == 0 ? "" : ", ") << p.modes[i]->name;
            }
            if (p.scheme != nullptr) {
                std::cout << " in the " << p.scheme->name << " scheme";
            } else {
                for (std::size_t j = 0; j < p.columns.size(); ++j) {
                    std::cout << (j == 0 ? " with " : ", ") << p.columns[j]->name;
                }
            }
            std::cout << "\n";
        }
    }
    std::cout << std::flush;
}

int run(const Options& opt, int size) {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    const int n = opt.dims;
    const Layout layout{n,
                        {opt.block[0], opt.block[1], opt.block[2]},
                        opt.ghost,
                        kMargin,
                        findScheme(opt.scheme.c_str())};
    const RunGrid run = runGrid(n, opt.grid, opt.periodic, {layout}, size);
    const Grid& grid = run.grid;
    const int* dims = grid.dims;
    if (run.tooLarge >= 0) {
        if (rank == 0) {
            std::cerr << "a6_halo_exchange: the global " << (n == 3 ? "array" : "matrix")
                      << " would have more than " << maxGlobal(n) << " "
                      << (n == 3 ? "cells along a dimension" : "rows or columns")
                      << ", more than its values can name (see --help)" << std::endl;
        }
        return 2;
    }
    std::string shape;
    std::string block;
    for (int d = 0; d < n; ++d) {
        shape += (d == 0 ? "" : "x") + std::to_string(dims[d]);
        block += (d == 0 ? "" : "x") + std::to_string(layout.extent[d]);
    }
    // Every rank's block against its memory before anything is allocated.
    const std::vector<a6::Placement> ranks = a6::gatherPlacements(MPI_COMM_WORLD);
    const std::string why =
        a6::refusal(bytesPerRank(layout), a6::ranksOnMachine(ranks, static_cast<std::size_t>(rank)),
                    a6::readMemoryFacts(), rank, ranks[static_cast<std::size_t>(rank)].host);
    if (!a6::agreeOnRefusal(why.empty() ? ""
                                        : "a6_halo_exchange: block " + block + " refused: " + why +
                                              "; choose a smaller block",
                            MPI_COMM_WORLD)) {
        return 2;
    }
    // The report's folder must take it before anything is run; the previous
    // report stays as it was until the new one is whole.
    int writable = 1;
    if (rank == 0 && !opt.report.empty()) {
        const std::string cannot = a6::cannotWrite(opt.report);
        if (!cannot.empty()) {
            std::cerr << "a6_halo_exchange: cannot write " << opt.report << ": " << cannot
                      << std::endl;
            writable = 0;
        }
    }
    MPI_Bcast(&writable, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (writable == 0) {
        return 2;
    }
    const std::string partial = opt.report + ".part";
    bool saidPartial = false;
    auto write = [&](const std::string& path, const Summary& s) {
        std::ostringstream json;
        writeReport(json, s);
        const std::string cannot = a6::writeWhole(path, json.str());
        if (!cannot.empty() && !(path == partial && saidPartial)) {
            std::cerr << "a6_halo_exchange: cannot write " << path << ": " << cannot << std::endl;
            saidPartial = saidPartial || path == partial;
        }
        return cannot.empty();
    };
    MPI_Comm cart = cartesian(grid);
    keepErrors(cart);
    Summary summary{a6::libraryVersion(), size, grid, layout, {}};

    if (rank == 0) {
        std::string wraps;
        for (int d = 0; d < n; ++d) {
            wraps += (d == 0 ? "" : ",") + std::to_string(grid.periodic[d] ? 1 : 0);
        }
        std::cout << "# MPI library: " << a6::libraryVersion() << "\n"
                  << "# a6_halo_exchange: grid " << shape << ", periodic " << wraps << ", block "
                  << block << ", ghost " << layout.ghost
                  << (layout.scheme == &kByPhases ? std::string()
                                                  : std::string(", scheme ") + layout.scheme->name)
                  << ", " << kCheckedIterations << " iterations per case" << std::endl;
        for (std::size_t r = 0; r < ranks.size(); ++r) {
            std::cout << a6::placementLine(r, ranks[r]) << "\n";
        }
        // What a neighbourhood collective placing its blocks by each rule
        // other than its topology's own would get wrong here: the fault
        // table's rules say which grids must fail through these lines.
        for (const Topology t : {Topology::kCartesian, Topology::kGraph}) {
            for (std::size_t r = 0; r < kRuleCount; ++r) {
                if (kRules[r].rule != standardRule(t)) {
                    std::cout << "# rule " << kRules[r].name << " on " << topologyName(t) << ": "
                              << (agreesWithStandard(kRules[r].rule, t, layout, grid) ? "right"
                                                                                      : "wrong")
                              << " on this grid" << std::endl;
                }
            }
        }
    }
    int failed = 0;
    int total = 0;
    for (const Mode* mode : chosenModes(opt.modes)) {
        for (const Column* column : chosenColumns(opt.types)) {
            total += notRun(*mode, *column, *layout.scheme) == nullptr ? 1 : 0;
        }
    }
    int started = 0;
    for (const Mode* mode : chosenModes(opt.modes)) {
        for (const Column* column : chosenColumns(opt.types)) {
            const std::string name = std::string(mode->name) + " " + column->name;
            if (const char* why = notRun(*mode, *column, *layout.scheme)) {
                if (rank == 0) {
                    std::cout << "# " << name << ": " << why << std::endl;
                }
                summary.cases.push_back(notChecked(*mode, *column, why));
                continue;
            }
            const std::string counted =
                "case " + std::to_string(++started) + " of " + std::to_string(total) + ": " + name;
            a6::nowDoing("running " + counted);
            // A case whose calls never complete ends the job here, naming
            // the case; rank 0 says so, the others end a little later.
            const unsigned bound = static_cast<unsigned>(opt.hangAfter);
            a6::boundDoing(bound == 0 ? 0 : bound + (rank == 0 ? 0 : 2), bound);
            if (rank == 0) {
                std::cout << "# " << counted << std::endl;
                if (!opt.report.empty()) {
                    summary.running = name;
                    write(partial, summary);
                    summary.running.clear();
                }
            }
            CaseFacts facts;
            const std::string wrong = checkCase(*mode, *column, layout, grid, cart, &facts);
            if (rank == 0) {
                check(name + ": " + (wrong.empty() ? "exact" : wrong), name + ": exact");
                failed += wrong.empty() ? 0 : 1;
                summary.cases.push_back(checked(*mode, *column, wrong, facts));
                const std::string beside = besideLine(summary.cases.back());
                if (!beside.empty()) {
                    std::cout << "# " << beside << std::endl;
                }
            }
        }
    }
    a6::boundDoing(0, 0);
    a6::nowDoing("");
    MPI_Comm_free(&cart);
    if (rank == 0) {
        printTable(std::cout, summary);
        const std::string topology = topologyFinding(summary);
        if (!topology.empty()) {
            std::cout << "# topology: " << topology << "\n";
        }
        std::cout << "# verdict: " << verdictLine(summary) << std::endl;
        if (!opt.report.empty() && write(opt.report, summary)) {
            unlink(partial.c_str());
        }
    }
    MPI_Bcast(&failed, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);

    a6::endOnInterrupt("a6_halo_exchange", rank == 0);
    const Parsed parsed = parseOptions(argc, argv, size);
    int status = a6::answerCommandLine("a6_halo_exchange", parsed.help, parsed.error, rank == 0);
    if (status >= 0) {
        // answered: the help, or a bad command line
    } else if (parsed.options.list) {
        status = 0;
        if (rank == 0) {
            printList();
        }
    } else {
        try {
            status = run(parsed.options, size);
        } catch (const std::bad_alloc&) {
            // Past the memory guard, the library or the system refused: the
            // other ranks may be waiting in a collective, so end the job.
            std::cerr << "a6_halo_exchange: rank " << rank
                      << " ran out of memory; choose a smaller block" << std::endl;
            MPI_Abort(MPI_COMM_WORLD, 2);
        }
    }
    MPI_Finalize();
    // Rank 0 prints the summary as it exits; a launcher that ends a job once
    // any rank exits with a failure (Open MPI's) could kill it first, so the
    // other ranks leave a failed case to rank 0's status.
    return rank == 0 || status != 1 ? status : 0;
}
