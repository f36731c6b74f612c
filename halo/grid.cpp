#include "grid.hpp"

#include "schemes.hpp"

namespace halo {

int Grid::neighbour(int rank, int k) const {
    int c[2] = {coord(rank, 0), coord(rank, 1)};
    for (int d = 0; d < 2; ++d) {
        c[d] += offset(k, d);
        if (c[d] < 0 || c[d] >= dims[d]) {
            if (!periodic[d]) {
                return kNoNeighbour;
            }
            c[d] = (c[d] + dims[d]) % dims[d];
        }
    }
    return c[0] * dims[1] + c[1];
}

}  // namespace halo
