// Profiling-interface shim that plants, in a6_halo_exchange's MPI calls,
// one of the faults a user writing a halo exchange could make, chosen by
// A6_HALO_FAULT; each must be caught with the case and cell it breaks:
//   swap    east and west swapped: MPI_Cart_shift over dimension 1 gives
//           the neighbours the wrong way round
//   off     the column one element off: every MPI_Type_vector starts one
//           double further on
//   corner  the corner phase skipped: a row of A6_ROW_WIDTH doubles, ghost
//           columns included, is sent and received by MPI_Sendrecv without
//           its first and last, the corners
//   past    one element written past what a receive covers: after each
//           MPI_Sendrecv of a contiguous row, the double after the row
//   inward  what comes from the east received one double to the west: by
//           MPI_Sendrecv, into the interior's last column, the east ghost
//           left as it was
//   packonce each staging buffer packed only once: a later MPI_Pack into
//           the same place moves the position on and writes nothing, so
//           the second iteration sends the first one's values
//   unwaited one request of each MPI_Waitall of two or more never waited
//           for (the last, an MPI_Isend in the isend mode)
//   nocorner in the direct scheme, the corner sent towards the north-west
//           never sent: MPI_Sendrecv moves none of its doubles
//   mirror  the corners' (in 3-D, the edges' and corners') neighbours found
//           with the last offset's sign wrong: MPI_Cart_rank of a
//           coordinate to one side gives the rank on the other, so each
//           goes to the wrong diagonal neighbour
//   planeoff in 3-D, every two-level strided region one plane off: each
//           MPI_Type_create_hvector of a derived type (the planes of the
//           nested descriptions) starts a plane further on
//   pastface in 3-D, one double written past the end of what a receive of a
//           derived type from the east (across the last dimension) covers,
//           after each MPI_Sendrecv: the east ghost face's last element is
//           a row's last ghost, so the double lands in the guard margin
//   cartorder a distributed graph's sources and receive blocks listed in
//           the Cartesian order (the ghost towards each direction in the
//           directions' order) instead of the opposite ghosts in the
//           destinations' order: MPI_Dist_graph_create_adjacent gets each
//           pair of sources swapped, and MPI_Neighbor_alltoallw on a graph
//           each pair of receive blocks, so every block still names its
//           rank; only where a rank is a neighbour twice does the order
//           match the wrong edge
//   topocart MPI_Topo_test on a distributed graph made from a Cartesian
//           communicator says MPI_CART (the graph is otherwise right)
// With A6_HALO_FAULT_AFTER=N, swap comes only after N calls of
// MPI_Cart_shift over dimension 1: a fault that the first cases' check
// cannot see, which shows only later, as in a benchmark's timed runs. With
// A6_HALO_FAULT_RANK=R, the fault is planted on rank R alone.
#include <mpi.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool planted(const char* fault) {
    const char* chosen = std::getenv("A6_HALO_FAULT");
    if (chosen == nullptr || std::strcmp(chosen, fault) != 0) {
        return false;
    }
    const char* only = std::getenv("A6_HALO_FAULT_RANK");
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return only == nullptr || std::atoi(only) == rank;
}

// The tag of what comes from the east (sent towards the west, direction 2),
// and of what is sent towards the north-west corner (direction 4).
constexpr int kFromEast = 2;
constexpr int kTowardsNorthWest = 4;
// In 3-D, what comes from the east is sent towards (0, 0, -1), direction 4.
constexpr int kFromEast3 = 4;

std::vector<std::pair<void*, int>> packed;  // where MPI_Pack has written before
std::vector<MPI_Comm> fromCartesian;        // the graphs topocart misnames, until freed

// The next shim's (or the library's) own entry, so that a shim preloaded
// after this one, counting requests, still sees these calls.
template <typename F>
F next(F, const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int rowWidth() {
    const char* text = std::getenv("A6_ROW_WIDTH");
    return text != nullptr ? std::atoi(text) : -1;
}

// Swaps entries 2i and 2i + 1 of the first count of an array.
template <typename T>
void swapPairs(T* entries, int count) {
    for (int i = 0; i + 1 < count; i += 2) {
        std::swap(entries[i], entries[i + 1]);
    }
}

}  // namespace

