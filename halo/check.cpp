#include "check.hpp"

#include <sstream>

namespace halo {

namespace {

int globalRow(const Layout& l, const Grid& g, int rank, int row) {
    return g.coord(rank, 0) * l.rows + row - l.first();
}
int globalCol(const Layout& l, const Grid& g, int rank, int col) {
    return g.coord(rank, 1) * l.cols + col - l.first();
}

bool inside(int index, int start, int count) { return index >= start && index < start + count; }

// "interior", "west ghost", "north-west corner", "guard margin".
std::string place(const Layout& l, int row, int col) {
    const int f = l.first();
    const bool rowInterior = inside(row, f, l.rows);
    const bool colInterior = inside(col, f, l.cols);
    if (!inside(row, f - l.ghost, l.rows + 2 * l.ghost) ||
        !inside(col, f - l.ghost, l.cols + 2 * l.ghost)) {
        return "guard margin";
    }
    if (rowInterior && colInterior) {
        return "interior";
    }
    const std::string ns = row < f ? "north" : "south";
    const std::string we = col < f ? "west" : "east";
    if (rowInterior) {
        return we + " ghost";
    }
    if (colInterior) {
        return ns + " ghost";
    }
    return ns + "-" + we + " corner";
}

}  // namespace

void fill(HPC::Matrix& block, const Layout& l, const Grid& g, int rank, int iteration) {
    const int f = l.first();
    for (int i = 0; i < l.height(); ++i) {
        for (int j = 0; j < l.width(); ++j) {
            block(i, j) =
                inside(i, f, l.rows) && inside(j, f, l.cols)
                    ? interiorValue(iteration, globalRow(l, g, rank, i), globalCol(l, g, rank, j))
                    : sentinel(rank, i, j);
        }
    }
}

double expectedValue(const Layout& l, const Grid& g, int rank, int iteration, int row, int col) {
    const int f = l.first();
    const bool rowInterior = inside(row, f, l.rows);
    const bool colInterior = inside(col, f, l.cols);
    if (!inside(row, f - l.ghost, l.rows + 2 * l.ghost) ||
        !inside(col, f - l.ghost, l.cols + 2 * l.ghost)) {
        return sentinel(rank, row, col);
    }
    if (rowInterior && colInterior) {
        return interiorValue(iteration, globalRow(l, g, rank, row), globalCol(l, g, rank, col));
    }
    // A ghost cell holds what the neighbour's cell it mirrors held when the
    // phase that filled it ran: the last phase of the scheme whose receive
    // region holds it (by phases, a corner comes with the rows, from the
    // neighbour's own ghost column).
    const Scheme& s = *l.scheme;
    for (int p = s.phaseCount - 1; p >= 0; --p) {
        for (int k : directionsOf(s.phases[p])) {
            const Region r = receiveRegion(l, k);
            if (!inside(row, r.row, r.rows) || !inside(col, r.col, r.cols)) {
                continue;
            }
            const int n = g.neighbour(rank, k);
            if (n == kNoNeighbour) {
                return sentinel(rank, row, col);
            }
            return expectedValue(l, g, n, iteration, row - offset(k, 0) * l.rows,
                                 col - offset(k, 1) * l.cols);
        }
    }
    return sentinel(rank, row, col);
}

std::string firstWrongCell(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration) {
    for (int i = 0; i < l.height(); ++i) {
        for (int j = 0; j < l.width(); ++j) {
            const double want = expectedValue(l, g, rank, iteration, i, j);
            const double got = block(i, j);
            if (got == want) {
                continue;
            }
            char wantText[96];
            char gotText[96];
            std::ostringstream out;
            out.precision(17);
            out << "iteration " << iteration << ": rank " << rank << ", " << place(l, i, j)
                << ", local (" << i << ", " << j << "), global (" << globalRow(l, g, rank, i)
                << ", " << globalCol(l, g, rank, j) << "): expected " << want << " ("
                << describeValue(want, wantText, sizeof wantText) << "), actual " << got << " ("
                << describeValue(got, gotText, sizeof gotText) << ")";
            return out.str();
        }
    }
    return "";
}

}  // namespace halo
