// The ways to order the messages of one exchange, one entry each. By
// phases, dimension by dimension: the columns over the interior rows
// first, then the rows over the whole width, ghost columns included, so
// that the corners arrive with the rows (four neighbours, two phases).
// Direct, one phase: every neighbour its own message, the four faces and
// the four corners, each region the interior's extent in the dimensions it
// does not cross (eight neighbours). The regions each scheme moves follow
// from the directions' offsets (layout.cpp); the modes run a scheme's
// phases in order (modes.cpp).
#pragma once

#include <cstddef>

namespace halo {

// A direction is the offset of the neighbour there, in {-1, 0, +1} per
// dimension, dimension 0 over the grid's rows of ranks. The faces come
// first, in the order the standard gives a Cartesian topology's
// neighbourhood (MPI-4.1, section 8.6: dimension by dimension, negative
// direction first), then the corners; each direction's opposite is its
// neighbour in the list, k ^ 1.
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
constexpr int kFaces = 4;       // a Cartesian topology's neighbours
constexpr int kDirections = 8;  // faces and corners
constexpr Direction opposite(int k) { return static_cast<Direction>(k ^ 1); }
// The offset of direction k in dimension d.
constexpr int offset(int k, int d) {
    constexpr int offsets[kDirections][2] = {{-1, 0}, {1, 0},  {0, -1}, {0, 1},
                                             {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    return offsets[k][d];
}
const char* directionName(int k);  // "north", "south-east"
const char* offsetName(int k);     // "(-1, 0)", "(+1, -1)"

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
inline Directions directionsOf(const Phase& p) { return {p.directions, p.directions + p.count}; }

struct Scheme {
    const char* name;
    const char* text;
    int directionCount;  // the directions 0 .. directionCount - 1 move
    int phaseCount;
    Phase phases[2];

    // The phase that moves direction k, or -1 when none does.
    int phaseOf(int k) const;
    // Whether the region moved towards k spans the ghosts of dimension d:
    // those filled by an earlier phase, which it passes on.
    bool spansGhosts(int k, int d) const;
};

extern const Scheme kByPhases;
extern const Scheme kDirect;
extern const Scheme* const kSchemes[];
extern const std::size_t kSchemeCount;

// The scheme of that name, or nullptr.
const Scheme* findScheme(const char* name);

}  // namespace halo
