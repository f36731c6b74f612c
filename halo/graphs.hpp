// The distributed graphs the graph modes run on (modes.cpp), each checked
// with MPI_Topo_test as it is made. A graph made by
// MPI_Dist_graph_create_adjacent is a distributed graph whatever it was
// made from (MPI-4.1, section 8.5.4), and MPI_Topo_test must say
// MPI_DIST_GRAPH of it. A library that says otherwise reads the graph by
// another topology's rules: its neighbourhood collectives then take the
// lists of one topology for the other's, and fail, crash or move the
// wrong blocks from run to run. So a neighbourhood collective never runs
// on a graph MPI_Topo_test misnames: the case could not run, saying what
// MPI_Topo_test said, and the check runs it again on the same graph made
// from a communicator without topology (case.cpp), so that the output
// itself shows whether the fault is the graph's parent.
#pragma once

#include <mpi.h>

#include <string>
#include <vector>

namespace halo {

// What a graph is made from: the run's Cartesian communicator (as a
// stencil code does, its neighbours from MPI_Cart_shift), or a
// communicator of the same ranks in the same order without topology.
enum class GraphParent { kCartesian, kWithoutTopology };

// The graph of those edges (ranks of cart; unweighted, no reordering) made
// from parent; its errors kept when cart keeps its own
// (library_errors.hpp). MPI_COMM_NULL when the library refused it (and
// said why). Either way what MPI_Topo_test says of it is noted for
// takeMisnamedGraph.
MPI_Comm makeGraph(MPI_Comm cart, GraphParent parent, const std::vector<int>& sources,
                   const std::vector<int>& destinations);

// Whether MPI_Topo_test names graph a distributed graph.
bool namedAsGraph(MPI_Comm graph);

// The first graph made since the last call that MPI_Topo_test did not
// name MPI_DIST_GRAPH: what it said instead (MPI_DIST_GRAPH when every
// graph was named right) and what the graph was made from.
struct TopologySaid {
    int says = MPI_DIST_GRAPH;
    GraphParent parent = GraphParent::kCartesian;
    bool misnamed() const { return says != MPI_DIST_GRAPH; }
};
TopologySaid takeMisnamedGraph();

// "MPI_CART", "MPI_GRAPH", "MPI_DIST_GRAPH", "MPI_UNDEFINED" (or the
// number a library gave).
std::string topologyKindName(int kind);
// "the Cartesian communicator", "a communicator without topology"
const char* parentName(GraphParent parent);
// "the graph made from the Cartesian communicator: MPI_Topo_test says
// MPI_CART": why a case on it could not run.
std::string misnamedText(const TopologySaid& said);

}  // namespace halo
