/*
 * Fills a rank's block with known values and predicts, without any communication, what each cell
 * must hold once the halos have been exchanged. The prediction follows the layout's phases and
 * directions back through the grid to the cell a value came from, so the check needs only its own
 * block. The same layout, grid, rank and iteration must go to the filling and to the check, since
 * both derive their values from them. The first mismatch becomes a line of text, which the parser
 * in the second half splits back into fields. The wording of the writer and of the parser must
 * therefore change together.
 */
#include "check.hpp"

#include <cstdio>
#include <sstream>

namespace halo {

namespace {

// The global coordinates of a rank's local cell (0, 0, 0), which may lie
// outside the global array.
void originOf(const Layout& l, const Grid& g, int rank, int* origin) {
    for (int d = 0; d < l.dims; ++d) {
        // Subtracting first() makes the first interior cell land on the rank's own share: with
        // extent 4, first() 2 and coordinate 1 the origin is 2, so local index 2 is global 4.
        origin[d] = g.coord(rank, d) * l.extent[d] - l.first();
    }
}

// The global coordinates of a rank's local cell.
void globalOf(const Layout& l, const Grid& g, int rank, const int* local, int* global) {
    originOf(l, g, rank, global);
    for (int d = 0; d < l.dims; ++d) {
        global[d] += local[d];
    }
}

bool within(int index, int start, int count) {
    return index >= start && index < start + count;
}

// Where a cell lies along each dimension: -1 before the interior, 0 in it,
// +1 after it; false when it lies in the guard margin.
bool sides(const Layout& l, const int* c, int* side) {
    const int f = l.first();
    bool frame = true;
    for (int d = 0; d < l.dims; ++d) {
        // The frame is the interior widened by ghost cells at both ends: with first() 2, extent 4
        // and ghost 1 it spans 1 to 6, where 1 gives side -1, 2 to 5 give 0 and 6 gives +1. One
        // dimension outside it is enough to put the cell in the margin.
        frame = frame && within(c[d], f - l.ghost, l.extent[d] + 2 * l.ghost);
        side[d] = c[d] < f ? -1 : c[d] >= f + l.extent[d] ? 1 : 0;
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
    if (l.dims == 3) {
        std::string text = "ghost towards (";
        for (int d = 0; d < 3; ++d) {
            text += (d == 0 ? "" : ", ") + std::string(side[d] < 0   ? "-1"
                                                       : side[d] > 0 ? "+1"
                                                                     : "0");
        }
        return text + ")";
    }
    // These defaults also say "south" or "east" for side 0, so the two tests below must come
    // before the names are joined.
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
    // Dimensions beyond l.dims keep a count of 1.
    Box all{{0, 0, 0}, {1, 1, 1}};
    for (int d = 0; d < l.dims; ++d) {
        all.count[d] = l.total(d);
    }
    int c[kMaxDims] = {};
    while (f(c) && nextCell(all, c, l.dims)) {}
}

}  // namespace

void fill(HPC::Matrix& block, const Layout& l, const Grid& g, int rank, int iteration) {
    int origin[kMaxDims] = {};
    originOf(l, g, rank, origin);
    forEachCell(l, [&](const int* c) {
        int global[kMaxDims] = {};
        for (int d = 0; d < l.dims; ++d) {
            global[d] = origin[d] + c[d];
        }
        // Ghosts start as sentinels too, so one that the exchange never fills differs from the
        // value expected of it.
        l.at(block, c) =
            interior(l, c) ? interiorValue(l, iteration, global) : sentinel(l, rank, c);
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
            if (!inside(receiveRegion(l, k), c, l.dims)) {
                continue;
            }
            const int n = g.neighbour(rank, k);
            if (n == kNoNeighbour) {
                // Nothing arrives across an edge without a neighbour, so the cell keeps what fill
                // gave it.
                return sentinel(l, rank, c);
            }
            int there[kMaxDims] = {};
            for (int d = 0; d < l.dims; ++d) {
                // Moving by a whole extent turns this rank's ghost into the neighbour's matching
                // cell: with first() 2 and extent 4, the west ghost at column 1 (offset -1)
                // becomes column 5, the neighbour's last interior one.
                there[d] = c[d] - offset(l.dims, k, d) * l.extent[d];
            }
            // The mirrored cell may itself be a ghost of n, as for a corner that arrives with a
            // face; the call then resolves it from n's side, and a missing neighbour there yields
            // n's sentinel, not this rank's.
            return expectedValue(l, g, n, iteration, there);
        }
    }
    // No phase receives this ghost, so it still holds its own sentinel.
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
        // Compared exactly, with no tolerance: an exchange moves values and does no arithmetic on
        // them.
        if (got == want) {
            return true;
        }
        int global[kMaxDims] = {};
        globalOf(l, g, rank, c, global);
        // Two buffers, because both descriptions are used in the same output expression.
        char wantText[96];
        char gotText[96];
        std::ostringstream out;
        // Seventeen significant digits tell any two different doubles apart, so the printed values
        // cannot look equal when the comparison failed.
        out.precision(17);
        out << "iteration " << iteration << ": rank " << rank << ", " << place(l, c) << ", local "
            << coordinates(c, l.dims) << ", global " << coordinates(global, l.dims) << ": expected "
            << want << " (" << describeValue(l, want, wantText, sizeof wantText) << "), actual "
            << got << " (" << describeValue(l, got, gotText, sizeof gotText) << ")";
        found = out.str();
        return false;
    });
    return found;
}

