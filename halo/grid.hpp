// The grid of ranks: P x Q, or P x Q x R, row-major rank order (as
// MPI_Cart_create without reordering numbers them), each dimension periodic
// or not. The neighbours are worked out here, independently of the
// library, so that the check does not trust what it checks.
#pragma once

#include "schemes.hpp"

namespace halo {

constexpr int kNoNeighbour = -1;

struct Grid {
    int dims[kMaxDims];
    bool periodic[kMaxDims];
    int n = 2;  // dimensions: 2 or 3

    int size() const;
    int coord(int rank, int dim) const;
    int rankAt(const int* coords) const;
    // The rank in direction k of rank (schemes.hpp), or kNoNeighbour beyond a
    // non-periodic edge.
    int neighbour(int rank, int k) const;
};

}  // namespace halo
