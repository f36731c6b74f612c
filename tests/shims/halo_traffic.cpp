// Profiling-interface shim that holds a6_halo_exchange's messages to what
// its scheme moves, worked out from the block alone (tests/halo_regions.hpp):
// every point-to-point message tagged with the direction it goes towards
// (or, received, comes from the opposite of), to the neighbour there, with
// that direction's region (count times the type's size); every
// neighbourhood collective, one per phase in the scheme's order on each
// communicator, moving the bytes of that phase's regions and no more. A
// message or a call unlike that is said on standard error at MPI_Finalize
// ("messages unlike the scheme"), which fails the job's judge.
//   A6_TRAFFIC_BLOCK   the block as --block gives it (RxC or PxRxC)
//   A6_TRAFFIC_GHOST   the ghost width
//   A6_TRAFFIC_SCHEME  phases or direct
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/neighbor_init.hpp"

#include "at_finalize.hpp"
#include "halo_regions.hpp"

namespace {

// Compares what the program asks MPI to move with what the block, ghost width and scheme call for,
// then passes each wrapped transfer on with its arguments unchanged. Point-to-point wrappers
// report to message, neighbourhood wrappers to collective by way of alltoallw or alltoallv. Both
// load the settings on first use, register judge, and add their findings to wrong, which judge
// prints at the end. MPI_Cart_create has to run before a neighbourhood call is compared, because
// phaseBytes finds the rank's neighbours through the communicator saved there.
int dims = 0;
// Extents in the order given. An RxC block fills the first two entries and leaves the third at 0.
int block[3] = {};
int ghost = 1;
bool direct = false;
// phaseBytes asks this communicator even when the call came on a graph communicator, which has no
// coordinates to step from.
MPI_Comm cart = MPI_COMM_NULL;   // the last Cartesian communicator made
// The count, taken modulo the number of phases, tells collective which phase a call belongs to.
std::map<MPI_Comm, long> calls;  // neighbourhood calls per communicator
// Messages and collectives compared so far. An MPI_Sendrecv adds two, one for each half.
long checked = 0;
// One entry per finding, not per message: a message with both the wrong peer and the wrong size
// adds two.
std::vector<std::string> wrong;

// Called at the head of every check. A positive dims doubles as the mark that the environment has
// been read, so later calls return at once.
void setUp() {
    if (dims > 0) {
        return;
    }
    const char* b = std::getenv("A6_TRAFFIC_BLOCK");
    const char* g = std::getenv("A6_TRAFFIC_GHOST");
    const char* s = std::getenv("A6_TRAFFIC_SCHEME");
    if (b == nullptr || g == nullptr || s == nullptr) {
        std::fprintf(stderr, "halo_traffic: set A6_TRAFFIC_BLOCK, _GHOST and _SCHEME\n");
        std::abort();
    }
    // sscanf returns how many numbers it converted, and that is the dimension count: "4x6" gives
    // 2, "2x4x6" gives 3.
    dims = std::sscanf(b, "%dx%dx%d", &block[0], &block[1], &block[2]);
    ghost = std::atoi(g);
    direct = std::strcmp(s, "direct") == 0;
}

// Has the signature of an MPI attribute delete callback. It uses PMPI_ calls and gives its verdict
// through standard error alone, returning MPI_SUCCESS whatever it found. It is registered from
// message and collective, so it runs on ranks that made at least one such call.
int judge(MPI_Comm, int, void*, void*) {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    // Reached when the wrapped calls were all on communicators without a topology that is checked.
    // Without this entry such a run would end in silence, just like a correct one.
    if (checked == 0) {
        wrong.push_back("no message of the exchange seen");
    }
    // At most ten findings are spelled out per rank; the line after the loop still gives the full
    // number.
    for (std::size_t i = 0; i < wrong.size() && i < 10; ++i) {
        std::fprintf(stderr, "halo_traffic: rank %d: %s\n", rank, wrong[i].c_str());
    }
    if (!wrong.empty()) {
        std::fprintf(stderr, "halo_traffic: rank %d: %zu messages unlike the scheme, of %ld\n",
                     rank, wrong.size(), checked);
    }
    std::fflush(stderr);
    return MPI_SUCCESS;
}

void complain(const std::string& what) {
    wrong.push_back(what);
}

// MPI_Type_size counts the data and not the gaps, so a strided type of 4 doubles is 32 bytes
// whatever its stride. The count is widened to long before multiplying, so that a large product
// does not overflow int.
long bytes(int count, MPI_Datatype type) {
    int size = 0;
    PMPI_Type_size(type, &size);
    return static_cast<long>(count) * size;
}

// A cell counts as 8 bytes, so a region of 12 cells is 96 bytes.
long regionBytes(int k) {
    return 8 * expected::cells(block, ghost, dims, direct, k);
}

// The rank in direction k of the Cartesian communicator, or MPI_PROC_NULL.
int neighbour(MPI_Comm comm, int k) {
    // Room for three dimensions; in a 2D run only the first two entries are filled and read.
    int d[3], periods[3], coords[3];
    PMPI_Cart_get(comm, dims, d, periods, coords);
    for (int i = 0; i < dims; ++i) {
        coords[i] += expected::offsetOf(dims, k, i);
        // Stepping over a non-periodic edge in one dimension is enough for there to be no
        // neighbour. This must be settled before PMPI_Cart_rank, for which such coordinates are an
        // error.
        if (coords[i] < 0 || coords[i] >= d[i]) {
            if (periods[i] == 0) {
                return MPI_PROC_NULL;
            }
            // Adding d[i] first keeps the left side from being negative, as % in C++ keeps the
            // sign. With 4 ranks, -1 becomes 3 and 4 becomes 0.
            coords[i] = (coords[i] + d[i]) % d[i];
        }
    }
    int rank = MPI_PROC_NULL;
    PMPI_Cart_rank(comm, coords, &rank);
    return rank;
}

// A message towards direction tag (sent) or from the opposite of direction
// tag (received), to or from rank peer.
void message(const char* call, bool sending, int count, MPI_Datatype type, int peer, int tag,
             MPI_Comm comm) {
    setUp();
    // Registered before the topology test, so that a rank whose messages all went over other
    // communicators is still judged.
    shims::judgeAtFinalize(judge);
    int kind = MPI_UNDEFINED;
    PMPI_Topo_test(comm, &kind);
    if (kind != MPI_CART) {
        return;  // not the exchange's
    }
    ++checked;
    const std::string what = std::string(call) + (sending ? " sending" : " receiving") +
                             " with tag " + std::to_string(tag);
    // The tag serves below as a direction number, so one out of range leaves nothing to compare
    // with, and the message gets this single finding.
    if (tag < 0 || tag >= expected::directions(dims, direct)) {
        complain(what + ": no direction of the scheme has it");
        return;
    }
    // What arrives with tag t came from the neighbour in t's opposite.
    const int k = sending ? tag : tag ^ 1;
    // Opposite directions are numbered in pairs, 0 with 1 and 2 with 3, so flipping the lowest bit
    // turns one into the other: a receive with tag 2 must name the neighbour in direction 3. At an
    // open edge the rank due is MPI_PROC_NULL, and the call must name exactly that.
    const int due = neighbour(comm, k);
    if (peer != due) {
        complain(what + ": rank " + std::to_string(peer) + ", not rank " + std::to_string(due) +
                 ", the neighbour in direction " + std::to_string(k));
    }
    // Looked up by the tag for receives too, since the tag names the direction in which the data
    // travels. The size is checked even when the peer was wrong or is MPI_PROC_NULL.
    if (bytes(count, type) != regionBytes(tag)) {
        complain(what + ": " + std::to_string(bytes(count, type)) + " bytes, not the " +
                 std::to_string(regionBytes(tag)) + " of direction " + std::to_string(tag));
    }
}

// The directions of the scheme's phase p, and the bytes they move from this
// rank: those whose neighbour exists.
long phaseBytes(int p) {
    long total = 0;
    for (int k = 0; k < expected::directions(dims, direct); ++k) {
        // Directions without a neighbour are left out here just as collective skips their slots,
        // so both sums cover the same transfers.
        if (expected::phaseOf(dims, direct, k) == p && neighbour(cart, k) != MPI_PROC_NULL) {
            total += regionBytes(k);
        }
    }
    return total;
}

// What one neighbourhood call sends, slot by slot (a slot of a Cartesian
// communicator towards MPI_PROC_NULL moves nothing).
template <typename Size>
void collective(const char* call, const int* counts, Size size, MPI_Comm comm) {
    setUp();
    shims::judgeAtFinalize(judge);
    int kind = MPI_UNDEFINED;
    PMPI_Topo_test(comm, &kind);
    std::vector<int> to;
    if (kind == MPI_CART) {
        // MPI orders the slots of a Cartesian communicator by dimension, the negative side first.
        // In 2D, counts[0] and counts[1] belong to dimension 0, counts[2] and counts[3] to
        // dimension 1.
        for (int d = 0; d < dims; ++d) {
            int source = 0, destination = 0;
            // For a shift of +1 the source is the rank one step back, which is also where the
            // first slot of the pair sends.
            PMPI_Cart_shift(comm, d, 1, &source, &destination);
            to.push_back(source);  // towards -1
            to.push_back(destination);
        }
    } else if (kind == MPI_DIST_GRAPH) {
        int in = 0, out = 0, weighted = 0;
        PMPI_Dist_graph_neighbors_count(comm, &in, &out, &weighted);
        // Only the number of outgoing edges matters. Zero is not MPI_PROC_NULL, so each edge's
        // count enters the sum.
        to.assign(static_cast<std::size_t>(out), 0);
    } else {
        return;
    }
    ++checked;
    long moved = 0;
    for (std::size_t j = 0; j < to.size(); ++j) {
        if (to[j] != MPI_PROC_NULL) {
            moved += size(static_cast<int>(j), counts[j]);
        }
    }
    const int phases = direct ? 1 : dims;
    // A communicator seen for the first time starts at 0. With three phases, calls 0, 1, 2, 3 are
    // judged as phases 0, 1, 2, 0. The counter moves on even when the bytes are wrong, so one bad
    // call does not shift the phases after it.
    const int p = static_cast<int>(calls[comm]++ % phases);
    if (moved != phaseBytes(p)) {
        complain(std::string(call) + " of phase " + std::to_string(p) + " on a " +
                 (kind == MPI_CART ? "Cartesian" : "graph") +
                 " communicator: " + std::to_string(moved) + " bytes, not the " +
                 std::to_string(phaseBytes(p)) + " of that phase's regions");
    }
}

// Each slot has its own datatype, so the size is worked out per slot. Only the send side is passed
// down, here and in alltoallv.
void alltoallw(const char* call, const int* counts, const MPI_Datatype* types, MPI_Comm comm) {
    collective(
        call, counts, [types](int j, int count) { return bytes(count, types[j]); }, comm);
}

void alltoallv(const char* call, const int* counts, MPI_Datatype type, MPI_Comm comm) {
    collective(
        call, counts, [type](int, int count) { return bytes(count, type); }, comm);
}

}  // namespace

