// What both halo programs (a6_halo_exchange, halo_bench) make of their
// options before a case is run: the grid, whether their blocks fit its
// values, and the Cartesian communicator over it.
#pragma once

#include <mpi.h>

#include <vector>

#include "grid.hpp"
#include "layout.hpp"

namespace halo {

struct RunGrid {
    Grid grid;
    // The index of the first block on that grid whose global array would
    // have more cells along a dimension than its values can name
    // (maxGlobal), or -1.
    int tooLarge = -1;
};

// The grid of n dimensions a job of size processes runs on: the one asked
// for, or MPI_Dims_create's when asked is all 0; each dimension periodic as
// asked. Then the blocks on it.
RunGrid runGrid(int n, const int* asked, const bool* periodic, const std::vector<Layout>& blocks,
                int size);

// The Cartesian communicator of the grid over MPI_COMM_WORLD, the ranks in
// their order; the caller frees it.
MPI_Comm cartesian(const Grid& grid);

}  // namespace halo
