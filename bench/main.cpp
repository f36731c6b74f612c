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

#include "memory_guard.hpp"
#include "options.hpp"
#include "pingpong.hpp"
#include "report.hpp"
#include "sweep.hpp"

namespace {

using namespace bench;

// Keeps only the first line, so the header stays one line per item; without a newline, find gives
// npos and substr keeps the whole text. The loop then strips trailing spaces, commas and NULs, so
// "Some MPI, " becomes "Some MPI".
std::string libraryVersion() {
    char version[MPI_MAX_LIBRARY_VERSION_STRING];
    int length = 0;
    MPI_Get_library_version(version, &length);
    std::string text(version, static_cast<std::size_t>(length));
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == ',' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// This rank's processor name and the other rank's.
std::vector<std::string> exchangeProcessorNames(int rank) {
    // Zero-filled and sent at full size, so both sides agree on the byte count without exchanging
    // lengths first, and the bytes after a name end it when it becomes a string.
    char mine[MPI_MAX_PROCESSOR_NAME] = {};
    char peer[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(mine, &length);
    // 1 - rank names the other process only when there are exactly two, which main checks before
    // calling run. Both ranks make this call together, and the combined send and receive cannot
    // leave them waiting on each other.
    MPI_Sendrecv(mine, sizeof mine, MPI_CHAR, 1 - rank, 0, peer, sizeof peer, MPI_CHAR, 1 - rank, 0,
                 MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return {mine, peer};
}

// Every shape against this rank's memory, before anything is allocated; the
// ranks agree, so that one rank's refusal ends both.
bool shapesFit(const Options& opt, int rank, const std::vector<std::string>& names) {
    // Equal names mean both ranks draw on one machine's memory, so its need is counted twice.
    const int ranksOnNode = names[0] == names[1] ? 2 : 1;
    const MemoryFacts facts = readMemoryFacts();
    int fits = 1;
    for (const Shape& s : opt.shapes) {
        const std::string why = refusal(bytesPerRank(s.rows, s.cols, sysconf(_SC_PAGESIZE)),
                                        ranksOnNode, facts, rank, names[0]);
        if (!why.empty()) {
            std::cerr << "column_bench: " << s.rows << "x" << s.cols << " refused: " << why
                      << "; choose smaller shapes" << std::endl;
            // The loop stops at the first refused shape, but this rank must still reach the
            // reduction below, where the other one waits.
            fits = 0;
            break;
        }
    }
    // The minimum of 1 and 0 is 0, so both ranks return false even when only one ran short.
    MPI_Allreduce(MPI_IN_PLACE, &fits, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return fits == 1;
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every run of every shape; rank 0 prints each row as it is measured.
void measureAll(const Options& opt, int rank, std::ofstream& csv,
                std::vector<std::vector<ShapeResult>>& runs, int& serial) {
    for (int k = 1; k <= opt.runs; ++k) {
        if (rank == 0 && opt.runs > 1) {
            std::cout << "# run " << k << " of " << opt.runs << std::endl;
        }
        // Each run gets its own list, filled in the order of opt.shapes, so the same index means
        // the same shape in every run. Both ranks walk these loops identically, which keeps their
        // measureShape calls paired.
        runs.emplace_back();
        for (const Shape& s : opt.shapes) {
            runs.back().push_back(measureShape(opt, s, rank, serial));
            if (rank == 0) {
                printRow(std::cout, runs.back().back());
                if (csv) {
                    printCsvRows(csv, k, opt.repetitions, runs.back().back());
                }
            }
        }
    }
}

// Returns the exit status: 0 when done, 1 when a shape or the CSV file is refused, 3 for a wrong
// result. Both refusals are settled between the ranks before measuring starts, since a rank that
// went on alone would have no partner.
int run(const Options& opt, int rank) {
    const double started = MPI_Wtime();
    const std::vector<std::string> names = exchangeProcessorNames(rank);
    if (!shapesFit(opt, rank, names)) {
        return 1;
    }

    std::ofstream csv;
    int csvOk = 1;
    if (rank == 0 && !opt.csv.empty()) {
        csv.open(opt.csv);
        if (!csv) {
            std::cerr << "column_bench: cannot write " << opt.csv << std::endl;
            csvOk = 0;
        }
    }
    // Only rank 0 opens the file, so its verdict replaces the other rank's initial 1.
    MPI_Bcast(&csvOk, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!csvOk) {
        return 1;
    }

    if (rank == 0) {
        Setting setting;
        setting.library = libraryVersion();
        // names lists this rank's own name first; as only rank 0 gets here, hosts[0] is rank 0's
        // and hosts[1] is rank 1's.
        setting.hosts[0] = names[0];
        setting.hosts[1] = names[1];
        setting.pageSize = sysconf(_SC_PAGESIZE);
        setting.hugePages = hugePageMode(slurp("/sys/kernel/mm/transparent_hugepage/enabled"));
        printHeader(std::cout, setting, opt);
        if (csv) {
            printCsvHeader(csv);
        }
    }

    std::vector<std::vector<ShapeResult>> runs;
    int serial = 0;
    try {
        measureAll(opt, rank, csv, runs, serial);
    } catch (const WrongResult&) {
        // Leaving here skips the summary and the closing line, while rows already printed stay.
        return 3;  // said by the rank that found it
    }
    if (rank == 0) {
        if (opt.runs > 1) {
            printReproducibility(std::cout, runs);
        }
        // The cast drops the fraction: 61.9 seconds prints as 61.
        std::cout << "# done in " << static_cast<long>(MPI_Wtime() - started) << " s" << std::endl;
    }
    return 0;
}

}  // namespace

// MPI starts before the options are parsed because the rank decides who prints. Help and parse
// errors are handled before the process count, so --help works with any number of processes. Each
// branch only sets status, so all of them reach MPI_Finalize.
int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);

    const Parsed parsed = parseOptions(argc, argv, methodList());
    int status = 0;
    if (!parsed.help.empty()) {
        if (rank == 0) {
            std::cout << parsed.help;
        }
    } else if (!parsed.error.empty()) {
        if (rank == 0) {
            std::cerr << "column_bench: " << parsed.error << " (see --help)" << std::endl;
        }
        status = 2;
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
