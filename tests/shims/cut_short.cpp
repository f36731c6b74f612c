// Profiling-interface shim: a run cut short in MPI_Neighbor_alltoallw
// (A6_CUT) or MPI_Ineighbor_alltoallw (A6_CUT_NB), at every call, as a
// library that fails or ends the job there would:
//   abort      MPI_Abort on rank A6_CUT_RANK (default 0; "all": every rank)
//   segv, int, term   that rank raises SIGSEGV, SIGINT or SIGTERM; with "all"
//              (SIGINT, SIGTERM), every rank, as a Ctrl-C or a batch system's
//              signal reaches them all: they meet in a barrier first, so that
//              no rank ends the job while another has not been signalled (a
//              launcher that lets the others run on would hang with it in a
//              collective). A6_CUT_LAG_MS: the ranks but 0 raise that much
//              later, for a launcher that kills the rest of the job the moment
//              one rank exits (Open MPI's), so that rank 0, which names the
//              case, is not killed before it speaks.
//   error-other, error-arg   every rank returns MPI_ERR_OTHER (MPI_ERR_ARG)
//              through the communicator's error handler, moving nothing
//   hang       that rank never returns from the call, as a library whose
//              exchange never completes (the other ranks then wait for it)
// Every other call, and every other rank, goes to the library.
#include <mpi.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the call goes on to the library; code is what to return if not.
bool cut(const char* variable, MPI_Comm comm, int& code) {
    const char* how = std::getenv(variable);
    if (how == nullptr || how[0] == '\0') {
        return false;
    }
    int rank = 0;
    PMPI_Comm_rank(comm, &rank);
    const char* chosen = std::getenv("A6_CUT_RANK");
    const bool all = chosen != nullptr && std::strcmp(chosen, "all") == 0;
    const bool mine = all || rank == (chosen != nullptr ? std::atoi(chosen) : 0);
    if (std::strncmp(how, "error-", 6) == 0) {
        code = std::strcmp(how, "error-arg") == 0 ? MPI_ERR_ARG : MPI_ERR_OTHER;
        PMPI_Comm_call_errhandler(comm, code);
        return true;
    }
    if (mine) {
        if (std::strcmp(how, "abort") == 0) {
            PMPI_Abort(comm, 3);
        }
        if (std::strcmp(how, "hang") == 0) {
            for (;;) {
                pause();
            }
        }
        if (all && std::strcmp(how, "segv") != 0) {
            PMPI_Barrier(comm);
            // A real signal reaches every rank at once; raised here, one rank
            // can end before another has left the barrier, and a launcher
            // that hangs up on the rest of the job when one rank ends
            // (MPICH's, on a busy machine) would kill that one first. Its
            // own signal follows at once.
            std::signal(SIGHUP, SIG_IGN);
            const char* lag = std::getenv("A6_CUT_LAG_MS");
            if (rank != 0 && lag != nullptr) {
                usleep(static_cast<useconds_t>(std::atoi(lag)) * 1000);
            }
        }
        std::raise(std::strcmp(how, "segv") == 0  ? SIGSEGV
                   : std::strcmp(how, "int") == 0 ? SIGINT
                                                  : SIGTERM);
    }
    return false;
}

}  // namespace

extern "C" int MPI_Neighbor_alltoallw(const void* sendbuf, const int sendcounts[],
                                      const MPI_Aint sdispls[], const MPI_Datatype sendtypes[],
                                      void* recvbuf, const int recvcounts[],
                                      const MPI_Aint rdispls[], const MPI_Datatype recvtypes[],
                                      MPI_Comm comm) {
    int code = MPI_SUCCESS;
    if (cut("A6_CUT", comm, code)) {
        return code;
    }
    return PMPI_Neighbor_alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts,
                                   rdispls, recvtypes, comm);
}

extern "C" int MPI_Ineighbor_alltoallw(const void* sendbuf, const int sendcounts[],
                                       const MPI_Aint sdispls[], const MPI_Datatype sendtypes[],
                                       void* recvbuf, const int recvcounts[],
                                       const MPI_Aint rdispls[], const MPI_Datatype recvtypes[],
                                       MPI_Comm comm, MPI_Request* request) {
    int code = MPI_SUCCESS;
    if (cut("A6_CUT_NB", comm, code)) {
        *request = MPI_REQUEST_NULL;
        return code;
    }
    return PMPI_Ineighbor_alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts,
                                    rdispls, recvtypes, comm, request);
}
