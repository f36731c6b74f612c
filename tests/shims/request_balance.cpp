// Profiling-interface shim that counts the point-to-point and neighbourhood
// requests a rank makes until each is completed (a nonpersistent one, by
// MPI_Wait or MPI_Waitall) or freed: at MPI_Finalize, a rank left with any
// says so on standard error ("requests never completed"), which fails the
// job's judge. An MPI_Isend never waited for is no wrong halo (its data may
// well arrive) and no memory error a checker sees. Judged, as type_balance
// judges datatypes, when MPI_Finalize frees MPI_COMM_SELF's attributes.
#include <mpi.h>
#include "common/neighbor_init.hpp"

#include <cstdio>
#include <set>
#include <vector>

#include "at_finalize.hpp"

namespace {

// Nonpersistent requests are counted, not kept: a library may hand out one
// handle for every send that completed at once (MPICH does).
long open = 0;
std::set<MPI_Request> persistent;

int judge(MPI_Comm, int, void*, void*) {
    const long left = open + static_cast<long>(persistent.size());
    if (left != 0) {
        int rank = 0;
        PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
        std::fprintf(stderr, "request_balance: rank %d has %ld requests never completed or freed\n",
                     rank, left);
        std::fflush(stderr);
    }
    return MPI_SUCCESS;
}

int made(int result, MPI_Request* request, bool isPersistent) {
    if (result == MPI_SUCCESS) {
        if (isPersistent) {
            persistent.insert(*request);
        } else {
            ++open;
        }
        shims::judgeAtFinalize(judge);
    }
    return result;
}

// The nonpersistent requests among those a wait completed are gone.
void completed(const std::vector<MPI_Request>& requests) {
    for (MPI_Request r : requests) {
        if (r != MPI_REQUEST_NULL && persistent.count(r) == 0) {
            --open;
        }
    }
}

}  // namespace

extern "C" {

int MPI_Isend(const void* buf, int count, MPI_Datatype type, int dest, int tag, MPI_Comm comm,
              MPI_Request* request) {
    return made(PMPI_Isend(buf, count, type, dest, tag, comm, request), request, false);
}

int MPI_Irecv(void* buf, int count, MPI_Datatype type, int source, int tag, MPI_Comm comm,
              MPI_Request* request) {
    return made(PMPI_Irecv(buf, count, type, source, tag, comm, request), request, false);
}

int MPI_Send_init(const void* buf, int count, MPI_Datatype type, int dest, int tag, MPI_Comm comm,
                  MPI_Request* request) {
    return made(PMPI_Send_init(buf, count, type, dest, tag, comm, request), request, true);
}

int MPI_Recv_init(void* buf, int count, MPI_Datatype type, int source, int tag, MPI_Comm comm,
                  MPI_Request* request) {
    return made(PMPI_Recv_init(buf, count, type, source, tag, comm, request), request, true);
}

int MPI_Ineighbor_alltoallw(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
                            const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
                            const MPI_Aint rdispls[], const MPI_Datatype recvtypes[], MPI_Comm comm,
                            MPI_Request* request) {
    return made(PMPI_Ineighbor_alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf,
                                         recvcounts, rdispls, recvtypes, comm, request),
                request, false);
}

#ifdef A6_NEIGHBOR_INIT
#define A6_INIT A6_NEIGHBOR_INIT(Neighbor_alltoallw_init)
#define A6_PINIT A6_PNEIGHBOR_INIT(Neighbor_alltoallw_init)
int A6_INIT(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
            const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
            const MPI_Aint rdispls[], const MPI_Datatype recvtypes[], MPI_Comm comm, MPI_Info info,
            MPI_Request* request) {
    return made(A6_PINIT(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts, rdispls,
                         recvtypes, comm, info, request),
                request, true);
}
#endif

int MPI_Wait(MPI_Request* request, MPI_Status* status) {
    const std::vector<MPI_Request> before{*request};
    const int result = PMPI_Wait(request, status);
    completed(before);
    return result;
}

int MPI_Waitall(int count, MPI_Request requests[], MPI_Status statuses[]) {
    const std::vector<MPI_Request> before(requests, requests + count);
    const int result = PMPI_Waitall(count, requests, statuses);
    completed(before);
    return result;
}

int MPI_Request_free(MPI_Request* request) {
    if (persistent.erase(*request) == 0 && *request != MPI_REQUEST_NULL) {
        --open;
    }
    return PMPI_Request_free(request);
}

}  // extern "C"