extern "C" {

// The new handle is valid only after the real call. A rank left out of the grid gets
// MPI_COMM_NULL, which must not replace a communicator saved earlier.
int MPI_Cart_create(MPI_Comm old, int n, const int d[], const int periods[], int reorder,
                    MPI_Comm* comm) {
    const int result = PMPI_Cart_create(old, n, d, periods, reorder, comm);
    if (result == MPI_SUCCESS && *comm != MPI_COMM_NULL) {
        cart = *comm;
    }
    return result;
}

int MPI_Sendrecv(const void* sendbuf, int sendcount, MPI_Datatype sendtype, int dest, int sendtag,
                 void* recvbuf, int recvcount, MPI_Datatype recvtype, int source, int recvtag,
                 MPI_Comm comm, MPI_Status* status) {
    // The two halves are judged separately, each with its own tag. If both tags are 0, the send
    // must go to the neighbour in direction 0 and the receive must come from the one in direction
    // 1.
    message("MPI_Sendrecv", true, sendcount, sendtype, dest, sendtag, comm);
    message("MPI_Sendrecv", false, recvcount, recvtype, source, recvtag, comm);
    return PMPI_Sendrecv(sendbuf, sendcount, sendtype, dest, sendtag, recvbuf, recvcount, recvtype,
                         source, recvtag, comm, status);
}

int MPI_Isend(const void* buf, int count, MPI_Datatype type, int dest, int tag, MPI_Comm comm,
              MPI_Request* request) {
    message("MPI_Isend", true, count, type, dest, tag, comm);
    return PMPI_Isend(buf, count, type, dest, tag, comm, request);
}

int MPI_Irecv(void* buf, int count, MPI_Datatype type, int source, int tag, MPI_Comm comm,
              MPI_Request* request) {
    message("MPI_Irecv", false, count, type, source, tag, comm);
    return PMPI_Irecv(buf, count, type, source, tag, comm, request);
}

// A persistent request is judged once, when it is made; starting it again adds nothing to the
// count.
int MPI_Send_init(const void* buf, int count, MPI_Datatype type, int dest, int tag, MPI_Comm comm,
                  MPI_Request* request) {
    message("MPI_Send_init", true, count, type, dest, tag, comm);
    return PMPI_Send_init(buf, count, type, dest, tag, comm, request);
}

int MPI_Recv_init(void* buf, int count, MPI_Datatype type, int source, int tag, MPI_Comm comm,
                  MPI_Request* request) {
    message("MPI_Recv_init", false, count, type, source, tag, comm);
    return PMPI_Recv_init(buf, count, type, source, tag, comm, request);
}

int MPI_Neighbor_alltoallw(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
                           const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
                           const MPI_Aint rdispls[], const MPI_Datatype recvtypes[],
                           MPI_Comm comm) {
    alltoallw("MPI_Neighbor_alltoallw", sendcounts, sendtypes, comm);
    return PMPI_Neighbor_alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts,
                                   rdispls, recvtypes, comm);
}

