/*
 * Numbers the directions to a block's neighbours and arranges them into the phases of an exchange.
 * Table lists the offsets and names for 2-D and for 3-D, make groups the direction indices into an
 * Order, and orderOf hands out the one for a scheme and its dimensions. make relies on the layout
 * of Table, where the faces of dimension d are 2d and 2d + 1. The tables and orders are built on
 * first use, then shared unchanged.
 */
#include "schemes.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace halo {

namespace {

// The directions of n dimensions in their order (schemes.hpp).
struct Table {
    int count = 0;
    int offsets[kDirections][kMaxDims] = {};
    char names[kDirections][24] = {};

    explicit Table(int n) {
        for (int d = 0; d < n; ++d) {
            for (int sign : {-1, 1}) {
                offsets[count][d] = sign;
                ++count;
            }
        }
        int total = 1;
        for (int d = 0; d < n; ++d) {
            total *= 3;
        }
        // m is the number of dimensions crossed. In 3-D, 12 edges and 8 corners follow the 6
        // faces, 26 directions that kDirections must have room for.
        for (int m = 2; m <= n; ++m) {
            for (int code = 0; code < total; ++code) {
                int o[kMaxDims] = {};
                int crossed = 0;
                int first = 0;
                for (int d = 0; d < n; ++d) {
                    // The most significant digit is dimension 0: lexicographic order.
                    int place = 1;
                    for (int e = d + 1; e < n; ++e) {
                        place *= 3;
                    }
                    // The base-3 digits 0, 1, 2 become -1, 0, +1: in 2-D, code 2 has the digits 0
                    // and 2 and gives (-1, +1).
                    o[d] = code / place % 3 - 1;
                    if (o[d] != 0 && crossed++ == 0) {
                        first = o[d];
                    }
                }
                // Keeps the one of each opposite pair whose first non-zero offset is -1; the loop
                // below adds the other right after it, so opposites sit at k and k ^ 1.
                if (crossed != m || first != -1) {
                    continue;
                }
                for (int sign : {1, -1}) {
                    for (int d = 0; d < n; ++d) {
                        offsets[count][d] = sign * o[d];
                    }
                    ++count;
                }
            }
        }
        for (int k = 0; k < count; ++k) {
            std::string text = "(";
            for (int d = 0; d < n; ++d) {
                const int o = offsets[k][d];
                text += (d == 0 ? "" : ", ") + std::string(o < 0 ? "-1" : o > 0 ? "+1" : "0");
            }
            std::snprintf(names[k], sizeof names[k], "%s)", text.c_str());
        }
    }
};

// Any n other than 3 gets the 2-D table.
const Table& table(int n) {
    static const Table two(2);
    static const Table three(3);
    return n == 3 ? three : two;
}

Order make(const Scheme& s, int n) {
    Order o{};
    o.dims = n;
    if (s.direct) {
        o.directionCount = directionCount(n);
        o.phaseCount = 1;
        o.phases[0].count = o.directionCount;
        for (int k = 0; k < o.directionCount; ++k) {
            o.phases[0].directions[k] = k;
        }
        return o;
    }
    // The last dimension first: in 2-D the columns, then the rows.
    o.directionCount = faceCount(n);
    o.phaseCount = n;
    // In 3-D the phases hold directions 4 and 5, then 2 and 3, then 0 and 1. Negative comes before
    // positive, as Sendrecv::phase expects.
    for (int p = 0; p < n; ++p) {
        const int d = n - 1 - p;
        o.phases[p].count = 2;
        o.phases[p].directions[0] = 2 * d;
        o.phases[p].directions[1] = 2 * d + 1;
    }
    return o;
}

}  // namespace

int offset(int n, int k, int d) {
    return table(n).offsets[k][d];
}

const char* offsetName(int n, int k) {
    return table(n).names[k];
}

int Order::phaseOf(int k) const {
    for (int p = 0; p < phaseCount; ++p) {
        for (int j = 0; j < phases[p].count; ++j) {
            if (phases[p].directions[j] == k) {
                return p;
            }
        }
    }
    // The direction is not in this scheme, such as a corner when going by phases.
    return -1;
}

// True when an earlier phase has already filled the ghosts along d. By phases in 2-D, direction 0
// (-1, 0) spans them along dimension 1, which is how corners travel without a message of their
// own; with a single phase it is false.
bool Order::spansGhosts(int k, int d) const {
    if (offset(dims, k, d) != 0) {
        return false;
    }
    for (int p = 0; p < phaseOf(k); ++p) {
        for (int j = 0; j < phases[p].count; ++j) {
            if (offset(dims, phases[p].directions[j], d) != 0) {
                return true;
            }
        }
    }
    return false;
}

const Scheme kByPhases = {
    "phases",
    "dimension by dimension, the last first: each phase's faces carry the ghosts before it", false};
const Scheme kDirect = {"direct",
                        "one phase: every neighbour (faces, edges, corners) its own message", true};
// parseOptions lists the accepted names separately, and orderOf looks only at the direct flag, so
// a further scheme concerns those too.
const Scheme* const kSchemes[] = {&kByPhases, &kDirect};
const std::size_t kSchemeCount = sizeof kSchemes / sizeof kSchemes[0];

const Order& orderOf(const Scheme& s, int dims) {
    static const Order phases2 = make(kByPhases, 2);
    static const Order phases3 = make(kByPhases, 3);
    static const Order direct2 = make(kDirect, 2);
    static const Order direct3 = make(kDirect, 3);
    if (s.direct) {
        return dims == 3 ? direct3 : direct2;
    }
    return dims == 3 ? phases3 : phases2;
}

const Scheme* findScheme(const char* name) {
    for (const Scheme* s : kSchemes) {
        if (std::strcmp(s->name, name) == 0) {
            return s;
        }
    }
    return nullptr;
}

}  // namespace halo
