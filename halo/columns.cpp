#include "columns.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace halo {

namespace {

MPI_Datatype committed(MPI_Datatype type) {
    MPI_Type_commit(&type);
    return type;
}

// A plane's extent in doubles.
MPI_Aint planeStride(const Layout& l) {
    return static_cast<MPI_Aint>(l.total(1)) * l.width();
}

// A region from its first element as three levels, planes, rows and the
// run: in 2-D one plane.
Strided stridedOf(const Layout& l, double* first, const Box& r) {
    if (l.dims == 3) {
        return {first, {r.count[0], r.count[1], r.count[2]}, {planeStride(l), l.width()}};
    }
    return {first, {1, r.count[0], r.count[1]}, {0, l.width()}};
}

// Below this many doubles a run is copied element by element in the loop
// itself; from it on, by memcpy.
constexpr long kLongRun = 8;

// Copies a staged region between the block and its contiguous doubles, in
// the region's row-major order, as a stencil code's hand-written loop does:
// planes, then rows, then the run along the contiguous dimension, the base
// pointer and the strides computed once. A run of one double (a face across
// the contiguous dimension, ghost 1) is a strided gather down the rows; a
// short run an inner loop; a long one a memcpy per row.
template <bool kIntoStaged>
void copyRegion(const Strided& r, double* staged) {
    const long planes = r.count[0];
    const long rows = r.count[1];
    const long run = r.count[2];
    for (long p = 0; p < planes; ++p) {
        double* plane = r.first + p * r.stride[0];
        if (run == 1) {
            for (long i = 0; i < rows; ++i) {
                double& cell = plane[i * r.stride[1]];
                if (kIntoStaged) {
                    staged[i] = cell;
                } else {
                    cell = staged[i];
                }
            }
            staged += rows;
        } else if (run < kLongRun) {
            for (long i = 0; i < rows; ++i, staged += run) {
                double* row = plane + i * r.stride[1];
                for (long j = 0; j < run; ++j) {
                    if (kIntoStaged) {
                        staged[j] = row[j];
                    } else {
                        row[j] = staged[j];
                    }
                }
            }
        } else {
            const std::size_t bytes = static_cast<std::size_t>(run) * sizeof(double);
            for (long i = 0; i < rows; ++i, staged += run) {
                double* row = plane + i * r.stride[1];
                if (kIntoStaged) {
                    std::memcpy(staged, row, bytes);
                } else {
                    std::memcpy(row, staged, bytes);
                }
            }
        }
    }
}

// A region: in 2-D r.count[0] rows of r.count[1] doubles, the block's width
// apart; in 3-D r.count[0] planes of such rows (r.count[1] of r.count[2]),
// a plane apart. The type of one plane's rows, made over the region's planes
// in 3-D (an MPI_Type_create_hvector of it, the plane's extent apart) and
// committed.
MPI_Datatype overPlanes(const Layout& l, const Box& r, MPI_Datatype rows) {
    if (l.dims == 2) {
        return committed(rows);
    }
    MPI_Datatype type;
    MPI_Type_create_hvector(r.count[0], 1, planeStride(l) * static_cast<MPI_Aint>(sizeof(double)),
                            rows, &type);
    MPI_Type_free(&rows);
    return committed(type);
}

MPI_Datatype vectorColumns(const Layout& l, const Box& r, int& count) {
    count = 1;
    const int last = l.dims - 1;
    MPI_Datatype rows;
    MPI_Type_vector(r.count[last - 1], r.count[last], l.width(), MPI_DOUBLE, &rows);
    return overPlanes(l, r, rows);
}

MPI_Datatype hvectorColumns(const Layout& l, const Box& r, int& count) {
    count = 1;
    const int last = l.dims - 1;
    MPI_Datatype rows;
    MPI_Type_create_hvector(r.count[last - 1], r.count[last],
                            static_cast<MPI_Aint>(l.width()) *
                                static_cast<MPI_Aint>(sizeof(double)),
                            MPI_DOUBLE, &rows);
    return overPlanes(l, r, rows);
}

MPI_Datatype subarrayColumns(const Layout& l, const Box& r, int& count) {
    count = 1;
    int sizes[kMaxDims];
    for (int d = 0; d < l.dims; ++d) {
        sizes[d] = l.total(d);
    }
    MPI_Datatype type;
    MPI_Type_create_subarray(l.dims, sizes, r.count, r.start, MPI_ORDER_C, MPI_DOUBLE, &type);
    return committed(type);
}

// Where each row of a region starts, in doubles from its first element:
// the rows of every plane, plane after plane.
std::vector<int> rowStarts(const Layout& l, const Box& r) {
    const int last = l.dims - 1;
    const int planes = l.dims == 3 ? r.count[0] : 1;
    const int rows = r.count[last - 1];
    std::vector<int> starts;
    for (int p = 0; p < planes; ++p) {
        for (int i = 0; i < rows; ++i) {
            starts.push_back(static_cast<int>(p * planeStride(l)) + i * l.width());
        }
    }
    return starts;
}

MPI_Datatype indexedBlockColumns(const Layout& l, const Box& r, int& count) {
    count = 1;
    const std::vector<int> starts = rowStarts(l, r);
    MPI_Datatype type;
    MPI_Type_create_indexed_block(static_cast<int>(starts.size()), r.count[l.dims - 1],
                                  starts.data(), MPI_DOUBLE, &type);
    return committed(type);
}

// One block of MPI_DOUBLE per row, its displacement in bytes.
MPI_Datatype structColumns(const Layout& l, const Box& r, int& count) {
    count = 1;
    const std::vector<int> starts = rowStarts(l, r);
    const std::vector<int> lengths(starts.size(), r.count[l.dims - 1]);
    const std::vector<MPI_Datatype> types(starts.size(), MPI_DOUBLE);
    std::vector<MPI_Aint> bytes;
    for (int start : starts) {
        bytes.push_back(static_cast<MPI_Aint>(start) * static_cast<MPI_Aint>(sizeof(double)));
    }
    MPI_Datatype type;
    MPI_Type_create_struct(static_cast<int>(starts.size()), lengths.data(), bytes.data(),
                           types.data(), &type);
    return committed(type);
}

// One column (in 3-D, the column of every plane), resized to one double's
// extent, so that count = the region's width of them are the neighbouring
// columns.
MPI_Datatype resizedColumn(const Layout& l, const Box& r, int& count) {
    const int last = l.dims - 1;
    count = r.count[last];
    Box one = r;
    one.count[last] = 1;
    int unused = 0;
    MPI_Datatype column = vectorColumns(l, one, unused);
    MPI_Datatype type;
    MPI_Type_create_resized(column, 0, static_cast<MPI_Aint>(sizeof(double)), &type);
    MPI_Type_free(&column);
    return committed(type);
}

// The whole region as one contiguous run, for the lower bound's buffers.
MPI_Datatype contiguousRegion(const Layout&, const Box& r, int& count) {
    count = 1;
    MPI_Datatype type;
    MPI_Type_contiguous(static_cast<int>(size(r)), MPI_DOUBLE, &type);
    return committed(type);
}

}  // namespace

