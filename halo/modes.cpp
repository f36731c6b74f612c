#include "modes.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/neighbor_init.hpp"
#include "graphs.hpp"
#include "library_errors.hpp"

namespace halo {

namespace {

// The index of one of the order's phases.
int phaseIndex(const Context& c, const Phase& phase) {
    return static_cast<int>(&phase - c.order.phases);
}

void stageSends(Context& c, const Phase& phase) {
    if (!c.copies) {
        return;
    }
    const double start = c.stagingClock != nullptr ? MPI_Wtime() : 0;
    for (int k : directionsOf(phase)) {
        if (c.neighbours[k] != MPI_PROC_NULL) {
            c.plan.beforeSend(k);
        }
    }
    if (c.stagingClock != nullptr) {
        c.stagingClock->pack[phaseIndex(c, phase)] += MPI_Wtime() - start;
    }
}

// Nothing arrives from MPI_PROC_NULL: that ghost keeps what it had.
void finishReceives(Context& c, const Phase& phase) {
    if (!c.copies) {
        return;
    }
    const double start = c.stagingClock != nullptr ? MPI_Wtime() : 0;
    for (int k : directionsOf(phase)) {
        if (c.neighbours[k] != MPI_PROC_NULL) {
            c.plan.afterReceive(k);
        }
    }
    if (c.stagingClock != nullptr) {
        c.stagingClock->unpack[phaseIndex(c, phase)] += MPI_Wtime() - start;
    }
}

// Not an exchange: each phase's staging copies alone, into the send
// buffers and out of the receive buffers, with no MPI call between them.
class CopyOnly : public Exchange {
public:
    explicit CopyOnly(Context& c) : Exchange(c), c_(c) {}
    void phase(int p) override {
        const Phase& phase = c_.order.phases[p];
        stageSends(c_, phase);
        finishReceives(c_, phase);
    }

private:
    Context& c_;
};

// The exchange as the standard defines the neighbourhood collectives on a
// Cartesian topology (MPI-4.1, section 8.6.2): per dimension, a sendrecv
// towards the positive neighbour from the negative one, then the other way;
// in the direct scheme the same per pair of opposite corners.
class Sendrecv : public Exchange {
public:
    explicit Sendrecv(Context& c) : Exchange(c), c_(c) {}
    void phase(int p) override {
        const Phase& phase = c_.order.phases[p];
        stageSends(c_, phase);
        for (int j = 0; j + 1 < phase.count; j += 2) {
            const int negative = phase.directions[j];
            const int positive = phase.directions[j + 1];
            move(positive, negative);
            move(negative, positive);
        }
        finishReceives(c_, phase);
    }

private:
    void move(int towards, int from) {
        const Transfer& s = c_.plan.send[towards];
        const Transfer& r = c_.plan.receive[from];
        MPI_Sendrecv(s.base, s.count, s.type, c_.neighbours[towards], tagTowards(towards), r.base,
                     r.count, r.type, c_.neighbours[from], tagFrom(from), c_.cart,
                     MPI_STATUS_IGNORE);
    }
    Context& c_;
};

class Nonblocking : public Exchange {
public:
    explicit Nonblocking(Context& c) : Exchange(c), c_(c) {}
    void phase(int p) override {
        const Phase& phase = c_.order.phases[p];
        stageSends(c_, phase);
        MPI_Request requests[2 * kDirections];
        int n = 0;
        for (int k : directionsOf(phase)) {
            const Transfer& r = c_.plan.receive[k];
            MPI_Irecv(r.base, r.count, r.type, c_.neighbours[k], tagFrom(k), c_.cart,
                      &requests[n++]);
        }
        for (int k : directionsOf(phase)) {
            const Transfer& s = c_.plan.send[k];
            MPI_Isend(s.base, s.count, s.type, c_.neighbours[k], tagTowards(k), c_.cart,
                      &requests[n++]);
        }
        MPI_Waitall(n, requests, MPI_STATUSES_IGNORE);
        finishReceives(c_, phase);
    }

private:
    Context& c_;
};

// Persistent requests, made once per case; none towards MPI_PROC_NULL (MPICH
// 4.0.2 never completes a persistent collective made after one such request
// was freed).
class Persistent : public Exchange {
public:
    explicit Persistent(Context& c) : Exchange(c), c_(c) {
        for (int p = 0; p < c_.order.phaseCount; ++p) {
            std::vector<MPI_Request>& requests = requests_[p];
            for (int k : directionsOf(c_.order.phases[p])) {
                if (c_.neighbours[k] == MPI_PROC_NULL) {
                    continue;
                }
                const Transfer& r = c_.plan.receive[k];
                requests.emplace_back();
                MPI_Recv_init(r.base, r.count, r.type, c_.neighbours[k], tagFrom(k), c_.cart,
                              &requests.back());
                const Transfer& s = c_.plan.send[k];
                requests.emplace_back();
                MPI_Send_init(s.base, s.count, s.type, c_.neighbours[k], tagTowards(k), c_.cart,
                              &requests.back());
            }
        }
    }
    ~Persistent() override {
        for (std::vector<MPI_Request>& requests : requests_) {
            for (MPI_Request& r : requests) {
                MPI_Request_free(&r);
            }
        }
    }
    void phase(int p) override {
        std::vector<MPI_Request>& requests = requests_[p];
        stageSends(c_, c_.order.phases[p]);
        if (requests.empty()) {
            return;  // no neighbour in this phase
        }
        MPI_Startall(static_cast<int>(requests.size()), requests.data());
        MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE);
        finishReceives(c_, c_.order.phases[p]);
    }

private:
    Context& c_;
    std::vector<MPI_Request> requests_[kMaxDims];  // per phase
};

// Whether a phase moves the region towards k: a neighbourhood collective
// lists every neighbour in each phase, and moves nothing to or from the
// others.
bool inPhase(const Phase& phase, int k) {
    const auto d = directionsOf(phase);
    return std::find(d.begin(), d.end(), k) != d.end();
}

// The persistent forms, as the library declares them: MPI-4's, or Open
// MPI 4's extension (common/neighbor_init.hpp).
#ifdef A6_NEIGHBOR_INIT
#define A6_NEIGHBOR_ALLTOALLW_INIT A6_NEIGHBOR_INIT(Neighbor_alltoallw_init)
#define A6_NEIGHBOR_ALLTOALLV_INIT A6_NEIGHBOR_INIT(Neighbor_alltoallv_init)
#endif

// The arguments of MPI_Neighbor_alltoallw for one phase over a
// communicator's lists: the directions of its destinations and the ghosts
// of its sources, in list order; absolute addresses from MPI_BOTTOM,
// nothing to or from the other phase's neighbours.
struct Neighbourhood {
    std::vector<int> sendCounts, receiveCounts;
    std::vector<MPI_Aint> sendDispls, receiveDispls;
    std::vector<MPI_Datatype> sendTypes, receiveTypes;

