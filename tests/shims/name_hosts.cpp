// Profiling-interface shim that gives every rank a host name of its own,
// "a6-rank<R>" for rank R of MPI_COMM_WORLD, so that a header naming one
// rank's host for another's shows, though the ranks share one machine.
#include <mpi.h>

#include <cstdio>

extern "C" int MPI_Get_processor_name(char* name, int* length) {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    *length = std::snprintf(name, MPI_MAX_PROCESSOR_NAME, "a6-rank%d", rank);
    return MPI_SUCCESS;
}
