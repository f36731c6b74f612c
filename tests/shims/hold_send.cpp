// Profiling-interface shim that lets a test act on the link while rank 1
// waits for the column: rank 1 creates $A6_HOLD_DIR/rank1.waiting as it
// enters MPI_Wait, and rank 0 sends only once $A6_HOLD_DIR/release exists
// (or after 120 s).
#include <mpi.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string holdFile(const char* name) {
    const char* dir = std::getenv("A6_HOLD_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

int worldRank() {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

}  // namespace

extern "C" int MPI_Isend(const void* buf, int count, MPI_Datatype datatype, int dest, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    const std::string release = holdFile("release");
    for (int waited = 0; access(release.c_str(), F_OK) != 0 && waited < 12000; ++waited) {
        usleep(10000);
    }
    return PMPI_Isend(buf, count, datatype, dest, tag, comm, request);
}

extern "C" int MPI_Wait(MPI_Request* request, MPI_Status* status) {
    if (worldRank() == 1) {
        if (std::FILE* marker = std::fopen(holdFile("rank1.waiting").c_str(), "w")) {
            std::fclose(marker);
        }
    }
    return PMPI_Wait(request, status);
}