namespace {

// "(a, b, c)" at text[at]: the numbers, and at past the ")".
bool readCoordinates(const std::string& text, std::size_t& at, std::vector<int>& out) {
    if (at >= text.size() || text[at] != '(') {
        return false;
    }
    const std::size_t end = text.find(')', at);
    if (end == std::string::npos) {
        return false;
    }
    out.clear();
    std::istringstream in(text.substr(at + 1, end - at - 1));
    std::string part;
    while (std::getline(in, part, ',')) {
        try {
            // std::stoi skips the blank after a comma and accepts a leading plus, so "(-1, 0, +1)"
            // reads as -1, 0, 1; text that is no number or overflows an int throws and is turned
            // into false.
            out.push_back(std::stoi(part));
        } catch (const std::exception&) {
            return false;
        }
    }
    at = end + 1;
    return !out.empty();
}

bool skip(const std::string& text, std::size_t& at, const char* word) {
    const std::string w(word);
    if (text.compare(at, w.size(), w) != 0) {
        return false;
    }
    at += w.size();
    return true;
}

// "VALUE (WHAT IT NAMES)" at text[at], the parentheses nested.
bool readValue(const std::string& text, std::size_t& at, std::string& value, std::string& names) {
    const std::size_t open = text.find(" (", at);
    if (open == std::string::npos) {
        return false;
    }
    value = text.substr(at, open - at);
    int depth = 0;
    // Starts on the opening parenthesis itself, so depth is 1 after the first step and returns to
    // 0 only at its partner: "3 (a (1, 2))" gives the value "3" and the names "a (1, 2)".
    for (std::size_t k = open + 1; k < text.size(); ++k) {
        depth += text[k] == '(' ? 1 : text[k] == ')' ? -1 : 0;
        if (depth == 0) {
            names = text.substr(open + 2, k - open - 2);
            at = k + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

bool readWrongCell(const std::string& line, WrongCell& cell) {
    int consumed = 0;
    // %n is not counted in sscanf's result, so consumed staying 0 is the only sign that the comma
    // after the rank was missing.
    if (std::sscanf(line.c_str(), "iteration %d: rank %d, %n", &cell.iteration, &cell.rank,
                    &consumed) != 2 ||
        consumed == 0) {
        return false;
    }
    std::size_t at = static_cast<std::size_t>(consumed);
    // The place can contain commas of its own, as in "ghost towards (-1, 0, +1)", so its end is
    // found by the label that follows it.
    const std::size_t local = line.find(", local (", at);
    if (local == std::string::npos) {
        return false;
    }
    cell.place = line.substr(at, local - at);
    // Stops at the opening parenthesis, which readCoordinates expects to find at its position.
    at = local + std::string(", local ").size();
    // The order is that of the line: each step moves at past what it read, and the first failure
    // ends the chain, leaving the earlier fields of cell already set.
    if (!readCoordinates(line, at, cell.local) || !skip(line, at, ", global ") ||
        !readCoordinates(line, at, cell.global) || !skip(line, at, ": expected ") ||
        !readValue(line, at, cell.expected, cell.expectedNames) || !skip(line, at, ", actual ") ||
        !readValue(line, at, cell.actual, cell.actualNames)) {
        return false;
    }
    // Cleared first, so a reused cell keeps no direction from an earlier line when the place is
    // the interior or the margin.
    cell.direction.clear();
    std::size_t towards = cell.place.find("ghost towards ");
    if (towards == 0) {
        towards += std::string("ghost towards ").size();
        return readCoordinates(cell.place, towards, cell.direction);
    }
    if (cell.place != "interior" && cell.place != "guard margin") {
        // In 2-D: (row, column) of ranks, north and west the negative sides.
        const bool ns = cell.place.rfind("north", 0) == 0 || cell.place.rfind("south", 0) == 0;
        const bool corner = cell.place.find('-') != std::string::npos;
        const int row = !ns ? 0 : cell.place[0] == 'n' ? -1 : 1;
        // The index of the east or west word: after the hyphen in a corner, 0 for a plain east or
        // west ghost, npos when only north or south is named. "north-west corner" gives 6 and the
        // direction (-1, -1), "east ghost" gives 0 and (0, 1), "south ghost" gives npos and (1,
        // 0).
        const std::size_t we = corner ? cell.place.find('-') + 1 : ns ? std::string::npos : 0;
        const int col = we == std::string::npos ? 0 : cell.place[we] == 'w' ? -1 : 1;
        cell.direction = {row, col};
    }
    return true;
}

}  // namespace halo
