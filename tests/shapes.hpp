// The matrix shapes the tests run over: square and not, a single row and a
// single column, so that a swapped row and column count shows.
#pragma once

namespace shapes {

struct Shape {
    int rows;
    int cols;
};

inline constexpr Shape kShapes[] = {{1, 1}, {2, 3}, {3, 2}, {3, 3}, {1, 7}, {7, 1}, {5, 8}};

// Distinct for every element of these shapes, so a misplaced one shows.
inline double pattern(int i, int j) {
    return 100.0 * i + j + 1;
}

}  // namespace shapes
