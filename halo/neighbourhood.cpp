// The neighbourhood collectives: one call per phase on the Cartesian
// communicator or on a distributed graph of the same neighbours, with a
// type per region (w) or one type at displacements in one buffer (v), in
// the blocking, nonblocking or persistent form.
#include <algorithm>
#include <vector>

#include "common/neighbor_init.hpp"
#include "families.hpp"
#include "graphs.hpp"
#include "library_errors.hpp"

namespace halo {

namespace {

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

template <typename Arguments, Topology topology>
std::unique_ptr<Exchange> make(Form form, Context& c, std::string& why) {
    switch (form) {
        case Form::kBlocking: return std::make_unique<Neighbor<Arguments, false, topology>>(c);
        case Form::kNonblocking: return std::make_unique<Neighbor<Arguments, true, topology>>(c);
        case Form::kPersistent:
#ifdef A6_NEIGHBOR_ALLTOALLW_INIT
            static_cast<void>(why);
            return std::make_unique<NeighborPersistent<Arguments, topology>>(c);
#else
            why = "not in this library";
            return nullptr;
#endif
    }
    return nullptr;
}

template <typename Arguments>
std::unique_ptr<Exchange> make(Form form, Topology topology, Context& c, std::string& why) {
    return topology == Topology::kGraph ? make<Arguments, Topology::kGraph>(form, c, why)
                                        : make<Arguments, Topology::kCartesian>(form, c, why);
}

}  // namespace

std::unique_ptr<Exchange> makeNeighbourhood(Form form, Topology topology, Arguments arguments,
                                            Context& c, std::string& why) {
    return arguments == Arguments::kV ? make<NeighbourhoodV>(form, topology, c, why)
                                      : make<Neighbourhood>(form, topology, c, why);
}

}  // namespace halo
