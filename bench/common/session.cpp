/*
 * Writes the commented head of a benchmark's CSV and holds the text that explains why ranks on a
 * shared core are refused. A placement's index in the vector is printed as its rank number, so the
 * vector must be in rank order.
 */
#include "session.hpp"

#include <ctime>
#include <iostream>

#include "common/mpi_library.hpp"

namespace bench {

void printCsvPreamble(std::ostream& csv, const char* program, const std::string& library,
                      const std::vector<a6::Placement>& ranks, const std::string& grid,
                      const std::string& crowded) {
    char date[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    csv << "# program: " << program << "\n"
        << "# library: " << library << "\n"
        << "# version: " << a6::versionNumber(library) << "\n"
        << "# ranks: " << ranks.size() << "\n";
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        csv << "# rank " << r << ": host " << ranks[r].host << ", CPUs "
            << a6::cpuList(ranks[r].cpus) << "\n";
    }
    csv << "# grid: " << grid << "\n"
        << "# date: " << date << "\n";
    // An empty string means no crowding, and the warning line is then left out.
    if (!crowded.empty()) {
        csv << "# warning: " << crowded << ": the figures measure that\n";
    }
}

// A const pointer at namespace scope is local to its file by default; the extern declaration in
// the header is what lets other files link to it.
const char* const kSharedCoreAdvice =
    ": a rank waiting for a message spins, and the others run only at the scheduler's tick, so "
    "the figures would measure that; give each rank a CPU of its own (an Open MPI rankfile, "
    "mpiexec.mpich -bind-to user:CPU,CPU,..., srun --cpu-bind=cores; scripts/bench.sh and "
    "scripts/halo-bench.sh place them on your CPUs), or pass --allow-shared-core to measure it "
    "anyway";

}  // namespace bench
