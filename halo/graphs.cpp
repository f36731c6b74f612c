/*
 * Makes distributed graph communicators from given neighbour lists and asks MPI_Topo_test what
 * each one is. The first wrong answer is held in one variable shared by every call, and later ones
 * are dropped until takeMisnamedGraph hands it over and resets it. The rest turns that record into
 * text.
 */
#include "graphs.hpp"

#include "library_errors.hpp"

namespace halo {

namespace {

TopologySaid misnamed;  // the first graph misnamed since the last take

}  // namespace

bool namedAsGraph(MPI_Comm graph) {
    // Starting from MPI_UNDEFINED, a test that sets nothing counts as not a graph.
    int kind = MPI_UNDEFINED;
    MPI_Topo_test(graph, &kind);
    return kind == MPI_DIST_GRAPH;
}

MPI_Comm makeGraph(MPI_Comm cart, GraphParent parent, const std::vector<int>& sources,
                   const std::vector<int>& destinations) {
    // MPI_Comm_split keeps the ranks' order (one colour, each its own rank
    // as the key) and no topology.
    MPI_Comm plain = MPI_COMM_NULL;
    // Splitting and graph creation are collective, so all ranks of cart must call with the same
    // parent.
    if (parent == GraphParent::kWithoutTopology) {
        int rank = 0;
        MPI_Comm_rank(cart, &rank);
        MPI_Comm_split(cart, 0, rank, &plain);
        if (plain == MPI_COMM_NULL) {
            return MPI_COMM_NULL;  // refused, and said why
        }
    }
    const MPI_Comm from = parent == GraphParent::kCartesian ? cart : plain;
    MPI_Comm graph = MPI_COMM_NULL;
    MPI_Dist_graph_create_adjacent(from, static_cast<int>(sources.size()), sources.data(),
                                   MPI_UNWEIGHTED, static_cast<int>(destinations.size()),
                                   destinations.data(), MPI_UNWEIGHTED, MPI_INFO_NULL, 0, &graph);
    // The graph is a communicator of its own, so its parent can be freed here.
    if (plain != MPI_COMM_NULL) {
        MPI_Comm_free(&plain);
    }
    if (graph == MPI_COMM_NULL) {
        return MPI_COMM_NULL;
    }
    if (keepsErrors(cart)) {
        keepErrors(graph);
    }
    int kind = MPI_UNDEFINED;
    MPI_Topo_test(graph, &kind);
    // A misnamed graph is still returned, and the caller owns it; namedAsGraph tells whether to
    // use it.
    if (kind != MPI_DIST_GRAPH && !misnamed.misnamed()) {
        misnamed = {kind, parent};
    }
    return graph;
}

TopologySaid takeMisnamedGraph() {
    const TopologySaid taken = misnamed;
    misnamed = {};
    return taken;
}

std::string topologyKindName(int kind) {
    switch (kind) {
        case MPI_CART: return "MPI_CART";
        case MPI_GRAPH: return "MPI_GRAPH";
        case MPI_DIST_GRAPH: return "MPI_DIST_GRAPH";
        case MPI_UNDEFINED: return "MPI_UNDEFINED";
        default: break;
    }
    return std::to_string(kind);
}

const char* parentName(GraphParent parent) {
    return parent == GraphParent::kCartesian ? "the Cartesian communicator"
                                             : "a communicator without topology";
}

std::string misnamedText(const TopologySaid& said) {
    return std::string("the graph made from ") + parentName(said.parent) + ": MPI_Topo_test says " +
           topologyKindName(said.says);
}

}  // namespace halo