const Column kContiguous = {
    "contiguous",
    "the lower bound: the same messages from and into contiguous buffers, nothing packed or copied",
    contiguousRegion, false, Staging::kLimit};

const Column kColumns[] = {
    {"vector", "MPI_Type_vector(rows, ghost, width)", vectorColumns, false, Staging::kNone},
    {"hvector", "MPI_Type_create_hvector, the stride in bytes", hvectorColumns, false,
     Staging::kNone},
    {"subarray", "MPI_Type_create_subarray of the whole block, the region's start in the type",
     subarrayColumns, true, Staging::kNone},
    {"indexed-block", "MPI_Type_create_indexed_block, one displacement per row",
     indexedBlockColumns, false, Staging::kNone},
    {"struct", "MPI_Type_create_struct, one block of doubles per row, its displacement in bytes",
     structColumns, false, Staging::kNone},
    {"resized", "one column as a vector resized to one double's extent, sent ghost times",
     resizedColumn, false, Staging::kNone, true},
    {"pack", "MPI_Pack of the vector into a contiguous buffer, sent as MPI_PACKED, MPI_Unpack",
     vectorColumns, false, Staging::kPack},
    {"manual", "a copy loop into contiguous doubles and out of them", nullptr, false,
     Staging::kCopy},
};
const std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

const Column* findColumn(const char* name) {
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        const Column& c = kColumns[i];
        if (std::strcmp(c.name, name) == 0) {
            return &c;
        }
    }
    return nullptr;
}

Plan::Plan(const Column& column, const Layout& layout, HPC::Matrix& block, bool oneBuffer)
    : column_(column), layout_(layout), block_(block), oneBuffer_(oneBuffer) {
    const int count = layout.order().directionCount;
    for (int k = 0; k < count; ++k) {
        sends_[k].region = sendRegion(layout, k);
        receives_[k].region = receiveRegion(layout, k);
        prepare(k, true);
        prepare(k, false);
    }
    // Each staged region its room in its side's buffer, a whole number of
    // doubles apart.
    for (int sending = 0; sending < 2; ++sending) {
        std::size_t doubles = 0;
        for (int k = 0; k < count; ++k) {
            Side& s = side(k, sending != 0);
            s.offset = doubles;
            doubles += (s.bytes + sizeof(double) - 1) / sizeof(double);
        }
        arena_[sending].assign(doubles, 0);
        for (int k = 0; k < count; ++k) {
            place(k, sending != 0);
        }
    }
}

