/*
 * Turns the requested dimensions into a run's grid, notes the first block too large for it, and
 * builds the communicator from a grid so filled.
 */
#include "setup.hpp"

namespace halo {

RunGrid runGrid(int n, const int* asked, const bool* periodic, const std::vector<Layout>& blocks,
                int size) {
    RunGrid run{{{1, 1, 1}, {false, false, false}, n}};
    int dims[kMaxDims] = {};
    for (int d = 0; d < n; ++d) {
        dims[d] = asked[d];
    }
    // MPI_Dims_create replaces zero entries, so dims must be passed zeroed: 4 processes in 2-D
    // give 2x2.
    if (dims[0] == 0) {
        MPI_Dims_create(size, n, dims);
    }
    for (int d = 0; d < n; ++d) {
        run.grid.dims[d] = dims[d];
        run.grid.periodic[d] = periodic[d];
    }
    for (std::size_t k = 0; k < blocks.size() && run.tooLarge < 0; ++k) {
        for (int d = 0; d < n; ++d) {
            // The global extent is block cells times ranks, so dims must be settled first.
            if (static_cast<long>(blocks[k].extent[d]) * dims[d] > maxGlobal(n)) {
                run.tooLarge = static_cast<int>(k);
            }
        }
    }
    return run;
}

MPI_Comm cartesian(const Grid& grid) {
    int periods[kMaxDims] = {};
    for (int d = 0; d < grid.n; ++d) {
        periods[d] = grid.periodic[d] ? 1 : 0;
    }
    MPI_Comm cart;
    MPI_Cart_create(MPI_COMM_WORLD, grid.n, grid.dims, periods, 0, &cart);
    return cart;
}

}  // namespace halo
