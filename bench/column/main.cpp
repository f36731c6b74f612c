// column_bench: what moving one column of a row-major HPC::Matrix between two
// processes costs with a vector datatype, against packing it, copying it by
// hand, and the same payload already contiguous. The methods are listed in
// methods.cpp; --help describes them and every option.
#include <mpi.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_line_answer.hpp"
#include "common/mpi_library.hpp"
#include "interrupt.hpp"
#include "memory_guard.hpp"
#include "options.hpp"
#include "pingpong.hpp"
#include "placement.hpp"
#include "report.hpp"
#include "session.hpp"
#include "sweep.hpp"
#include "whole_file.hpp"

namespace {

using namespace bench;
using namespace a6;

// Every shape against this rank's memory, before anything is allocated; the
// ranks agree, so that one rank's refusal ends both, said once.
bool shapesFit(const Options& opt, int rank, const std::vector<Placement>& ranks) {
    const int ranksOnNode = ranksOnMachine(ranks, static_cast<std::size_t>(rank));
    const MemoryFacts facts = readMemoryFacts();
    std::string line;
    for (const Shape& s : opt.shapes) {
        const std::string why =
            refusal(bytesPerRank(s.rows, s.cols, sysconf(_SC_PAGESIZE)), ranksOnNode, facts, rank,
                    ranks[static_cast<std::size_t>(rank)].host);
        if (!why.empty()) {
            line = "column_bench: " + std::to_string(s.rows) + "x" + std::to_string(s.cols) +
                   " refused: " + why + "; choose smaller shapes";
            break;
        }
    }
    return agreeOnRefusal(line, MPI_COMM_WORLD);
}

std::string slurp(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every run of every shape; rank 0 prints each row as it is measured.
void measureAll(const Options& opt, int rank, bool sharedCore, std::ostream* csv,
                std::vector<std::vector<ShapeResult>>& runs, int& serial) {
    for (int k = 1; k <= opt.runs; ++k) {
        if (rank == 0 && opt.runs > 1) {
            std::cout << "# run " << k << " of " << opt.runs << std::endl;
        }
        runs.emplace_back();
        for (const Shape& s : opt.shapes) {
            nowDoing("measuring " + std::to_string(s.rows) + "x" + std::to_string(s.cols) +
                     (opt.runs > 1
                          ? " in run " + std::to_string(k) + " of " + std::to_string(opt.runs)
                          : std::string()));
            runs.back().push_back(measureShape(opt, s, rank, serial));
            if (rank == 0) {
                printRow(std::cout, runs.back().back());
                if (csv != nullptr) {
                    printCsvRows(*csv, k, opt.repetitions, sharedCore, runs.back().back());
                }
            }
        }
        if (rank == 0) {
            printViolations(std::cout, runs.back());
        }
    }
}

int run(const Options& opt, int rank) {
    const double started = MPI_Wtime();
    const std::vector<Placement> ranks = gatherPlacements(MPI_COMM_WORLD);
    const std::string crowded = crowdedText(ranks);
    const bool sharedCore = !crowded.empty();
    if (sharedCore && !opt.allowSharedCore) {
        if (rank == 0) {
            std::cerr << "column_bench: " << crowded << kSharedCoreAdvice << std::endl;
        }
        return 1;
    }
    if (!shapesFit(opt, rank, ranks)) {
        return 2;
    }

    // The CSV is kept here and written whole at the end (beside the file,
    // then renamed over it): a run cut short leaves a previous one as it was.
    std::ostringstream text;
    std::ostream* csv = rank == 0 && !opt.csv.empty() ? &text : nullptr;
    int writable = 1;
    if (csv != nullptr) {
        const std::string why = cannotWrite(opt.csv);
        if (!why.empty()) {
            std::cerr << "column_bench: cannot write " << opt.csv << ": " << why << std::endl;
            writable = 0;
        }
    }
    MPI_Bcast(&writable, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (writable == 0) {
        return 1;
    }

    if (rank == 0) {
        Setting setting;
        setting.library = a6::libraryVersion();
        setting.ranks[0] = ranks[0];
        setting.ranks[1] = ranks[1];
        setting.sharedCore = crowded;
        setting.pageSize = sysconf(_SC_PAGESIZE);
        setting.hugePages = hugePageMode(slurp("/sys/kernel/mm/transparent_hugepage/enabled"));
        printHeader(std::cout, setting, opt);
        if (csv != nullptr) {
            printCsvPreamble(*csv, "column_bench", setting.library, ranks, "2", crowded);
            printCsvHeader(*csv);
        }
    }

    std::vector<std::vector<ShapeResult>> runs;
    int serial = 0;
    try {
        measureAll(opt, rank, sharedCore, csv, runs, serial);
    } catch (const WrongResult&) {
        return 3;  // said by the rank that found it
    }
    nowDoing("writing " + opt.csv);
    if (csv != nullptr) {
        const std::string why = writeWhole(opt.csv, text.str());
        if (!why.empty()) {
            std::cerr << "column_bench: cannot write " << opt.csv << ": " << why << std::endl;
            return 1;
        }
    }
    if (rank == 0) {
        if (opt.runs > 1) {
            printReproducibility(std::cout, runs, sharedCore);
        }
        std::cout << "# done in " << static_cast<long>(MPI_Wtime() - started) << " s" << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    endOnInterrupt("column_bench", rank == 0);

    const Parsed parsed = parseOptions(argc, argv, methodList());
    int status = a6::answerCommandLine("column_bench", parsed.help, parsed.error, rank == 0);
    if (status >= 0) {
        // answered: the help, or a bad command line
    } else if (size != 2) {
        if (rank == 0) {
            std::cerr << "column_bench: needs exactly 2 processes, got " << size << std::endl;
        }
        status = 1;
    } else {
        status = run(parsed.options, rank);
    }

    MPI_Finalize();
    return status;
}
