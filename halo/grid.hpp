// The grid of ranks: P x Q, row-major rank order (as MPI_Cart_create without
// reordering numbers them), each dimension periodic or not. The neighbours
// are worked out here, independently of the library, so that the check does
// not trust what it checks.
#pragma once

namespace halo {

constexpr int kNoNeighbour = -1;

struct Grid {
    int dims[2];
    bool periodic[2];

    int size() const { return dims[0] * dims[1]; }
    int coord(int rank, int dim) const { return dim == 0 ? rank / dims[1] : rank % dims[1]; }
    // The rank in direction k of rank (schemes.hpp), or kNoNeighbour beyond a
    // non-periodic edge.
    int neighbour(int rank, int k) const;
};

}  // namespace halo