extern "C" {

int MPI_Cart_shift(MPI_Comm comm, int direction, int displacement, int* source, int* dest) {
    const int result = PMPI_Cart_shift(comm, direction, displacement, source, dest);
    static int shifts = 0;
    const char* after = std::getenv("A6_HALO_FAULT_AFTER");
    if (planted("swap") && direction == 1 && ++shifts > (after != nullptr ? std::atoi(after) : 0)) {
        const int swapped = *source;
        *source = *dest;
        *dest = swapped;
    }
    return result;
}

int MPI_Cart_rank(MPI_Comm comm, const int coords[], int* rank) {
    if (!planted("mirror")) {
        return PMPI_Cart_rank(comm, coords, rank);
    }
    int me = 0;
    int n = 0;
    PMPI_Comm_rank(comm, &me);
    PMPI_Cartdim_get(comm, &n);
    std::vector<int> mine(static_cast<std::size_t>(n));
    PMPI_Cart_coords(comm, me, n, mine.data());
    std::vector<int> mirrored(coords, coords + n);
    mirrored.back() = 2 * mine.back() - coords[n - 1];
    return PMPI_Cart_rank(comm, mirrored.data(), rank);
}

int MPI_Type_create_hvector(int count, int length, MPI_Aint stride, MPI_Datatype old,
                            MPI_Datatype* type) {
    if (!planted("planeoff") || old == MPI_DOUBLE) {
        return PMPI_Type_create_hvector(count, length, stride, old, type);
    }
    MPI_Datatype inner;
    PMPI_Type_create_hvector(count, length, stride, old, &inner);
    int one = 1;
    const int result = PMPI_Type_create_struct(1, &one, &stride, &inner, type);
    PMPI_Type_free(&inner);
    return result;
}

int MPI_Type_vector(int count, int length, int stride, MPI_Datatype old, MPI_Datatype* type) {
    if (!planted("off")) {
        return PMPI_Type_vector(count, length, stride, old, type);
    }
    MPI_Datatype inner;
    PMPI_Type_vector(count, length, stride, old, &inner);
    int one = 1;
    MPI_Aint shift = sizeof(double);
    const int result = PMPI_Type_create_struct(1, &one, &shift, &inner, type);
    PMPI_Type_free(&inner);
    return result;
}

int MPI_Sendrecv(const void* sendbuf, int sendcount, MPI_Datatype sendtype, int dest, int sendtag,
                 void* recvbuf, int recvcount, MPI_Datatype recvtype, int source, int recvtag,
                 MPI_Comm comm, MPI_Status* status) {
    const bool row = sendtype == MPI_DOUBLE && recvtype == MPI_DOUBLE && sendcount == rowWidth() &&
                     recvcount == rowWidth();
    if (planted("corner") && row) {
        return PMPI_Sendrecv(static_cast<const double*>(sendbuf) + 1, sendcount - 2, sendtype, dest,
                             sendtag, static_cast<double*>(recvbuf) + 1, recvcount - 2, recvtype,
                             source, recvtag, comm, status);
    }
    if (planted("nocorner") && sendtag == kTowardsNorthWest) {
        sendcount = 0;
    }
    if (planted("inward") && recvtag == kFromEast && source != MPI_PROC_NULL) {
        recvbuf = static_cast<double*>(recvbuf) - 1;
    }
    const int result = PMPI_Sendrecv(sendbuf, sendcount, sendtype, dest, sendtag, recvbuf,
                                     recvcount, recvtype, source, recvtag, comm, status);
    if (planted("past") && row && source != MPI_PROC_NULL) {
        static_cast<double*>(recvbuf)[recvcount] = 0.5;
    }
    if (planted("pastface") && recvtag == kFromEast3 && recvtype != MPI_DOUBLE && recvcount > 0 &&
        source != MPI_PROC_NULL) {
        MPI_Aint lb = 0;
        MPI_Aint extent = 0;
        MPI_Aint trueLb = 0;
        MPI_Aint trueExtent = 0;
        PMPI_Type_get_extent(recvtype, &lb, &extent);
        PMPI_Type_get_true_extent(recvtype, &trueLb, &trueExtent);
        const MPI_Aint end = trueLb + (recvcount - 1) * extent + trueExtent;
        *reinterpret_cast<double*>(static_cast<char*>(recvbuf) + end) = 0.5;
    }
    return result;
}

int MPI_Dist_graph_create_adjacent(MPI_Comm old, int indegree, const int sources[],
                                   const int sourceweights[], int outdegree,
                                   const int destinations[], const int destweights[], MPI_Info info,
                                   int reorder, MPI_Comm* graph) {
    std::vector<int> cartesian(sources, sources + indegree);
    std::vector<int> weights;
    if (planted("cartorder")) {
        swapPairs(cartesian.data(), indegree);
        if (sourceweights != MPI_UNWEIGHTED && sourceweights != MPI_WEIGHTS_EMPTY) {
            weights.assign(sourceweights, sourceweights + indegree);
            swapPairs(weights.data(), indegree);
            sourceweights = weights.data();
        }
        sources = cartesian.data();
    }
    const int result =
        PMPI_Dist_graph_create_adjacent(old, indegree, sources, sourceweights, outdegree,
                                        destinations, destweights, info, reorder, graph);
    int parent = MPI_UNDEFINED;
    PMPI_Topo_test(old, &parent);
    if (planted("topocart") && result == MPI_SUCCESS && parent == MPI_CART) {
        fromCartesian.push_back(*graph);
    }
    return result;
}

int MPI_Topo_test(MPI_Comm comm, int* status) {
    const int result = PMPI_Topo_test(comm, status);
    if (std::find(fromCartesian.begin(), fromCartesian.end(), comm) != fromCartesian.end()) {
        *status = MPI_CART;
    }
    return result;
}

// A handle freed may come back as another communicator's.
int MPI_Comm_free(MPI_Comm* comm) {
    fromCartesian.erase(std::remove(fromCartesian.begin(), fromCartesian.end(), *comm),
                        fromCartesian.end());
    return next(&MPI_Comm_free, "MPI_Comm_free")(comm);
}

int MPI_Neighbor_alltoallw(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
                           const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
                           const MPI_Aint rdispls[], const MPI_Datatype recvtypes[],
                           MPI_Comm comm) {
    int topology = MPI_UNDEFINED;
    PMPI_Topo_test(comm, &topology);
    const auto alltoallw = next(&MPI_Neighbor_alltoallw, "MPI_Neighbor_alltoallw");
    if (!planted("cartorder") || topology != MPI_DIST_GRAPH) {
        return alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts, rdispls,
                         recvtypes, comm);
    }
    int indegree = 0;
    int outdegree = 0;
    int weighted = 0;
    PMPI_Dist_graph_neighbors_count(comm, &indegree, &outdegree, &weighted);
    std::vector<int> counts(recvcounts, recvcounts + indegree);
    std::vector<MPI_Aint> displs(rdispls, rdispls + indegree);
    std::vector<MPI_Datatype> types(recvtypes, recvtypes + indegree);
    swapPairs(counts.data(), indegree);
    swapPairs(displs.data(), indegree);
    swapPairs(types.data(), indegree);
    return alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, counts.data(), displs.data(),
                     types.data(), comm);
}

int MPI_Pack(const void* inbuf, int incount, MPI_Datatype type, void* outbuf, int outsize,
             int* position, MPI_Comm comm) {
    if (!planted("packonce")) {
        return PMPI_Pack(inbuf, incount, type, outbuf, outsize, position, comm);
    }
    const std::pair<void*, int> place{outbuf, *position};
    if (std::find(packed.begin(), packed.end(), place) == packed.end()) {
        packed.push_back(place);
        return PMPI_Pack(inbuf, incount, type, outbuf, outsize, position, comm);
    }
    std::vector<char> scratch(static_cast<std::size_t>(outsize));
    return PMPI_Pack(inbuf, incount, type, scratch.data(), outsize, position, comm);
}

int MPI_Waitall(int count, MPI_Request requests[], MPI_Status statuses[]) {
    return next(&MPI_Waitall, "MPI_Waitall")(planted("unwaited") && count >= 2 ? count - 1 : count,
                                             requests, statuses);
}

}  // extern "C"
