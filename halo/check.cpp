#include "check.hpp"

#include <sstream>

namespace halo {

namespace {

// The global coordinates of a rank's local cell (0, 0, 0), which may lie
// outside the global array.
void originOf(const Layout& l, const Grid& g, int rank, int* origin) {
    for (int d = 0; d < l.dims(); ++d) {
        origin[d] = g.coord(rank, d) * l.extent(d) - l.first();
    }
}

// The global coordinates of a rank's local cell.
void globalOf(const Layout& l, const Grid& g, int rank, const int* local, int* global) {
    originOf(l, g, rank, global);
    for (int d = 0; d < l.dims(); ++d) {
        global[d] += local[d];
    }
}

bool within(int index, int start, int count) { return index >= start && index < start + count; }

// Where a cell lies along each dimension: -1 before the interior, 0 in it,
// +1 after it; false when it lies in the guard margin.
bool sides(const Layout& l, const int* c, int* side) {
    const int f = l.first();
    bool frame = true;
    for (int d = 0; d < l.dims(); ++d) {
        frame = frame && within(c[d], f - l.ghost, l.extent(d) + 2 * l.ghost);
        side[d] = c[d] < f ? -1 : c[d] >= f + l.extent(d) ? 1 : 0;
    }
    return frame;
}

// "interior", "west ghost", "north-west corner", "guard margin"; in 3-D
// "ghost towards (-1, 0, +1)".
std::string place(const Layout& l, const int* c) {
    int side[kMaxDims] = {};
    if (!sides(l, c, side)) {
        return "guard margin";
    }
    if (interior(l, c)) {
        return "interior";
    }
    if (l.dims() == 3) {
        std::string text = "ghost towards (";
        for (int d = 0; d < 3; ++d) {
            text += (d == 0 ? "" : ", ") +
                    std::string(side[d] < 0 ? "-1" : side[d] > 0 ? "+1" : "0");
        }
        return text + ")";
    }
    const std::string ns = side[0] < 0 ? "north" : "south";
    const std::string we = side[1] < 0 ? "west" : "east";
    if (side[0] == 0) {
        return we + " ghost";
    }
    if (side[1] == 0) {
        return ns + " ghost";
    }
    return ns + "-" + we + " corner";
}

// Every cell of the block, in row-major order, until f returns false.
template <typename F>
void forEachCell(const Layout& l, F f) {
    Box all{{0, 0, 0}, {1, 1, 1}};
    for (int d = 0; d < l.dims(); ++d) {
        all.count[d] = l.total(d);
    }
    int c[kMaxDims] = {};
    while (f(c) && nextCell(all, c, l.dims())) {
    }
}

}  // namespace

void fill(HPC::Matrix& block, const Layout& l, const Grid& g, int rank, int iteration) {
    int origin[kMaxDims] = {};
    originOf(l, g, rank, origin);
    forEachCell(l, [&](const int* c) {
        int global[kMaxDims] = {};
        for (int d = 0; d < l.dims(); ++d) {
            global[d] = origin[d] + c[d];
        }
        l.at(block, c) = interior(l, c) ? interiorValue(l, iteration, global) : sentinel(l, rank, c);
        return true;
    });
}

double expectedValue(const Layout& l, const Grid& g, int rank, int iteration, const int* c) {
    int side[kMaxDims] = {};
    if (!sides(l, c, side)) {
        return sentinel(l, rank, c);
    }
    if (interior(l, c)) {
        int global[kMaxDims] = {};
        globalOf(l, g, rank, c, global);
        return interiorValue(l, iteration, global);
    }
    // A ghost cell holds what the neighbour's cell it mirrors held when the
    // phase that filled it ran: the last phase of the scheme whose receive
    // region holds it (by phases, a corner comes with the last faces, from
    // the neighbour's own ghosts).
    const Order& o = l.order();
    for (int p = o.phaseCount - 1; p >= 0; --p) {
        for (int k : directionsOf(o.phases[p])) {
            if (!inside(receiveRegion(l, k), c, l.dims())) {
                continue;
            }
            const int n = g.neighbour(rank, k);
            if (n == kNoNeighbour) {
                return sentinel(l, rank, c);
            }
            int there[kMaxDims] = {};
            for (int d = 0; d < l.dims(); ++d) {
                there[d] = c[d] - offset(l.dims(), k, d) * l.extent(d);
            }
            return expectedValue(l, g, n, iteration, there);
        }
    }
    return sentinel(l, rank, c);
}

double expectedValue(const Layout& l, const Grid& g, int rank, int iteration, int row, int col) {
    const int c[2] = {row, col};
    return expectedValue(l, g, rank, iteration, c);
}

std::string firstWrongCell(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration) {
    std::string found;
    forEachCell(l, [&](const int* c) {
        const double want = expectedValue(l, g, rank, iteration, c);
        const double got = l.at(block, c);
        if (got == want) {
            return true;
        }
        int global[kMaxDims] = {};
        globalOf(l, g, rank, c, global);
        char wantText[96];
        char gotText[96];
        std::ostringstream out;
        out.precision(17);
        out << "iteration " << iteration << ": rank " << rank << ", " << place(l, c) << ", local "
            << coordinates(c, l.dims()) << ", global " << coordinates(global, l.dims())
            << ": expected " << want << " (" << describeValue(l, want, wantText, sizeof wantText)
            << "), actual " << got << " (" << describeValue(l, got, gotText, sizeof gotText)
            << ")";
        found = out.str();
        return false;
    });
    return found;
}

}  // namespace halo
