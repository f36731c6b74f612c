#include "session.hpp"

#include <iostream>

namespace bench {

std::vector<Placement> gatherPlacements(MPI_Comm comm) {
    int size = 0;
    MPI_Comm_size(comm, &size);
    char name[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(name, &length);
    const std::string mine = serialise(localPlacement(name));
    const int mySize = static_cast<int>(mine.size());
    std::vector<int> sizes(static_cast<std::size_t>(size));
    MPI_Allgather(&mySize, 1, MPI_INT, sizes.data(), 1, MPI_INT, comm);
    std::vector<int> offsets(static_cast<std::size_t>(size));
    int total = 0;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
        offsets[r] = total;
        total += sizes[r];
    }
    std::string all(static_cast<std::size_t>(total), '\0');
    MPI_Allgatherv(mine.data(), mySize, MPI_CHAR, all.data(), sizes.data(), offsets.data(),
                   MPI_CHAR, comm);
    std::vector<Placement> ranks;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
        ranks.push_back(deserialise(all.substr(static_cast<std::size_t>(offsets[r]),
                                               static_cast<std::size_t>(sizes[r]))));
    }
    return ranks;
}

bool sameMachine(const Placement& a, const Placement& b) {
    return a.machine.empty() ? a.host == b.host : a.machine == b.machine;
}

bool openCsv(std::ofstream& csv, const std::string& path, const char* program, MPI_Comm comm) {
    int rank = 0;
    MPI_Comm_rank(comm, &rank);
    int ok = 1;
    if (rank == 0 && !path.empty()) {
        csv.open(path);
        if (!csv) {
            std::cerr << program << ": cannot write " << path << std::endl;
            ok = 0;
        }
    }
    MPI_Bcast(&ok, 1, MPI_INT, 0, comm);
    return ok == 1;
}

const char* const kSharedCoreAdvice =
    ": a rank waiting for a message spins, and the other runs only at the scheduler's tick, so "
    "the figures would measure that; give each rank a core of its own (mpiexec --bind-to core or "
    "a rankfile, srun --cpu-bind=cores), or pass --allow-shared-core to measure it anyway";

}  // namespace bench
