// Profiling-interface shim: the receiving rank kills itself in MPI_Irecv,
// in the middle of the job, with one line on its standard error and no
// chance to clean up. The job must end in bounded time and must never be
// judged a pass, whatever status the launcher gives. The line gives the
// job output wherever its launcher writes it, so that the judge tells a
// job whose rank died from one whose output it cannot find (a launcher may
// make a rank's files only once the rank writes, and kill the others
// before they do).
#include <mpi.h>

#include <csignal>
#include <cstdio>

extern "C" int MPI_Irecv(void* buf, int count, MPI_Datatype datatype, int source, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    std::fprintf(stderr, "die_in_recv: rank %d kills itself in MPI_Irecv\n", rank);
    std::fflush(stderr);
    std::raise(SIGKILL);
    return PMPI_Irecv(buf, count, datatype, source, tag, comm, request);
}
