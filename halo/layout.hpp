// One rank's block of the global array as a6_halo_exchange lays it out: the
// interior (extent[0] x ... x extent[dims - 1], the columns last), a ghost frame
// of width ghost around it, and a guard margin of sentinels around that,
// all in one row-major HPC::Matrix (a 3-D block's planes one after another,
// each its rows). The one mapping from a cell's coordinates to the matrix,
// the boxes an exchange moves, which its scheme decides, and the values
// that name where a cell came from.
#pragma once

#include <string>

#include "matrix/matrix.hpp"
#include "schemes.hpp"

namespace halo {

constexpr int kMargin = 2;  // the guard margin's width

struct Layout {
    int dims;                           // 2 or 3
    int extent[kMaxDims];               // interior cells along each dimension, the columns last
    int ghost;                          // width of the ghost frame
    int margin;                         // width of the guard margin
    const Scheme* scheme = &kByPhases;  // which regions move, in which phases

    // The index of the first interior cell, every dimension.
    int first() const { return ghost + margin; }
    int total(int d) const { return extent[d] + 2 * first(); }
    // The matrix's rows: every dimension but the last, one after another.
    int height() const {
        int rows = 1;
        for (int d = 0; d + 1 < dims; ++d) {
            rows *= total(d);
        }
        return rows;
    }
    int width() const { return total(dims - 1); }  // the leading dimension
    const Order& order() const { return orderOf(*scheme, dims); }

    // The one mapping: where cell c (dims coordinates) lies in the matrix.
    int matrixRow(const int* c) const {
        int row = 0;
        for (int d = 0; d + 1 < dims; ++d) {
            row = row * total(d) + c[d];
        }
        return row;
    }
    int matrixCol(const int* c) const { return c[dims - 1]; }
    double& at(HPC::Matrix& m, const int* c) const { return m(matrixRow(c), matrixCol(c)); }
    double at(const HPC::Matrix& m, const int* c) const { return m(matrixRow(c), matrixCol(c)); }
};

// The global cells a value can name along each dimension, and iterations.
long maxGlobal(int dims);

// A box of cells: its first cell and its extent, per dimension; a dimension
// the layout does not have has extent 1.
struct Box {
    int start[kMaxDims];
    int count[kMaxDims];
};
long size(const Box& b);
// The e-th cell of the box in row-major order (the order MPI fills a
// receive), into c.
void cellAt(const Box& b, long e, int* c);
// Moves c, a cell of b, on to the next in row-major order over b's first
// dims dimensions (the others stay); false, c back at b's start, after the
// last.
bool nextCell(const Box& b, int* c, int dims);
bool inside(const Box& b, const int* c, int dims);
// Whether cell c lies in the layout's interior.
bool interior(const Layout& l, const int* c);

// What one rank allocates for a case on this layout: the block with its
// ghost frame and guard margin, and the staging buffers of pack and copy (a
// send and a receive buffer per direction, packed and copied). The library's
// own needs come on top.
double bytesPerRank(const Layout& l);

// What this rank sends towards direction k, and where what arrives from k
// lands: in each dimension, the ghost-wide edge of the interior (sending) or
// the ghost beyond it (receiving) where k crosses it, the interior's extent
// where k does not, or the interior and both ghosts where an earlier phase
// has filled them.
Box sendRegion(const Layout& l, int k);
Box receiveRegion(const Layout& l, int k);

// Interior values encode the iteration and the global position; the
// sentinels of ghosts and margins, negative, the rank and local position, so
// a cell that was never written differs from another rank's forwarded one.
double interiorValue(const Layout& l, int iteration, const int* global);
double sentinel(const Layout& l, int rank, const int* local);

// What a value says of itself: "global (r, c) of iteration i", "rank r's
// sentinel at local (i, j)" (three coordinates in 3-D), or the bare number.
const char* describeValue(const Layout& l, double value, char* text, int size);

// The iteration and global position an interior value names; false for
// anything else.
bool decodeInterior(const Layout& l, double value, int& iteration, int* global);

// "(i, j)" or "(i, j, k)".
std::string coordinates(const int* c, int dims);

}  // namespace halo