    // One of the three forms, f, called with these arguments on comm, then
    // the form's own (a request, an info and a request).
    template <typename Form, typename... Rest>
    int call(Form f, MPI_Comm comm, Rest... rest) const {
        return f(MPI_BOTTOM, of(sendCounts), of(sendDispls), of(sendTypes), MPI_BOTTOM,
                 of(receiveCounts), of(receiveDispls), of(receiveTypes), comm, rest...);
    }

    int blocking(MPI_Comm comm) const { return call(MPI_Neighbor_alltoallw, comm); }
    int start(MPI_Comm comm, MPI_Request* request) const {
        return call(MPI_Ineighbor_alltoallw, comm, request);
    }
#ifdef A6_NEIGHBOR_ALLTOALLW_INIT
    int init(MPI_Comm comm, MPI_Request* request) const {
        return call(A6_NEIGHBOR_ALLTOALLW_INIT, comm, MPI_INFO_NULL, request);
    }
#endif

    Neighbourhood(Plan& plan, const Phase& phase, const std::vector<int>& destinations,
                  const std::vector<int>& sources) {
        for (int k : destinations) {
            add(plan.send[k], inPhase(phase, k), sendCounts, sendDispls, sendTypes);
        }
        for (int k : sources) {
            add(plan.receive[k], inPhase(phase, k), receiveCounts, receiveDispls, receiveTypes);
        }
    }

private:
    // An array of a list without entries (a graph with no edge, one rank
    // alone on a grid that is not periodic) as a valid pointer, not null:
    // Open MPI 4.1.4's persistent form refuses a null one (MPI_ERR_ARG).
    template <typename T>
    static const T* of(const std::vector<T>& entries) {
        static const T none{};
        return entries.empty() ? &none : entries.data();
    }
    static void add(const Transfer& t, bool moved, std::vector<int>& counts,
                    std::vector<MPI_Aint>& displs, std::vector<MPI_Datatype>& types) {
        counts.push_back(moved ? t.count : 0);
        displs.emplace_back(0);
        if (moved) {
            MPI_Get_address(t.base, &displs.back());
        }
        types.push_back(moved ? t.type : MPI_DOUBLE);
    }
};

// The arguments of MPI_Neighbor_alltoallv for one phase, over the same
// lists: the plan's two buffers (oneBuffer), one type each way, every
// region at its displacement in it.
struct NeighbourhoodV {
    void* sendBuffer;
    void* receiveBuffer;
    MPI_Datatype unit;
    std::vector<int> sendCounts, receiveCounts;
    std::vector<int> sendDispls, receiveDispls;

