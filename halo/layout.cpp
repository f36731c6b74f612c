/*
 * Turns directions into boxes of cells, and cells into numbers that name their origin. Send and
 * receive regions share one routine that settles each dimension on its own, asking the scheme only
 * where the direction does not cross. Values pack an iteration or rank and the coordinates into
 * decimal fields of one whole double, so unpacking needs a layout with the same number of
 * dimensions.
 */
#include "layout.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace halo {

namespace {

// A value's fields: the iteration (or the rank) above kIteration, then the
// coordinates, each below its place's unit: 10^6 per coordinate in 2-D,
// 10^4 in 3-D.
constexpr double kIteration = 1e12;

long long place(int dims, int d) {
    if (dims == 3) {
        return d == 0 ? 100000000LL : d == 1 ? 10000LL : 1LL;
    }
    return d == 0 ? 1000000LL : 1LL;
}

// In 2-D, whole 3 and cell (4, 5) give 3000004000005. The sum is exact only up to 2^53, about
// 9.007e15, so whole can go up to 9006 with any coordinates that fit their fields.
double encode(int dims, long long whole, const int* c) {
    double v = static_cast<double>(whole) * kIteration;
    for (int d = 0; d < dims; ++d) {
        v += static_cast<double>(c[d] * place(dims, d));
    }
    return v;
}

// The fields of a whole magnitude.
void decode(int dims, long long whole, long long& first, long long* c) {
    first = whole / static_cast<long long>(kIteration);
    long long rest = whole % static_cast<long long>(kIteration);
    for (int d = 0; d < dims; ++d) {
        c[d] = rest / place(dims, d);
        rest %= place(dims, d);
    }
}

// The start and extent of a region in dimension d, per the layout's scheme.
void span(const Layout& l, int k, int d, bool sending, int& start, int& count) {
    const int f = l.first();
    const int n = l.extent[d];
    const int o = offset(l.dims, k, d);
    // With ghost 1, margin 2 and extent 4 the interior is 3 to 6: the negative side sends 3 and
    // receives into 2, the positive side sends 6 and receives into 7. The sent edge stays within
    // the interior only while extent is at least ghost.
    if (o != 0) {
        count = l.ghost;
        start = o < 0 ? (sending ? f : f - l.ghost) : (sending ? f + n - l.ghost : f + n);
    } else if (l.order().spansGhosts(k, d)) {
        start = f - l.ghost;
        count = n + 2 * l.ghost;
    } else {
        start = f;
        count = n;
    }
}

Box region(const Layout& l, int k, bool sending) {
    // Extent 1 in an unused dimension lets size and cellAt treat a 2-D box as a 3-D one.
    Box b{{0, 0, 0}, {1, 1, 1}};
    for (int d = 0; d < l.dims; ++d) {
        span(l, k, d, sending, b.start[d], b.count[d]);
    }
    return b;
}

}  // namespace

long maxGlobal(int dims) {
    // A larger coordinate would carry into the field above it and name another cell.
    return dims == 3 ? 9999 : 999999;
}

long size(const Box& b) {
    return static_cast<long>(b.count[0]) * b.count[1] * b.count[2];
}

void cellAt(const Box& b, long e, int* c) {
    // Peels off the fastest dimension first: in a 2 x 3 box, e = 4 gives column 4 % 3 = 1, then
    // row 4 / 3 = 1. e must be below size(b), or the first dimension wraps round.
    for (int d = kMaxDims - 1; d >= 0; --d) {
        c[d] = b.start[d] + static_cast<int>(e % b.count[d]);
        e /= b.count[d];
    }
}

bool nextCell(const Box& b, int* c, int dims) {
    for (int d = dims - 1; d >= 0; --d) {
        if (++c[d] < b.start[d] + b.count[d]) {
            return true;
        }
        // This dimension is used up, so it restarts and the next slower one advances.
        c[d] = b.start[d];
    }
    return false;
}

bool inside(const Box& b, const int* c, int dims) {
    for (int d = 0; d < dims; ++d) {
        if (c[d] < b.start[d] || c[d] >= b.start[d] + b.count[d]) {
            return false;
        }
    }
    return true;
}

bool interior(const Layout& l, const int* c) {
    for (int d = 0; d < l.dims; ++d) {
        if (c[d] < l.first() || c[d] >= l.first() + l.extent[d]) {
            return false;
        }
    }
    return true;
}

double bytesPerRank(const Layout& l) {
    double staged = 0;
    for (int k = 0; k < l.order().directionCount; ++k) {
        staged += static_cast<double>(size(sendRegion(l, k)));
    }
    // A send and a receive buffer per direction, packed and copied.
    return 8.0 * l.height() * l.width() + 2 * 2 * 8.0 * staged;
}

Box sendRegion(const Layout& l, int k) {
    return region(l, k, true);
}
Box receiveRegion(const Layout& l, int k) {
    return region(l, k, false);
}

double interiorValue(const Layout& l, int iteration, const int* global) {
    // Adding 1 keeps iteration 0 at 1e12 or above, where the decoders tell it from an ordinary
    // small number.
    return encode(l.dims, iteration + 1, global);
}

double sentinel(const Layout& l, int rank, const int* local) {
    return -encode(l.dims, rank + 1, local);
}

std::string coordinates(const int* c, int dims) {
    std::string text = "(";
    for (int d = 0; d < dims; ++d) {
        text += (d == 0 ? "" : ", ") + std::to_string(c[d]);
    }
    return text + ")";
}

const char* describeValue(const Layout& l, double value, char* text, int size) {
    const int dims = l.dims;
    const double magnitude = std::fabs(value);
    const long long whole = static_cast<long long>(magnitude);
    // Fractions and magnitudes below 1e12 carry no fields, so they are printed with enough digits
    // to identify the double.
    if (static_cast<double>(whole) != magnitude || whole < static_cast<long long>(kIteration)) {
        std::snprintf(text, static_cast<std::size_t>(size), "%.17g", value);
        return text;
    }
    long long first = 0;
    long long c[kMaxDims] = {};
    decode(dims, whole, first, c);
    int cells[kMaxDims] = {};
    for (int d = 0; d < dims; ++d) {
        cells[d] = static_cast<int>(c[d]);
    }
    const std::string at = coordinates(cells, dims);
    if (value > 0) {
        std::snprintf(text, static_cast<std::size_t>(size), "global %s of iteration %lld",
                      at.c_str(), first - 1);
    } else {
        std::snprintf(text, static_cast<std::size_t>(size), "rank %lld's sentinel at local %s",
                      first - 1, at.c_str());
    }
    return text;
}

bool decodeInterior(const Layout& l, double value, int& iteration, int* global) {
    const long long whole = static_cast<long long>(value);
    // Negative sentinels stop here, and so do small numbers, which would decode to iteration -1.
    // The outputs are untouched on this path.
    if (value <= 0 || static_cast<double>(whole) != value ||
        whole < static_cast<long long>(kIteration)) {
        return false;
    }
    long long first = 0;
    long long c[kMaxDims] = {};
    decode(l.dims, whole, first, c);
    iteration = static_cast<int>(first - 1);
    for (int d = 0; d < l.dims; ++d) {
        global[d] = static_cast<int>(c[d]);
    }
    // Only a value that encodes back to the same double is accepted; by now the outputs are
    // written even when the answer is false.
    return value == interiorValue(l, iteration, global);
}

}  // namespace halo
