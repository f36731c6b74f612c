// halo_bench: what one halo exchange step costs on a P x Q or P x Q x R grid
// of ranks, by phases or directly, in every exchange mode and every way to
// describe the strided regions that a6_halo_exchange's check finds right on
// this library (the tables of halo/modes.cpp and halo/columns.cpp), each
// phase apart.
// --help describes the figures and every option.
#include <mpi.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_line_answer.hpp"
#include "common/mpi_library.hpp"
#include "csv_report.hpp"
#include "halo/grid.hpp"
#include "halo/layout.hpp"
#include "halo/setup.hpp"
#include "interrupt.hpp"
#include "json_report.hpp"
#include "measure.hpp"
#include "memory_guard.hpp"
#include "options.hpp"
#include "placement.hpp"
#include "records.hpp"
#include "runs_report.hpp"
#include "report.hpp"
#include "session.hpp"
#include "whole_file.hpp"

namespace {

using namespace halobench;

// Every block against this rank's memory before anything is allocated; the
// ranks agree, so that one rank's refusal ends them all, said once.
bool blocksFit(const Options& opt, int rank, const std::vector<a6::Placement>& ranks) {
    // The placements are indexed by rank in MPI_COMM_WORLD, the communicator they were gathered
    // on.
    const a6::Placement& me = ranks[static_cast<std::size_t>(rank)];
    const int ranksOnNode = a6::ranksOnMachine(ranks, static_cast<std::size_t>(rank));
    const a6::MemoryFacts facts = a6::readMemoryFacts();
    std::string line;
    for (const halo::Layout& b : opt.blocks) {
        for (const std::string& scheme : opt.schemes) {
            // What a rank allocates depends on the scheme as well as the block, so each pair is
            // tested: two blocks under two schemes make four tests.
            const halo::Layout layout = layoutOf(b, scheme);
            const std::string why =
                a6::refusal(halo::bytesPerRank(layout), ranksOnNode, facts, rank, me.host);
            // Only the first refusal is kept, so a rank brings at most one line to the agreement.
            if (!why.empty() && line.empty()) {
                line = "halo_bench: block " + blockText(b) + " refused: " + why +
                       "; choose smaller blocks";
            }
        }
    }
    // Every rank must get here, with an empty line if all its blocks fit, so the loops above never
    // return early.
    return a6::agreeOnRefusal(line, MPI_COMM_WORLD);
}

// Returns the exit status: 0 when done, 1 for shared cores or a file that can't be written, 2 for
// a block too large for the grid or the memory, 3 for a case gone wrong while timed. All ranks
// take the same path through the collective calls, while rank 0 alone prints the report and writes
// the files.
int run(const Options& opt, int rank, int size) {
    const double started = MPI_Wtime();
    const int n = opt.dims;
    const halo::RunGrid set = halo::runGrid(n, opt.grid, opt.periodic, opt.blocks, size);
    const halo::Grid& grid = set.grid;
    // tooLarge is an index into opt.blocks, negative when every block fits.
    if (set.tooLarge >= 0) {
        if (rank == 0) {
            std::cerr << "halo_bench: block "
                      << blockText(opt.blocks[static_cast<std::size_t>(set.tooLarge)])
                      << ": the global " << (n == 3 ? "array" : "matrix")
                      << " would have more than " << halo::maxGlobal(n)
                      << " cells along a dimension, more than "
                      << "its values can name" << std::endl;
        }
        return 2;
    }
    const std::vector<a6::Placement> ranks = a6::gatherPlacements(MPI_COMM_WORLD);
    Setting setting{a6::libraryVersion(), ranks, a6::crowdedText(ranks), grid, opt.schemes};
    // When sharing is allowed, the same text goes on into the CSV preamble and the JSON's warning.
    if (!setting.sharedCore.empty() && !opt.allowSharedCore) {
        if (rank == 0) {
            std::cerr << "halo_bench: " << setting.sharedCore << bench::kSharedCoreAdvice
                      << std::endl;
        }
        return 1;
    }
    if (!blocksFit(opt, rank, ranks)) {
        return 2;
    }
    // The CSV is kept here and written whole at the end (beside the file,
    // then renamed over it): a run cut short leaves a previous one as it was.
    // The JSON likewise, from the same records.
    std::ostringstream text;
    // Not null only on rank 0 and with a CSV asked for, so the later tests of csv cover both
    // conditions.
    std::ostream* csv = rank == 0 && !opt.csv.empty() ? &text : nullptr;
    std::vector<Record> records;
    int writable = 1;
    // Both paths are tried before any measuring, so that a bad one doesn't cost a whole run. The
    // loop goes on after a failure and names each bad file.
    for (const std::string& file : {opt.csv, opt.json}) {
        const std::string why = rank == 0 && !file.empty() ? a6::cannotWrite(file) : "";
        if (!why.empty()) {
            std::cerr << "halo_bench: cannot write " << file << ": " << why << std::endl;
            writable = 0;
        }
    }
    // Only rank 0 tried the files. Without the broadcast it would return alone and leave the
    // others waiting in the next collective call.
    MPI_Bcast(&writable, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (writable == 0) {
        return 1;
    }

    // Collective, so it stands outside the rank 0 branch. Each return above comes before it, and
    // so has no communicator to free.
    MPI_Comm cart = halo::cartesian(grid);
    if (rank == 0) {
        printHeader(std::cout, setting, opt);
        if (csv != nullptr) {
            bench::printCsvPreamble(*csv, "halo_bench", setting.library, ranks, gridText(grid),
                                    setting.sharedCore);
            printCsvHeader(*csv);
        }
    }
    // One entry per run, holding one result per block and scheme in the order measured: two blocks
    // under two schemes give four results in each entry.
    std::vector<std::vector<BlockResult>> runs;
    int status = 0;
    try {
        for (int k = 1; k <= opt.runs; ++k) {
            if (rank == 0 && opt.runs > 1) {
                std::cout << "# run " << k << " of " << opt.runs << std::endl;
            }
            runs.emplace_back();
            for (const halo::Layout& b : opt.blocks) {
                a6::nowDoing("measuring block " + blockText(b) +
                             (opt.runs > 1 ? " in run " + std::to_string(k) + " of " +
                                                 std::to_string(opt.runs)
                                           : std::string()));
                // Every rank takes part in the measuring; what follows the rank test below is
                // output, for rank 0 alone.
                const std::vector<BlockResult> results = measureBlock(opt, b, grid, cart);
                runs.back().insert(runs.back().end(), results.begin(), results.end());
                if (rank != 0) {
                    continue;
                }
                printAnswer(std::cout, results);
                for (const BlockResult& r : results) {
                    printBlock(std::cout, r);
                    if (opt.stagingDetail) {
                        printStagingDetail(std::cout, r);
                    }
                }
                // The same records feed the CSV text block by block and, gathered over all runs,
                // the JSON at the end. k counts runs from 1.
                const std::vector<Record> block = recordsOf(k, opt.repetitions, results);
                records.insert(records.end(), block.begin(), block.end());
                if (csv != nullptr) {
                    printCsvRows(*csv, block);
                }
                // The direct scheme's figures against by phases, when both ran.
                for (const BlockResult& r : results) {
                    // A loop of its own, so the comparisons come after the tables of all the
                    // block's schemes. A null result means there is nothing to compare with, and
                    // nothing is printed.
                    if (const BlockResult* phases = byPhasesOf(results, r)) {
                        printSchemes(std::cout, r, *phases);
                    }
                }
            }
        }
        if (rank == 0 && opt.runs > 1) {
            printReproducibility(std::cout, runs);
        }
    } catch (const WrongResult&) {
        // Thrown on every rank, so all leave the loops together and still free the communicator.
        // The nonzero status then keeps both files from being written, even if earlier blocks went
        // well.
        status = 3;  // said by rank 0
    }
    MPI_Comm_free(&cart);
    a6::nowDoing("writing " + opt.csv);
    if (csv != nullptr && status == 0) {
        const std::string why = a6::writeWhole(opt.csv, text.str());
        if (!why.empty()) {
            std::cerr << "halo_bench: cannot write " << opt.csv << ": " << why << std::endl;
            status = 1;
        }
    }
    // A failed CSV write has set status to 1 by now, so the JSON is skipped as well.
    if (rank == 0 && !opt.json.empty() && status == 0) {
        a6::nowDoing("writing " + opt.json);
        std::ostringstream json;
        // The braces fill JsonSetting by position: library, grid, ranks, warning.
        writeJson(json, {setting.library, gridText(grid), size, setting.sharedCore}, records);
        const std::string why = a6::writeWhole(opt.json, json.str());
        if (!why.empty()) {
            std::cerr << "halo_bench: cannot write " << opt.json << ": " << why << std::endl;
            status = 1;
        }
    }
    if (rank == 0 && status == 0) {
        // The cast drops the fraction: 59.9 seconds are printed as 59.
        std::cout << "# done in " << static_cast<long>(MPI_Wtime() - started) << " s" << std::endl;
    }
    return status;
}

}  // namespace

// Every path comes down to MPI_Finalize, since run() reports failures through its return value.
// The rank and size are read first because the interrupt handling, the option parsing and the
// answer to the command line need them.
int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    a6::endOnInterrupt("halo_bench", rank == 0);

    const Parsed parsed = parseOptions(argc, argv, size, caseList());
    int status = a6::answerCommandLine("halo_bench", parsed.help, parsed.error, rank == 0);
    // A negative status means the command line needed no answer and the benchmark goes ahead;
    // otherwise it is already the exit status.
    if (status < 0) {
        status = run(parsed.options, rank, size);
    }
    MPI_Finalize();
    return status;
}
