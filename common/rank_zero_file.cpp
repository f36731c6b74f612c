/*
 * Opens an output file on rank 0 and broadcasts the outcome, so every rank of comm must call it
 * and all return the same answer.
 */
#include "rank_zero_file.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace a6 {

bool openOnRankZero(std::ofstream& file, const std::string& path, const char* program,
                    MPI_Comm comm) {
    int rank = 0;
    MPI_Comm_rank(comm, &rank);
    int ok = 1;
    // An empty path opens nothing and counts as success.
    if (rank == 0 && !path.empty()) {
        errno = 0;
        file.open(path);
        if (!file) {
            std::cerr << program << ": cannot write " << path
                      << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string())
                      << std::endl;
            ok = 0;
        }
    }
    MPI_Bcast(&ok, 1, MPI_INT, 0, comm);
    return ok == 1;
}

}  // namespace a6