    template <typename Form, typename... Rest>
    int call(Form f, MPI_Comm comm, Rest... rest) const {
        return f(sendBuffer, of(sendCounts), of(sendDispls), unit, receiveBuffer, of(receiveCounts),
                 of(receiveDispls), unit, comm, rest...);
    }
    int blocking(MPI_Comm comm) const { return call(MPI_Neighbor_alltoallv, comm); }
    int start(MPI_Comm comm, MPI_Request* request) const {
        return call(MPI_Ineighbor_alltoallv, comm, request);
    }
#ifdef A6_NEIGHBOR_ALLTOALLV_INIT
    int init(MPI_Comm comm, MPI_Request* request) const {
        return call(A6_NEIGHBOR_ALLTOALLV_INIT, comm, MPI_INFO_NULL, request);
    }
#endif

    NeighbourhoodV(Plan& plan, const Phase& phase, const std::vector<int>& destinations,
                   const std::vector<int>& sources)
        : sendBuffer(plan.sendBuffer()), receiveBuffer(plan.receiveBuffer()), unit(plan.unit()) {
        for (int k : destinations) {
            sendCounts.push_back(inPhase(phase, k) ? plan.send[k].count : 0);
            sendDispls.push_back(plan.displacement(k, true));
        }
        for (int k : sources) {
            receiveCounts.push_back(inPhase(phase, k) ? plan.receive[k].count : 0);
            receiveDispls.push_back(plan.displacement(k, false));
        }
    }

private:
    static const int* of(const std::vector<int>& entries) {
        static const int none = 0;
        return entries.empty() ? &none : entries.data();
    }
};

// Where a neighbourhood collective runs: the Cartesian communicator, every
// face in the standard's order; or a distributed graph made from it, or
// from the same ranks without topology (Context's graphParent, graphs.hpp),
// (MPI_Dist_graph_create_adjacent, no reordering) of the scheme's
// neighbours, the destinations in the directions' order (schemes.hpp) and
// the sources as the opposite ghosts, (+1, 0), (-1, 0), (0, +1), (0, -1),
// then in the direct scheme (+1, +1), (-1, -1), (+1, -1), (-1, +1), so that
// the graph's rule, the k-th edge to a rank matching the k-th edge from it,
// places the blocks where the Cartesian rule does (rules.hpp). A periodic
// dimension of 1 or 2 ranks makes duplicate edges (on a 1 x 1 grid, the
// direct scheme's eight edges all lead to the rank itself); an edge to
// MPI_PROC_NULL is left out.
class NeighbourLists {
public:
    NeighbourLists(Context& c, Topology t) : comm_(c.cart) {
        const int count =
            t == Topology::kCartesian ? faceCount(c.order.dims) : c.order.directionCount;
        for (int k = 0; k < count; ++k) {
            if (t == Topology::kCartesian) {
                destinations_.push_back(k);
                sources_.push_back(k);
                continue;
            }
            if (c.neighbours[k] != MPI_PROC_NULL) {
                destinations_.push_back(k);
            }
            if (c.neighbours[opposite(k)] != MPI_PROC_NULL) {
                sources_.push_back(opposite(k));
            }
        }
        if (t == Topology::kGraph) {
            std::vector<int> to;
            std::vector<int> from;
            for (int k : destinations_) {
                to.push_back(c.neighbours[k]);
            }
            for (int k : sources_) {
                from.push_back(c.neighbours[k]);
            }
            graph_ = makeGraph(c.cart, c.graphParent, from, to);
            if (graph_ == MPI_COMM_NULL) {
                return;  // the library refused it, and said why (library_errors.hpp)
            }
            comm_ = graph_;
            misnamed_ = !namedAsGraph(graph_);
        }
    }
    ~NeighbourLists() {
        if (graph_ != MPI_COMM_NULL) {
            MPI_Comm_free(&graph_);
        }
    }
    NeighbourLists(const NeighbourLists&) = delete;
    NeighbourLists& operator=(const NeighbourLists&) = delete;
    MPI_Comm comm() const { return comm_; }
    // Whether MPI_Topo_test misnames the graph: no collective runs on it
    // (graphs.hpp), and the case could not run.
    bool misnamed() const { return misnamed_; }
    // The arguments (Neighbourhood or NeighbourhoodV) of each phase of the scheme.
    template <typename Arguments>
    std::vector<Arguments> phases(const Context& c) const {
        std::vector<Arguments> all;
        for (int p = 0; p < c.order.phaseCount; ++p) {
            all.emplace_back(c.plan, c.order.phases[p], destinations_, sources_);
        }
        return all;
    }

private:
    MPI_Comm comm_;
    MPI_Comm graph_ = MPI_COMM_NULL;
    bool misnamed_ = false;
    std::vector<int> destinations_;
    std::vector<int> sources_;
};

// MPI_Neighbor_alltoallw (Arguments Neighbourhood) or MPI_Neighbor_alltoallv
// (NeighbourhoodV), or the nonblocking form and a wait: one call per phase.
template <typename Arguments, bool nonblocking, Topology topology>
class Neighbor : public Exchange {
public:
    explicit Neighbor(Context& c)
        : Exchange(c), c_(c), on_(c, topology), phases_(on_.phases<Arguments>(c)) {}
    void phase(int p) override {
        const Arguments& n = phases_[static_cast<std::size_t>(p)];
        stageSends(c_, c_.order.phases[p]);
        if (on_.misnamed()) {
            return;
        }
        if (nonblocking) {
            MPI_Request request;
            n.start(on_.comm(), &request);
            MPI_Wait(&request, MPI_STATUS_IGNORE);
        } else {
            n.blocking(on_.comm());
        }
        finishReceives(c_, c_.order.phases[p]);
    }

private:
    Context& c_;
    NeighbourLists on_;
    std::vector<Arguments> phases_;
};

#ifdef A6_NEIGHBOR_ALLTOALLW_INIT
template <typename Arguments, Topology topology>
class NeighborPersistent : public Exchange {
public:
    explicit NeighborPersistent(Context& c)
        : Exchange(c), c_(c), on_(c, topology), phases_(on_.phases<Arguments>(c)) {
        for (std::size_t p = 0; p < phases_.size() && !on_.misnamed(); ++p) {
            phases_[p].init(on_.comm(), &requests_[p]);
        }
    }
    ~NeighborPersistent() override {
        for (MPI_Request& r : requests_) {
            if (r != MPI_REQUEST_NULL) {
                MPI_Request_free(&r);
            }
        }
    }
    void phase(int p) override {
        stageSends(c_, c_.order.phases[p]);
        if (requests_[p] == MPI_REQUEST_NULL) {
            return;  // not made: the graph is misnamed
        }
        MPI_Start(&requests_[p]);
        MPI_Wait(&requests_[p], MPI_STATUS_IGNORE);
        finishReceives(c_, c_.order.phases[p]);
    }

private:
    Context& c_;
    NeighbourLists on_;
    std::vector<Arguments> phases_;
    MPI_Request requests_[kMaxDims] = {MPI_REQUEST_NULL, MPI_REQUEST_NULL, MPI_REQUEST_NULL};
};
#endif

// One-sided: each rank puts its send regions straight into the neighbours'
// receive regions of the opposite direction, in a window over the whole
// block; the neighbours are laid out alike, so the target region is this
// rank's own receive region's offset and type.
class Put : public Exchange {
public:
    Put(Context& c, MPI_Win window, bool fence)
        : Exchange(c), c_(c), window_(window), fence_(fence) {
        if (!fence_) {
            std::vector<int> ranks;
            for (int n : c_.neighbours) {
                if (n != MPI_PROC_NULL && std::find(ranks.begin(), ranks.end(), n) == ranks.end()) {
                    ranks.push_back(n);
                }
            }
            MPI_Group all;
            MPI_Comm_group(c_.cart, &all);
            MPI_Group_incl(all, static_cast<int>(ranks.size()), ranks.data(), &group_);
            MPI_Group_free(&all);
        }
    }
    ~Put() override {
        if (group_ != MPI_GROUP_NULL) {
            MPI_Group_free(&group_);
        }
        MPI_Win_free(&window_);
    }
    void phase(int p) override {
        open();
        for (int k : directionsOf(c_.order.phases[p])) {
            if (c_.neighbours[k] == MPI_PROC_NULL) {
                continue;
            }
            const Transfer& s = c_.plan.send[k];
            const Transfer& target = c_.plan.receive[opposite(k)];
            const MPI_Aint offset = c_.plan.receiveOffset(opposite(k));
            MPI_Put(s.base, s.count, s.type, c_.neighbours[k], offset, target.count, target.type,
                    window_);
        }
        close();
    }

private:
    void open() {
        if (fence_) {
            MPI_Win_fence(0, window_);
        } else {
            MPI_Win_post(group_, 0, window_);
            MPI_Win_start(group_, 0, window_);
        }
    }
    void close() {
        if (fence_) {
            MPI_Win_fence(0, window_);
        } else {
            MPI_Win_complete(window_);
            MPI_Win_wait(window_);
        }
    }
    Context& c_;
    MPI_Win window_;
    bool fence_;
    MPI_Group group_ = MPI_GROUP_NULL;
};

template <typename T>
std::unique_ptr<Exchange> make(Context& c, std::string&) {
    return std::make_unique<T>(c);
}

#ifdef A6_NEIGHBOR_ALLTOALLW_INIT
const char* const kNoPersistentNeighbor = nullptr;
#else
const char* const kNoPersistentNeighbor = "not in this library";
std::unique_ptr<Exchange> makeNothing(Context&, std::string& why) {
    why = "not in this library";
    return nullptr;
}
#endif

// The window over the whole block; a library that cannot make one says why,
// which is a limit of its configuration, not a wrong halo.
template <bool fence>
std::unique_ptr<Exchange> makePut(Context& c, std::string& why) {
    const bool kept = keepsErrors(c.cart);
    MPI_Errhandler before;
    MPI_Comm_get_errhandler(c.cart, &before);
    MPI_Comm_set_errhandler(c.cart, MPI_ERRORS_RETURN);
    MPI_Win window = MPI_WIN_NULL;
    const int result = MPI_Win_create(&c.block(0, 0),
                                      static_cast<MPI_Aint>(c.block.dim1()) * c.block.dim2() *
                                          static_cast<MPI_Aint>(sizeof(double)),
                                      sizeof(double), MPI_INFO_NULL, c.cart, &window);
    MPI_Comm_set_errhandler(c.cart, before);
    MPI_Errhandler_free(&before);
    int ok = result == MPI_SUCCESS ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &ok, 1, MPI_INT, MPI_MIN, c.cart);
    if (ok == 0) {
        char text[MPI_MAX_ERROR_STRING] = "MPI_Win_create failed on another rank";
        int length = 0;
        if (result != MPI_SUCCESS) {
            MPI_Error_string(result, text, &length);
        }
        why = std::string("MPI_Win_create failed (") + text +
              "): a limit of this library's configuration, not a wrong halo";
        return nullptr;
    }
    if (kept) {
        keepWindowErrors(window);
    }
    return std::make_unique<Put>(c, window, fence);
}

}  // namespace

