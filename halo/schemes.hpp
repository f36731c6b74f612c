// The directions of a 2-D or 3-D grid of ranks, and the ways to order the
// messages of one exchange over them, one entry each. By phases, dimension
// by dimension from the last (the columns) to the first: each phase's faces
// span the ghosts the phases before it filled, so that edges and corners
// arrive with the later faces (2n neighbours, n phases). Direct, one phase:
// every neighbour its own message, the faces, edges and corners, each region
// the interior's extent in the dimensions it does not cross (3^n - 1
// neighbours: 8 in 2-D, 26 in 3-D). The regions each scheme moves follow
// from the directions' offsets (layout.cpp); the modes run a scheme's
// phases in order (modes.cpp).
#pragma once

#include <cstddef>

namespace halo {

constexpr int kMaxDims = 3;

// A direction is the offset of the neighbour there, in {-1, 0, +1} per
// dimension, dimension 0 the slowest (in 2-D the grid's rows of ranks). The
// faces come first, in the order the standard gives a Cartesian topology's
// neighbourhood (MPI-4.1, section 8.6: dimension by dimension, negative
// direction first); then, by how many dimensions they cross (edges, then
// corners), each offset whose first non-zero entry is -1 in lexicographic
// order, followed by its opposite. So each direction's opposite is its
// neighbour in the list, k ^ 1. In 2-D the eight are named:
enum Direction {
    kNorth = 0,      // (-1, 0)
    kSouth = 1,      // (+1, 0)
    kWest = 2,       // (0, -1)
    kEast = 3,       // (0, +1)
    kNorthWest = 4,  // (-1, -1)
    kSouthEast = 5,  // (+1, +1)
    kNorthEast = 6,  // (-1, +1)
    kSouthWest = 7,  // (+1, -1)
};
constexpr int kDirections = 26;  // the most there are: 3-D's faces, edges and corners
constexpr Direction opposite(int k) {
    return static_cast<Direction>(k ^ 1);
}
// Each direction its own tag: what is sent towards direction k carries tag
// k, so what arrives from direction k carries the tag of the opposite one.
// With one shared tag, a periodic dimension of 1 or 2 ranks, where both
// neighbours are one rank, could match either message to either receive.
constexpr int tagTowards(int k) {
    return k;
}
constexpr int tagFrom(int k) {
    return opposite(k);
}
constexpr int faceCount(int n) {
    return 2 * n;
}
constexpr int directionCount(int n) {
    return n == 3 ? 26 : 8;
}
// The offset of direction k in dimension d, on n dimensions.
int offset(int n, int k, int d);
const char* offsetName(int n, int k);  // "(-1, 0)", "(+1, -1, 0)"

// The directions one phase moves, in pairs: negative, then positive.
struct Phase {
    int count;
    int directions[kDirections];
};

// A phase's directions, for a range-for.
struct Directions {
    const int* first;
    const int* last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
};
inline Directions directionsOf(const Phase& p) {
    return {p.directions, p.directions + p.count};
}

// A scheme on n dimensions: the directions it moves (0 .. directionCount - 1)
// and its phases.
struct Order {
    int dims;
    int directionCount;
    int phaseCount;
    Phase phases[kMaxDims];

    // The phase that moves direction k, or -1 when none does.
    int phaseOf(int k) const;
    // Whether the region moved towards k spans the ghosts of dimension d:
    // those filled by an earlier phase, which it passes on.
    bool spansGhosts(int k, int d) const;
};

struct Scheme {
    const char* name;
    const char* text;
    bool direct;  // one phase over every neighbour; else one phase per dimension
};

extern const Scheme kByPhases;
extern const Scheme kDirect;
extern const Scheme* const kSchemes[];
extern const std::size_t kSchemeCount;

// The scheme on 2 or 3 dimensions.
const Order& orderOf(const Scheme& s, int dims);

// The scheme of that name, or nullptr.
const Scheme* findScheme(const char* name);

}  // namespace halo
