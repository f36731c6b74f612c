// Profiling-interface shim that slows halo_bench's traffic by a known amount:
// every call of one kind moves the calling rank's MPI_Wtime on by
// A6_DELAY_US microseconds, so the phase it is called in, and the step, grow
// by exactly that much per call on that rank. The clock is moved rather than
// waited on, so a busy machine cannot change the amount, and no other rank
// waits for it: only the slowest rank's time shows it.
//   A6_DELAY_CALL      sendrecv, isend or neighbor: MPI_Sendrecv,
//                      MPI_Isend or MPI_Neighbor_alltoallw, one mode's calls;
//                      pack or unpack: MPI_Pack or MPI_Unpack, one side of
//                      pack's staging copies
//   A6_DELAY_COMBINER  only calls whose send type was made by this
//                      constructor: vector, hvector, subarray, indexed_block,
//                      struct or resized, one column description's (a ghost row of
//                      width 1 is contiguous doubles: the columns alone), or
//                      contiguous, the lower bound's (rows and columns)
//   A6_DELAY_TAGS      only sends whose tag is one of these, comma-separated:
//                      the directions sent towards (halo/schemes.hpp), so
//                      by phases one phase's (0,1: the planes of a 3-D block)
//   A6_DELAY_RANK      only on this rank of MPI_COMM_WORLD
//   A6_DELAY_TOPOLOGY  cart or graph: only calls on a communicator of
//                      this topology (a graph mode's, or its Cartesian form's)
//   A6_DELAY_FLIP      1: in every other A6_DELAY_PERIOD timed steps (the
//                      second, the fourth, ...) the calls on the other
//                      topology than A6_DELAY_TOPOLOGY's are slowed instead:
//                      with the period one repetition's steps, each side
//                      of a graph/Cartesian pair slower in some repetitions
//   A6_DELAY_STEPS     one: only in the first timed step of every
//                      A6_DELAY_PERIOD (each timed step begins with an
//                      MPI_Barrier, counted here), an outlier the median
//                      must not show; all-but-one: in every other step, a
//                      delay the median shows and the minimum would not;
//                      odd-periods: in the first A6_DELAY_PERIOD steps,
//                      the third, and so on (with the period one block's
//                      steps, the first of two blocks alone in every run)
#include <mpi.h>

#include <cstdlib>
#include <cstring>