constexpr Topology kCart = Topology::kCartesian;
constexpr Topology kGraph = Topology::kGraph;
using W = Neighbourhood;
using V = NeighbourhoodV;
#ifdef A6_NEIGHBOR_ALLTOALLW_INIT
#define A6_PERSISTENT(form, topology) make<NeighborPersistent<form, topology>>
#else
#define A6_PERSISTENT(form, topology) makeNothing
#endif

const Mode kModes[] = {
    {"sendrecv", "MPI_Sendrecv per dimension and direction, as the standard defines the exchange",
     nullptr, false, kCart, false, make<Sendrecv>},
    {"isend", "MPI_Irecv and MPI_Isend per direction, MPI_Waitall", nullptr, false, kCart, false,
     make<Nonblocking>},
    {"persistent", "MPI_Recv_init and MPI_Send_init once per case, MPI_Startall, MPI_Waitall",
     nullptr, false, kCart, false, make<Persistent>},
    {"neighbor", "MPI_Neighbor_alltoallw on the Cartesian communicator, one call per phase",
     nullptr, false, kCart, true, make<Neighbor<W, false, kCart>>},
    {"ineighbor", "MPI_Ineighbor_alltoallw and MPI_Wait", nullptr, false, kCart, true,
     make<Neighbor<W, true, kCart>>},
    {"neighbor-init", "the persistent MPI_Neighbor_alltoallw_init, MPI_Start, MPI_Wait",
     kNoPersistentNeighbor, false, kCart, true, A6_PERSISTENT(W, kCart)},
    {"neighbor-v",
     "MPI_Neighbor_alltoallv on the Cartesian communicator, from and into the staging buffers",
     nullptr, false, kCart, true, make<Neighbor<V, false, kCart>>, true},
    {"ineighbor-v", "MPI_Ineighbor_alltoallv and MPI_Wait", nullptr, false, kCart, true,
     make<Neighbor<V, true, kCart>>, true},
    {"neighbor-v-init", "the persistent MPI_Neighbor_alltoallv_init, MPI_Start, MPI_Wait",
     kNoPersistentNeighbor, false, kCart, true, A6_PERSISTENT(V, kCart), true},
    {"graph", "MPI_Neighbor_alltoallw on a distributed graph of the same neighbours", nullptr,
     false, kGraph, false, make<Neighbor<W, false, kGraph>>},
    {"igraph", "MPI_Ineighbor_alltoallw on that graph and MPI_Wait", nullptr, false, kGraph, false,
     make<Neighbor<W, true, kGraph>>},
    {"graph-init", "the persistent MPI_Neighbor_alltoallw_init on that graph",
     kNoPersistentNeighbor, false, kGraph, false, A6_PERSISTENT(W, kGraph)},
    {"graph-v", "MPI_Neighbor_alltoallv on that graph, from and into the staging buffers", nullptr,
     false, kGraph, false, make<Neighbor<V, false, kGraph>>, true},
    {"igraph-v", "MPI_Ineighbor_alltoallv on that graph and MPI_Wait", nullptr, false, kGraph,
     false, make<Neighbor<V, true, kGraph>>, true},
    {"graph-v-init", "the persistent MPI_Neighbor_alltoallv_init on that graph",
     kNoPersistentNeighbor, false, kGraph, false, A6_PERSISTENT(V, kGraph), true},
    {"put-fence", "MPI_Put into the neighbours' window between two MPI_Win_fence", nullptr, true,
     kCart, false, makePut<true>},
    {"put-pscw", "MPI_Put between MPI_Win_post/start and MPI_Win_complete/wait", nullptr, true,
     kCart, false, makePut<false>},
};
const std::size_t kModeCount = sizeof kModes / sizeof kModes[0];

