// The ways to describe the east and west halos, the strided columns, one
// entry each, and the plan that turns one of them into what each MPI call of
// an exchange moves. The north and south halos are rows: contiguous runs for
// a ghost width of 1, a vector of ghost rows for more, whatever the column
// description. The corners the direct scheme sends apart, ghost rows of
// ghost columns, are strided like the columns and take their description.
// In 3-D every region takes the description (a face of planes is a vector
// of rows, the others two-level strided, edges and corners strided again),
// but one that is a single run in memory, a plain count of doubles. Adding a description is adding an entry to kColumns; the
// programs, the summary, the CSV and the plots take it from there. Named
// elsewhere by hand: the delay shim's constructors
// (tests/shims/halo_delay.cpp) and docs/halo.md.
#pragma once

#include <mpi.h>

#include <cstddef>
#include <vector>

#include "layout.hpp"
#include "matrix/matrix.hpp"

namespace halo {

// kLimit: through contiguous buffers that are never filled from the block
// nor emptied into it (kContiguous, below).
enum class Staging { kNone, kPack, kCopy, kLimit };

struct Column {
    const char* name;
    const char* text;
    // The type and count that move one region of columns, created and
    // committed; nullptr for a manual copy. The type addresses the region
    // from its first element, or from the block's first one when fromBase.
    MPI_Datatype (*describe)(const Layout&, const Box&, int& count);
    bool fromBase;
    Staging staging;  // packed or copied through a contiguous buffer first
    // Its type runs over a region column by column (a type per column,
    // count of them), not row by row: the order a mismatched block fills
    // a receive in.
    bool byColumn = false;
};

// Whether the region towards k moves as a plain run of doubles or a vector
// of rows, whatever the description: in 2-D the rows (regions that cross no
// column of ghosts); in 3-D a region that is one run in memory.
bool movedAsRows(const Layout& l, int k);

extern const Column kColumns[];
extern const std::size_t kColumnCount;

// Not a description but the lower bound of them all, for the benchmark: the
// same messages, rows and columns alike, from and into contiguous buffers
// (one MPI_Type_contiguous each) that are never packed nor unpacked. It
// fills no ghost, so the check never runs it.
extern const Column kContiguous;

// What one MPI call moves: count items of type from base.
struct Transfer {
    void* base = nullptr;
    int count = 0;
    MPI_Datatype type = MPI_DATATYPE_NULL;
};

// A region of the block as a copy loop walks it: from its first element,
// count[0] planes stride[0] doubles apart, of count[1] rows stride[1]
// apart, of count[2] contiguous doubles (in 2-D, one plane).
struct Strided {
    double* first = nullptr;
    long count[3] = {0, 0, 0};
    long stride[2] = {0, 0};
};

// One column description applied to one block: per direction, what is sent
// towards it and what is received from it, the staging buffers of pack and
// copy, and the types it made, freed with it. The staging buffers of all
// sends lie in one buffer, those of all receives in another. With
// oneBuffer, every region is staged (rows too), so that one type moves
// every region at its displacement in those buffers (MPI_Neighbor_alltoallv).
class Plan {
public:
    Plan(const Column& column, const Layout& layout, HPC::Matrix& block, bool oneBuffer = false);
    ~Plan();
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    Transfer send[kDirections];
    Transfer receive[kDirections];

    // Before sending towards k: pack or copy its region into send[k]'s buffer.
    void beforeSend(int k);
    // After receiving from k: unpack or copy receive[k]'s buffer into its region.
    void afterReceive(int k);
    // Where receive[k] starts, in doubles from the block's first element: the
    // target displacement of a put into a neighbour laid out alike.
    MPI_Aint receiveOffset(int k) const;

    // With oneBuffer: the buffers, the one type every transfer counts in
    // (MPI_PACKED for pack, else MPI_DOUBLE), and where send[k] and
    // receive[k] start in their buffer, in that type's units.
    void* sendBuffer() { return arena_[1].data(); }
    void* receiveBuffer() { return arena_[0].data(); }
    MPI_Datatype unit() const;
    int displacement(int k, bool sending) const;

private:
    struct Side {
        Box region;
        MPI_Datatype type = MPI_DATATYPE_NULL;  // the region's own type, for pack
        int count = 0;
        std::size_t bytes = 0;   // staged: its room in the buffer
        std::size_t offset = 0;  // and where it starts there
        double* doubles() const { return staged; }
        char* packed() const { return reinterpret_cast<char*>(staged); }
        double* staged = nullptr;
        Strided strided;  // the manual copy's walk of the region
    };
    void prepare(int k, bool sending);
    void place(int k, bool sending);
    Transfer& transfer(int k, bool sending) { return sending ? send[k] : receive[k]; }
    Side& side(int k, bool sending) { return sending ? sends_[k] : receives_[k]; }
    const Side& side(int k, bool sending) const { return sending ? sends_[k] : receives_[k]; }
    // A row moved from the block as it is: not in one buffer, nor for the
    // lower bound, whose buffers hold rows and columns alike.
    bool isRow(int k) const {
        return !oneBuffer_ && column_.staging != Staging::kLimit && movedAsRows(layout_, k);
    }
    bool staged() const { return column_.staging != Staging::kNone; }

    const Column& column_;
    const Layout layout_;
    HPC::Matrix& block_;
    const bool oneBuffer_;
    Side sends_[kDirections];
    Side receives_[kDirections];
    std::vector<double> arena_[2];  // [sending]: the staging buffers
    std::vector<MPI_Datatype> owned_;
};

// The column description of that name, or nullptr.
const Column* findColumn(const char* name);

}  // namespace halo