Plan::~Plan() {
    for (MPI_Datatype& type : owned_) {
        MPI_Type_free(&type);
    }
}

bool movedAsRows(const Layout& l, int k) {
    if (l.dims == 2) {
        return offset(2, k, 1) == 0;
    }
    const Box r = sendRegion(l, k);
    return r.count[0] == 1 && r.count[1] == 1;
}

// What moves the region towards k: its transfer, unless it is staged; then
// its type, count and the bytes it needs in the buffer.
void Plan::prepare(int k, bool sending) {
    Side& s = side(k, sending);
    Transfer& t = transfer(k, sending);
    const Box& r = s.region;
    const std::size_t cells = static_cast<std::size_t>(size(r));
    double* start = &layout_.at(block_, r.start);
    if (isRow(k)) {
        // Rows: one contiguous run, or ghost runs a block's width apart.
        t.base = start;
        if (r.count[0] == 1 || layout_.dims == 3) {
            t.count = static_cast<int>(cells);
            t.type = MPI_DOUBLE;
        } else {
            t.count = 1;
            t.type = vectorColumns(layout_, r, t.count);
            owned_.push_back(t.type);
        }
        return;
    }
    if (column_.describe != nullptr) {
        s.type = column_.describe(layout_, r, s.count);
        owned_.push_back(s.type);
    }
    switch (column_.staging) {
        case Staging::kNone: t = {column_.fromBase ? &block_(0, 0) : start, s.count, s.type}; break;
        case Staging::kPack: {
            int bytes = 0;
            MPI_Pack_size(s.count, s.type, MPI_COMM_WORLD, &bytes);
            s.bytes = static_cast<std::size_t>(bytes);
            break;
        }
        case Staging::kLimit: s.bytes = cells * sizeof(double); break;
        case Staging::kCopy:
            s.bytes = cells * sizeof(double);
            s.strided = stridedOf(layout_, start, r);
            break;
    }
}

// A staged region's transfer, from its room in the buffer: the packed bytes;
// the copied doubles; the lower bound's one contiguous type (or, in one
// buffer, its doubles).
void Plan::place(int k, bool sending) {
    Side& s = side(k, sending);
    if (isRow(k) || !staged()) {
        return;
    }
    s.staged = arena_[sending ? 1 : 0].data() + s.offset;
    Transfer& t = transfer(k, sending);
    const int cells = static_cast<int>(size(s.region));
    switch (column_.staging) {
        case Staging::kPack: t = {s.staged, static_cast<int>(s.bytes), MPI_PACKED}; break;
        case Staging::kLimit:
            t = oneBuffer_ ? Transfer{s.staged, cells, MPI_DOUBLE}
                           : Transfer{s.staged, s.count, s.type};
            break;
        case Staging::kCopy: t = {s.staged, cells, MPI_DOUBLE}; break;
        case Staging::kNone: break;
    }
}

MPI_Datatype Plan::unit() const {
    return column_.staging == Staging::kPack ? MPI_PACKED : MPI_DOUBLE;
}

int Plan::displacement(int k, bool sending) const {
    const Side& s = side(k, sending);
    const std::size_t bytes = s.offset * sizeof(double);
    return static_cast<int>(column_.staging == Staging::kPack ? bytes : s.offset);
}

void Plan::beforeSend(int k) {
    Side& s = sends_[k];
    if (isRow(k)) {
        return;
    }
    if (column_.staging == Staging::kPack) {
        int position = 0;
        MPI_Pack(&layout_.at(block_, s.region.start), s.count, s.type, s.packed(),
                 static_cast<int>(s.bytes), &position, MPI_COMM_WORLD);
    } else if (column_.staging == Staging::kCopy) {
        copyRegion<true>(s.strided, s.doubles());
    }
}

void Plan::afterReceive(int k) {
    Side& s = receives_[k];
    if (isRow(k)) {
        return;
    }
    if (column_.staging == Staging::kPack) {
        int position = 0;
        MPI_Unpack(s.packed(), static_cast<int>(s.bytes), &position,
                   &layout_.at(block_, s.region.start), s.count, s.type, MPI_COMM_WORLD);
    } else if (column_.staging == Staging::kCopy) {
        copyRegion<false>(s.strided, s.doubles());
    }
}

MPI_Aint Plan::receiveOffset(int k) const {
    return static_cast<const double*>(receive[k].base) - &block_(0, 0);
}

}  // namespace halo