const Mode kCopyOnly = {
    "copy-only",
    "the staging copies of a step alone: each region copied into its send buffer and out of "
    "its receive buffer, no MPI call",
    nullptr,
    false,
    kCart,
    false,
    make<CopyOnly>};

const Mode* findMode(const char* name) {
    for (std::size_t i = 0; i < kModeCount; ++i) {
        const Mode& m = kModes[i];
        if (std::strcmp(m.name, name) == 0) {
            return &m;
        }
    }
    return nullptr;
}

const char* leftOut(const Mode& mode, const Column& column) {
    if (mode.oneBuffer && column.staging == Staging::kNone) {
        return "MPI_Neighbor_alltoallv moves one type at displacements in one buffer; a "
               "description's types need MPI_Neighbor_alltoallw (the modes without -v)";
    }
    if (mode.oneSided && column.staging == Staging::kLimit) {
        return "a put goes into the target's window over its block, and the lower bound's "
               "buffers are outside it";
    }
    if (mode.oneSided && column.staging != Staging::kNone) {
        return "a put moves described memory into the target's window; packed or copied "
               "columns would need the target to unpack them after the epoch";
    }
    return nullptr;
}

const char* leftOut(const Mode& mode, const Scheme& scheme) {
    if (mode.facesOnly && scheme.direct) {
        return "a Cartesian topology's neighbours are its faces; edges and corners need a graph "
               "(the graph modes)";
    }
    return nullptr;
}