namespace {

double added = 0;   // seconds the clock has been moved on
long barriers = 0;  // the timed steps begun

bool inChosenStep() {
    const char* steps = std::getenv("A6_DELAY_STEPS");
    if (steps == nullptr) {
        return true;
    }
    const char* period = std::getenv("A6_DELAY_PERIOD");
    const long n = period != nullptr ? std::atol(period) : 1;
    if (std::strcmp(steps, "odd-periods") == 0) {
        return barriers > 0 && (barriers - 1) / n % 2 == 0;
    }
    const bool first = barriers > 0 && (barriers - 1) % n == 0;
    return std::strcmp(steps, "one") == 0 ? first : barriers > 0 && !first;
}

bool tagChosen(int tag) {
    const char* tags = std::getenv("A6_DELAY_TAGS");
    if (tags == nullptr) {
        return true;
    }
    for (const char* p = tags; *p != '\0';) {
        char* end = nullptr;
        const long t = std::strtol(p, &end, 10);
        if (end == p) {
            return false;  // not a list of numbers
        }
        if (t == tag) {
            return true;
        }
        p = *end == ',' ? end + 1 : end;
    }
    return false;
}

bool topologyChosen(MPI_Comm comm) {
    const char* wanted = std::getenv("A6_DELAY_TOPOLOGY");
    if (wanted == nullptr) {
        return true;
    }
    int kind = MPI_UNDEFINED;
    PMPI_Topo_test(comm, &kind);
    const bool graph = kind == MPI_DIST_GRAPH || kind == MPI_GRAPH;
    const bool cart = kind == MPI_CART;
    bool flipped = false;
    if (const char* flip = std::getenv("A6_DELAY_FLIP")) {
        const char* period = std::getenv("A6_DELAY_PERIOD");
        const long n = period != nullptr ? std::atol(period) : 1;
        flipped = std::atoi(flip) == 1 && barriers > 0 && (barriers - 1) / n % 2 == 1;
    }
    return std::strcmp(wanted, "cart") == 0    ? (flipped ? graph : cart)
           : std::strcmp(wanted, "graph") == 0 ? (flipped ? cart : graph)
                                               : false;
}

bool chosen(const char* call, MPI_Datatype type, MPI_Comm comm, int tag = -1) {
    const char* wanted = std::getenv("A6_DELAY_CALL");
    if (wanted == nullptr || std::strcmp(wanted, call) != 0 || !inChosenStep() ||
        (tag >= 0 && !tagChosen(tag)) || !topologyChosen(comm)) {
        return false;
    }
    if (const char* rank = std::getenv("A6_DELAY_RANK")) {
        int mine = 0;
        PMPI_Comm_rank(MPI_COMM_WORLD, &mine);
        if (mine != std::atoi(rank)) {
            return false;
        }
    }
    if (const char* combiner = std::getenv("A6_DELAY_COMBINER")) {
        int integers = 0, addresses = 0, types = 0, kind = 0;
        PMPI_Type_get_envelope(type, &integers, &addresses, &types, &kind);
        const struct {
            const char* name;
            int kind;
        } kinds[] = {
            {"vector", MPI_COMBINER_VECTOR},        {"hvector", MPI_COMBINER_HVECTOR},
            {"subarray", MPI_COMBINER_SUBARRAY},    {"indexed_block", MPI_COMBINER_INDEXED_BLOCK},
            {"struct", MPI_COMBINER_STRUCT},        {"resized", MPI_COMBINER_RESIZED},
            {"contiguous", MPI_COMBINER_CONTIGUOUS}};
        for (const auto& k : kinds) {
            if (std::strcmp(k.name, combiner) == 0) {
                return kind == k.kind;
            }
        }
        return false;
    }
    return true;
}

void delay(const char* call, MPI_Datatype type, MPI_Comm comm, int tag = -1) {
    if (chosen(call, type, comm, tag)) {
        const char* us = std::getenv("A6_DELAY_US");
        added += (us != nullptr ? std::atof(us) : 0) * 1e-6;
    }
}

}  // namespace

extern "C" double MPI_Wtime() {
    return PMPI_Wtime() + added;
}

extern "C" int MPI_Barrier(MPI_Comm comm) {
    ++barriers;
    return PMPI_Barrier(comm);
}

extern "C" int MPI_Sendrecv(const void* sendbuf, int sendcount, MPI_Datatype sendtype, int dest,
                            int sendtag, void* recvbuf, int recvcount, MPI_Datatype recvtype,
                            int source, int recvtag, MPI_Comm comm, MPI_Status* status) {
    delay("sendrecv", sendtype, comm, sendtag);
    return PMPI_Sendrecv(sendbuf, sendcount, sendtype, dest, sendtag, recvbuf, recvcount, recvtype,
                         source, recvtag, comm, status);
}

extern "C" int MPI_Isend(const void* buf, int count, MPI_Datatype datatype, int dest, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    delay("isend", datatype, comm, tag);
    return PMPI_Isend(buf, count, datatype, dest, tag, comm, request);
}

extern "C" int MPI_Pack(const void* inbuf, int incount, MPI_Datatype datatype, void* outbuf,
                        int outsize, int* position, MPI_Comm comm) {
    delay("pack", datatype, comm);
    return PMPI_Pack(inbuf, incount, datatype, outbuf, outsize, position, comm);
}

extern "C" int MPI_Unpack(const void* inbuf, int insize, int* position, void* outbuf, int outcount,
                          MPI_Datatype datatype, MPI_Comm comm) {
    delay("unpack", datatype, comm);
    return PMPI_Unpack(inbuf, insize, position, outbuf, outcount, datatype, comm);
}

extern "C" int MPI_Neighbor_alltoallw(const void* sendbuf, const int sendcounts[],
                                      const MPI_Aint sdispls[], const MPI_Datatype sendtypes[],
                                      void* recvbuf, const int recvcounts[],
                                      const MPI_Aint rdispls[], const MPI_Datatype recvtypes[],
                                      MPI_Comm comm) {
    delay("neighbor", sendtypes[0], comm);
    return PMPI_Neighbor_alltoallw(sendbuf, sendcounts, sdispls, sendtypes, recvbuf, recvcounts,
                                   rdispls, recvtypes, comm);
}
