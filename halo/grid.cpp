#include "grid.hpp"

#include "layout.hpp"

namespace halo {

int Grid::neighbour(int rank, int k) const {
    const int dim = k / 2;
    const int step = k % 2 == 0 ? -1 : 1;
    int c[2] = {coord(rank, 0), coord(rank, 1)};
    c[dim] += step;
    if (c[dim] < 0 || c[dim] >= dims[dim]) {
        if (!periodic[dim]) {
            return kNoNeighbour;
        }
        c[dim] = (c[dim] + dims[dim]) % dims[dim];
    }
    return c[0] * dims[1] + c[1];
}

}  // namespace halo
