// Profiling-interface shim that records what column_bench really does, for
// checking against what its header says it does: every send of rank 0 (one
// per round trip, each method's tag its own) and every barrier, in order,
// written at MPI_Finalize to A6_COUNT_FILE as lines "barrier" and "sends TAG
// N" (N sends of TAG in a row). A block is its warm-up sends, the barrier,
// then its timed sends. With A6_BARRIER_US, each barrier moves rank 0's
// MPI_Wtime on by that many microseconds: a timer started before the
// barrier shows it, one started after it does not.
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double added = 0;  // seconds the clock has been moved on
std::vector<std::string> events;
int runTag = -1;
long runLength = 0;

int rank0() {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank == 0;
}

void endRun() {
    if (runLength > 0) {
        events.push_back("sends " + std::to_string(runTag) + " " + std::to_string(runLength));
    }
    runLength = 0;
    runTag = -1;
}

}  // namespace

extern "C" double MPI_Wtime() {
    return PMPI_Wtime() + added;
}

extern "C" int MPI_Isend(const void* buf, int count, MPI_Datatype datatype, int dest, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    if (rank0()) {
        if (tag != runTag) {
            endRun();
            runTag = tag;
        }
        ++runLength;
    }
    return PMPI_Isend(buf, count, datatype, dest, tag, comm, request);
}

extern "C" int MPI_Barrier(MPI_Comm comm) {
    const int status = PMPI_Barrier(comm);
    if (rank0()) {
        endRun();
        events.push_back("barrier");
        if (const char* us = std::getenv("A6_BARRIER_US")) {
            added += std::atof(us) * 1e-6;
        }
    }
    return status;
}

extern "C" int MPI_Finalize() {
    const char* path = std::getenv("A6_COUNT_FILE");
    if (rank0() && path != nullptr) {
        endRun();
        if (FILE* out = std::fopen(path, "w")) {
            for (const std::string& e : events) {
                std::fprintf(out, "%s\n", e.c_str());
            }
            std::fclose(out);
        }
    }
    return PMPI_Finalize();
}
