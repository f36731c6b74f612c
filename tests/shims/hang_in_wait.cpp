// Profiling-interface shim: rank 1 never returns from MPI_Wait. The job hangs
// and must be killed by its time limit and reported as such.
#include <mpi.h>

#include <unistd.h>

extern "C" int MPI_Wait(MPI_Request* request, MPI_Status* status) {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == 1) {
        for (;;) {
            pause();
        }
    }
    return PMPI_Wait(request, status);
}