// The phase is counted when the call is made, so it follows the order of starting and not of
// completion.
int MPI_Ineighbor_alltoallw(const void* sendbuf, const int sendcounts[], const MPI_Aint sdispls[],
                            const MPI_Datatype sendtypes[], void* recvbuf, const int recvcounts[],
                            const MPI_Aint rdispls[], const MPI_Datatype recvtypes[], MPI_Comm comm,
                            MPI_Request* request) {
    alltoallw("MPI_Ineighbor_alltoallw", sendcounts, sendtypes, comm);
    return PMPI_Ineighbor_alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts,
                                    rdispls, recvtypes, comm, request);
}

int MPI_Neighbor_alltoallv(const void* sendbuf, const int sendcounts[], const int sdispls[],
                           MPI_Datatype sendtype, void* recvbuf, const int recvcounts[],
                           const int rdispls[], MPI_Datatype recvtype, MPI_Comm comm) {
    alltoallv("MPI_Neighbor_alltoallv", sendcounts, sendtype, comm);
    return PMPI_Neighbor_alltoallv(sendbuf, sendcounts, sdispls, sendtype, recvbuf, recvcounts,
                                   rdispls, recvtype, comm);
}

int MPI_Ineighbor_alltoallv(const void* sendbuf, const int sendcounts[], const int sdispls[],
                            MPI_Datatype sendtype, void* recvbuf, const int recvcounts[],
                            const int rdispls[], MPI_Datatype recvtype, MPI_Comm comm,
                            MPI_Request* request) {
    alltoallv("MPI_Ineighbor_alltoallv", sendcounts, sendtype, comm);
    return PMPI_Ineighbor_alltoallv(sendbuf, sendcounts, sdispls, sendtype, recvbuf, recvcounts,
                                    rdispls, recvtype, comm, request);
}

