// Profiling-interface shim that carries out MPI_Neighbor_alltoallw and
// MPI_Ineighbor_alltoallw on a Cartesian or distributed-graph communicator
// itself, by point-to-point, placing the blocks by the rule A6_EMULATE_RULE
// names: the receives over the receive list (the Cartesian directions, or
// the graph's sources) are posted in that rule's order
//   swapped     1, 0, 3, 2, ... (each pair swapped; the Cartesian rule)
//   list-order  0, 1, 2, 3, ...  (the graph rule)
//   reversed    n-1, ..., 1, 0
// and every block carries one tag, so that the blocks between two ranks
// match in the order sent (list order) and received. A block larger than
// the receive it meets is dropped, and a smaller one (the other phase's
// empty block) leaves the receive as it was, as the libraries that follow
// these rules do. The halo tests hold a6_halo_exchange to naming the rule,
// and to failing exactly where the rule says.
#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kTag = 32001;

std::vector<int> receiveOrder(int neighbours) {
    const char* rule = std::getenv("A6_EMULATE_RULE");
    const bool listOrder = rule != nullptr && std::strcmp(rule, "list-order") == 0;
    const bool reversed = rule != nullptr && std::strcmp(rule, "reversed") == 0;
    std::vector<int> order;
    for (int k = 0; k < neighbours; ++k) {
        if (listOrder) {
            order.push_back(k);
        } else if (reversed) {
            order.push_back(neighbours - 1 - k);
        } else {
            order.push_back((k ^ 1) < neighbours ? k ^ 1 : k);
        }
    }
    return order;
}

// The communicator's lists: where each send block goes and where each
// receive block comes from, in list order.
void lists(MPI_Comm comm, std::vector<int>& destinations, std::vector<int>& sources) {
    int kind = MPI_UNDEFINED;
    PMPI_Topo_test(comm, &kind);
    if (kind == MPI_DIST_GRAPH) {
        int in = 0;
        int out = 0;
        int weighted = 0;
        PMPI_Dist_graph_neighbors_count(comm, &in, &out, &weighted);
        sources.resize(static_cast<std::size_t>(in));
        destinations.resize(static_cast<std::size_t>(out));
        PMPI_Dist_graph_neighbors(comm, in, sources.data(), MPI_UNWEIGHTED, out,
                                  destinations.data(), MPI_UNWEIGHTED);
        return;
    }
    int dims = 0;
    PMPI_Cartdim_get(comm, &dims);
    destinations.resize(static_cast<std::size_t>(2 * dims));
    for (int d = 0; d < dims; ++d) {
        PMPI_Cart_shift(comm, d, 1, &destinations[2 * d], &destinations[2 * d + 1]);
    }
    sources = destinations;
}

void* at(const void* base, MPI_Aint displacement) {
    MPI_Aint address = 0;
    PMPI_Get_address(base, &address);
    return reinterpret_cast<void*>(MPI_Aint_add(address, displacement));
}

int exchange(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
             const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
             const MPI_Aint rdispls[], const MPI_Datatype recvtypes[], MPI_Comm comm) {
    std::vector<int> destinations;
    std::vector<int> sources;
    lists(comm, destinations, sources);
    std::vector<MPI_Request> sends;
    for (std::size_t k = 0; k < destinations.size(); ++k) {
        if (destinations[k] != MPI_PROC_NULL) {
            sends.emplace_back();
            PMPI_Isend(at(sendbuf, sdispls[k]), sendcounts[k], sendtypes[k], destinations[k], kTag,
                       comm, &sends.back());
        }
    }
    // Each neighbour's blocks in the order it sent them, to the receives
    // in the rule's order.
    std::vector<char> dropped;
    for (int k : receiveOrder(static_cast<int>(sources.size()))) {
        if (sources[k] == MPI_PROC_NULL) {
            continue;
        }
        MPI_Message message;
        MPI_Status status;
        PMPI_Mprobe(sources[k], kTag, comm, &message, &status);
        int bytes = 0;
        PMPI_Get_count(&status, MPI_BYTE, &bytes);
        int size = 0;
        PMPI_Type_size(recvtypes[k], &size);
        if (bytes <= size * recvcounts[k]) {
            PMPI_Mrecv(at(recvbuf, rdispls[k]), recvcounts[k], recvtypes[k], &message,
                       MPI_STATUS_IGNORE);
        } else {
            dropped.resize(static_cast<std::size_t>(bytes));
            PMPI_Mrecv(dropped.data(), bytes, MPI_BYTE, &message, MPI_STATUS_IGNORE);
        }
    }
    PMPI_Waitall(static_cast<int>(sends.size()), sends.data(), MPI_STATUSES_IGNORE);
    return MPI_SUCCESS;
}

int query(void*, MPI_Status* status) {
    PMPI_Status_set_elements(status, MPI_BYTE, 0);
    PMPI_Status_set_cancelled(status, 0);
    status->MPI_SOURCE = MPI_UNDEFINED;
    status->MPI_TAG = MPI_UNDEFINED;
    return MPI_SUCCESS;
}
int release(void*) {
    return MPI_SUCCESS;
}
int cancel(void*, int) {
    return MPI_SUCCESS;
}

}  // namespace

extern "C" {

int MPI_Neighbor_alltoallw(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
                           const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
                           const MPI_Aint rdispls[], const MPI_Datatype recvtypes[],
                           MPI_Comm comm) {
    return exchange(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts, rdispls,
                    recvtypes, comm);
}

// Done at once; the request handed back is a generalized one, complete.
int MPI_Ineighbor_alltoallw(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
                            const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
                            const MPI_Aint rdispls[], const MPI_Datatype recvtypes[], MPI_Comm comm,
                            MPI_Request* request) {
    exchange(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts, rdispls, recvtypes,
             comm);
    PMPI_Grequest_start(query, release, cancel, nullptr, request);
    return PMPI_Grequest_complete(*request);
}

}  // extern "C"
