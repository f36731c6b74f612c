// What every cell of a rank's block must hold after one exchange, and the
// first that does not. Interior cells keep their values; a ghost cell holds
// what its neighbour's cell it mirrors holds (which, for a corner, may be a
// ghost of that neighbour's in turn, or its sentinel at a non-periodic edge);
// a ghost with no neighbour and every cell of the guard margin keep their own
// sentinel.
#pragma once

#include <string>
#include <vector>

#include "grid.hpp"
#include "layout.hpp"
#include "matrix/matrix.hpp"

namespace halo {

// Interior from iteration's values, everything else from this rank's
// sentinels.
void fill(HPC::Matrix& block, const Layout& l, const Grid& g, int rank, int iteration);

// What cell c (the layout's coordinates) of rank must hold; the 2-D form on
// a row and column.
double expectedValue(const Layout& l, const Grid& g, int rank, int iteration, const int* c);
double expectedValue(const Layout& l, const Grid& g, int rank, int iteration, int row, int col);

// The first wrong cell in row-major order, said in one line: rank, where in
// the block, local and global position, expected and actual value and what
// each says of itself; empty when every cell is right.
std::string firstWrongCell(const HPC::Matrix& block, const Layout& l, const Grid& g, int rank,
                           int iteration);

// That line's fields, read back (the report holds them apart).
struct WrongCell {
    int iteration = 0;
    int rank = 0;
    std::string place;  // "interior", "north-west corner", "ghost towards (-1, 0, +1)", ...
    std::vector<int> direction;  // the ghost's, as offsets; empty in the interior and the margin
    std::vector<int> local;
    std::vector<int> global;
    std::string expected;  // the values as the line gives them
    std::string actual;
    std::string expectedNames;  // what each value says of itself
    std::string actualNames;
};
// False when line does not start as firstWrongCell's do.
bool readWrongCell(const std::string& line, WrongCell& cell);

}  // namespace halo
