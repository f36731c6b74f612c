// One rank's block of the global matrix as a6_halo_exchange lays it out: the
// interior (rows x cols of the global matrix), a ghost frame of width ghost
// around it, and a guard margin of sentinels around that, all in one
// row-major HPC::Matrix. The regions an exchange moves, which its scheme
// decides, and the values that name where a cell came from.
#pragma once

#include "schemes.hpp"

namespace halo {

constexpr int kMargin = 2;           // the guard margin's width
constexpr long kMaxGlobal = 999999;  // global rows and columns the values can name

struct Layout {
    int rows;    // interior rows
    int cols;    // interior columns
    int ghost;   // width of the ghost frame
    int margin;  // width of the guard margin
    const Scheme* scheme = &kByPhases;  // which regions move, in which phases

    int first() const { return ghost + margin; }  // index of the first interior row and column
    int height() const { return rows + 2 * first(); }
    int width() const { return cols + 2 * first(); }  // the leading dimension
};

// What one rank allocates for a case on this layout: the block with its
// ghost frame and guard margin, and the staging buffers of pack and copy (a
// send and a receive buffer per direction, packed and copied). The library's
// own needs come on top.
double bytesPerRank(const Layout& l);

// A rectangle of the block's matrix.
struct Region {
    int row;
    int col;
    int rows;
    int cols;
};

// What this rank sends towards direction k, and where what arrives from k
// lands: in each dimension, the ghost-wide edge of the interior (sending) or
// the ghost beyond it (receiving) where k crosses it, the interior's extent
// where k does not, or the interior and both ghosts where an earlier phase
// has filled them.
Region sendRegion(const Layout& l, int k);
Region receiveRegion(const Layout& l, int k);

// Interior values encode the iteration and the global row and column; the
// sentinels of ghosts and margins, negative, the rank and local position, so
// a cell that was never written differs from another rank's forwarded one.
double interiorValue(int iteration, int globalRow, int globalCol);
double sentinel(int rank, int row, int col);

// What a value says of itself: "global (r, c) of iteration i", "rank r's
// sentinel at local (i, j)", or the bare number.
const char* describeValue(double value, char* text, int size);

// The iteration and global position an interior value names; false for
// anything else.
bool decodeInterior(double value, int& iteration, int& globalRow, int& globalCol);

}  // namespace halo