namespace {

// Adds a mode's pairs left out for why: beside the modes of the same reason
// that leave out the same scheme or the same descriptions, else a group of
// their own.
void addLeftOut(std::vector<LeftOutReason>& reasons, const char* why, const Mode& mode,
                const Scheme* scheme, const std::vector<const Column*>& columns) {
    auto reason = std::find_if(reasons.begin(), reasons.end(),
                               [why](const LeftOutReason& r) { return r.why == why; });
    if (reason == reasons.end()) {
        reason = reasons.insert(reasons.end(), LeftOutReason{why, {}});
    }
    for (LeftOutPairs& p : reason->pairs) {
        if (p.scheme == scheme && p.columns == columns) {
            p.modes.push_back(&mode);
            return;
        }
    }
    reason->pairs.push_back({{&mode}, scheme, columns});
}

}  // namespace

std::vector<LeftOutReason> leftOutByReason() {
    std::vector<LeftOutReason> reasons;
    for (std::size_t i = 0; i < kModeCount; ++i) {
        const Mode& m = kModes[i];
        for (std::size_t k = 0; k < kSchemeCount; ++k) {
            if (const char* why = leftOut(m, *kSchemes[k])) {
                addLeftOut(reasons, why, m, kSchemes[k], {});
            }
        }
        // This mode's descriptions left out, by reason, in the table's order.
        std::vector<std::pair<const char*, std::vector<const Column*>>> byWhy;
        for (std::size_t j = 0; j < kColumnCount; ++j) {
            if (const char* why = leftOut(m, kColumns[j])) {
                auto same = std::find_if(byWhy.begin(), byWhy.end(), [why](const auto& w) {
                    return std::strcmp(w.first, why) == 0;
                });
                if (same == byWhy.end()) {
                    same = byWhy.insert(byWhy.end(), {why, {}});
                }
                same->second.push_back(&kColumns[j]);
            }
        }
        for (const auto& w : byWhy) {
            addLeftOut(reasons, w.first, m, nullptr, w.second);
        }
    }
    return reasons;
}

}  // namespace halo
