// What an exchange must move, worked out from a direction and the block
// alone, for the tests to hold halo/layout and halo/schemes to (and the
// shims to hold the messages to): the directions written out by hand in the
// order halo/schemes.hpp gives, and each region's extent and start from
// its offsets. Nothing here comes from the code under test.
#pragma once

namespace expected {

constexpr int kMargin = 2;  // the guard margin's width, as the layout promises

// The offsets of the directions, dimension 0 the slowest: the faces, then
// each edge and corner whose first non-zero offset is -1, followed by its
// opposite.
constexpr int kDirections2[8][2] = {{-1, 0},  {1, 0}, {0, -1}, {0, 1},
                                    {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
constexpr int kDirections3[26][3] = {
    {-1, 0, 0},   {1, 0, 0},  {0, -1, 0},  {0, 1, 0},  {0, 0, -1},  {0, 0, 1},   // faces
    {-1, -1, 0},  {1, 1, 0},  {-1, 0, -1}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1},  // edges
    {-1, 1, 0},   {1, -1, 0}, {0, -1, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1},
    {-1, -1, -1}, {1, 1, 1},  {-1, -1, 1}, {1, 1, -1}, {-1, 1, -1}, {1, -1, 1},  // corners
    {-1, 1, 1},   {1, -1, -1}};

inline int directions(int dims, bool direct) {
    return direct ? (dims == 3 ? 26 : 8) : 2 * dims;
}
inline int offsetOf(int dims, int k, int d) {
    return dims == 3 ? kDirections3[k][d] : kDirections2[k][d];
}

// The one dimension a face crosses.
inline int crossed(int dims, int k) {
    for (int d = 0; d < dims; ++d) {
        if (offsetOf(dims, k, d) != 0) {
            return d;
        }
    }
    return -1;
}

// The phase that moves direction k: by phases the last dimension's faces
// first, then each dimension before it; direct, every direction at once.
inline int phaseOf(int dims, bool direct, int k) {
    return direct ? 0 : dims - 1 - crossed(dims, k);
}

// The region towards k (sending) or from k (receiving), per dimension: the
// ghost-wide edge of the interior, or the ghost beyond it, where k crosses;
// by phases, where k is a face of an earlier dimension than d, the interior
// and both ghosts that the faces of d filled before; the interior's extent
// otherwise. Coordinates count from the block's first cell, guard margin
// included.
inline void span(const int* block, int ghost, int dims, bool direct, int k, int d, bool sending,
                 int& start, int& count) {
    const int first = ghost + kMargin;
    const int o = offsetOf(dims, k, d);
    if (o < 0) {
        start = sending ? first : first - ghost;
        count = ghost;
    } else if (o > 0) {
        start = sending ? first + block[d] - ghost : first + block[d];
        count = ghost;
    } else if (!direct && d > crossed(dims, k)) {
        start = first - ghost;
        count = block[d] + 2 * ghost;
    } else {
        start = first;
        count = block[d];
    }
}

inline long cells(const int* block, int ghost, int dims, bool direct, int k) {
    long n = 1;
    for (int d = 0; d < dims; ++d) {
        int start = 0, count = 0;
        span(block, ghost, dims, direct, k, d, true, start, count);
        n *= count;
    }
    return n;
}

}  // namespace expected
