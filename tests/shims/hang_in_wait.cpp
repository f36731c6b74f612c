// Profiling-interface shim: rank 1 never returns from MPI_Wait. The job hangs
// and must be killed by its time limit and reported as such. Rank 1 says so
// on its standard error first: the job then has output wherever its
// launcher writes it, so that the judge tells a hung job from one whose
// output it cannot find (a launcher may make a rank's files only once the
// rank writes).
#include <mpi.h>

#include <unistd.h>

#include <cstdio>

extern "C" int MPI_Wait(MPI_Request* request, MPI_Status* status) {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == 1) {
        std::fputs("hang_in_wait: rank 1 waits in MPI_Wait for ever\n", stderr);
        std::fflush(stderr);
        for (;;) {
            pause();
        }
    }
    return PMPI_Wait(request, status);
}