// The persistent forms, made once per phase of a case in the phases' order.
#ifdef A6_NEIGHBOR_INIT
int A6_NEIGHBOR_INIT(Neighbor_alltoallw_init)(const void* sendbuf, const int sendcounts[],
                                              const MPI_Aint sdispls[],
                                              const MPI_Datatype sendtypes[], void* recvbuf,
                                              const int recvcounts[], const MPI_Aint rdispls[],
                                              const MPI_Datatype recvtypes[], MPI_Comm comm,
                                              MPI_Info info, MPI_Request* request) {
    // Making the request advances the phase counter, and starting it does not. The requests must
    // therefore be made in phase order.
    alltoallw("MPI_Neighbor_alltoallw_init", sendcounts, sendtypes, comm);
    return A6_PNEIGHBOR_INIT(Neighbor_alltoallw_init)(sendbuf, sendcounts, sdispls, sendtypes,
                                                      recvbuf, recvcounts, rdispls, recvtypes, comm,
                                                      info, request);
}

int A6_NEIGHBOR_INIT(Neighbor_alltoallv_init)(const void* sendbuf, const int sendcounts[],
                                              const int sdispls[], MPI_Datatype sendtype,
                                              void* recvbuf, const int recvcounts[],
                                              const int rdispls[], MPI_Datatype recvtype,
                                              MPI_Comm comm, MPI_Info info, MPI_Request* request) {
    alltoallv("MPI_Neighbor_alltoallv_init", sendcounts, sendtype, comm);
    return A6_PNEIGHBOR_INIT(Neighbor_alltoallv_init)(sendbuf, sendcounts, sdispls, sendtype,
                                                      recvbuf, recvcounts, rdispls, recvtype, comm,
                                                      info, request);
}
#endif

}  // extern "C"
