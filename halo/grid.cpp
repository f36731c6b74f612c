/*
 * Converts between ranks and row-major coordinates, and finds neighbours by stepping coordinates,
 * then wrapping or stopping at an edge.
 */
#include "grid.hpp"

namespace halo {

int Grid::size() const {
    int s = 1;
    for (int d = 0; d < n; ++d) {
        s *= dims[d];
    }
    return s;
}

int Grid::coord(int rank, int dim) const {
    // On a 2 x 3 grid, rank 5 gives 5 / 3 = 1 and 5 % 3 = 2.
    for (int d = n - 1; d > dim; --d) {
        rank /= dims[d];
    }
    return rank % dims[dim];
}

int Grid::rankAt(const int* coords) const {
    int rank = 0;
    for (int d = 0; d < n; ++d) {
        rank = rank * dims[d] + coords[d];
    }
    return rank;
}

int Grid::neighbour(int rank, int k) const {
    int c[kMaxDims] = {};
    for (int d = 0; d < n; ++d) {
        c[d] = coord(rank, d) + offset(n, k, d);
        if (c[d] < 0 || c[d] >= dims[d]) {
            if (!periodic[d]) {
                return kNoNeighbour;
            }
            // Adding dims[d] first keeps the remainder non-negative.
            c[d] = (c[d] + dims[d]) % dims[d];
        }
    }
    return rankAt(c);
}

}  // namespace halo
