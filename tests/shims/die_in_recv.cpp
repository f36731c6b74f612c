// Profiling-interface shim: the receiving rank kills itself in MPI_Irecv,
// in the middle of the job, without a word. The job must end in bounded
// time and must never be judged a pass, whatever status the launcher gives.
#include <mpi.h>

#include <csignal>

extern "C" int MPI_Irecv(void* buf, int count, MPI_Datatype datatype, int source, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    std::raise(SIGKILL);
    return PMPI_Irecv(buf, count, datatype, source, tag, comm, request);
}
