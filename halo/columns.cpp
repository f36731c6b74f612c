#include "columns.hpp"

#include <cstring>

namespace halo {

namespace {

MPI_Datatype committed(MPI_Datatype type) {
    MPI_Type_commit(&type);
    return type;
}

// A region of columns: r.rows rows of r.cols doubles, the block's width apart.

MPI_Datatype vectorColumns(const Layout& l, const Region& r, int& count) {
    count = 1;
    MPI_Datatype type;
    MPI_Type_vector(r.rows, r.cols, l.width(), MPI_DOUBLE, &type);
    return committed(type);
}

MPI_Datatype hvectorColumns(const Layout& l, const Region& r, int& count) {
    count = 1;
    MPI_Datatype type;
    MPI_Type_create_hvector(
        r.rows, r.cols, static_cast<MPI_Aint>(l.width()) * static_cast<MPI_Aint>(sizeof(double)),
        MPI_DOUBLE, &type);
    return committed(type);
}

MPI_Datatype subarrayColumns(const Layout& l, const Region& r, int& count) {
    count = 1;
    const int sizes[2] = {l.height(), l.width()};
    const int subsizes[2] = {r.rows, r.cols};
    const int starts[2] = {r.row, r.col};
    MPI_Datatype type;
    MPI_Type_create_subarray(2, sizes, subsizes, starts, MPI_ORDER_C, MPI_DOUBLE, &type);
    return committed(type);
}

MPI_Datatype indexedBlockColumns(const Layout& l, const Region& r, int& count) {
    count = 1;
    std::vector<int> displacements(static_cast<std::size_t>(r.rows));
    for (int i = 0; i < r.rows; ++i) {
        displacements[static_cast<std::size_t>(i)] = i * l.width();
    }
    MPI_Datatype type;
    MPI_Type_create_indexed_block(r.rows, r.cols, displacements.data(), MPI_DOUBLE, &type);
    return committed(type);
}

// One column, resized to one double's extent, so that count = the ghost
// width of them are the neighbouring columns.
MPI_Datatype resizedColumn(const Layout& l, const Region& r, int& count) {
    count = r.cols;
    MPI_Datatype column;
    MPI_Type_vector(r.rows, 1, l.width(), MPI_DOUBLE, &column);
    MPI_Datatype type;
    MPI_Type_create_resized(column, 0, static_cast<MPI_Aint>(sizeof(double)), &type);
    MPI_Type_free(&column);
    return committed(type);
}

// The whole region as one contiguous run, for the lower bound's buffers.
MPI_Datatype contiguousRegion(const Layout&, const Region& r, int& count) {
    count = 1;
    MPI_Datatype type;
    MPI_Type_contiguous(r.rows * r.cols, MPI_DOUBLE, &type);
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
    {"resized", "one column as a vector resized to one double's extent, sent ghost times",
     resizedColumn, false, Staging::kNone},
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

Plan::Plan(const Column& column, const Layout& layout, HPC::Matrix& block)
    : column_(column), layout_(layout), block_(block) {
    for (int k = 0; k < layout.scheme->directionCount; ++k) {
        sends_[k].region = sendRegion(layout, k);
        receives_[k].region = receiveRegion(layout, k);
        prepare(k, true);
        prepare(k, false);
    }
}

Plan::~Plan() {
    for (MPI_Datatype& type : owned_) {
        MPI_Type_free(&type);
    }
}

void Plan::prepare(int k, bool sending) {
    Side& s = side(k, sending);
    Transfer& t = transfer(k, sending);
    const Region& r = s.region;
    if (column_.staging == Staging::kLimit) {
        s.type = column_.describe(layout_, r, s.count);
        owned_.push_back(s.type);
        s.doubles.assign(static_cast<std::size_t>(r.rows) * static_cast<std::size_t>(r.cols), 0);
        t = {s.doubles.data(), s.count, s.type};
        return;
    }
    if (isRow(k)) {
        // Rows: one contiguous run, or ghost runs a block's width apart.
        t.base = &block_(r.row, r.col);
        if (r.rows == 1) {
            t.count = r.cols;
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
    double* start = column_.fromBase ? &block_(0, 0) : &block_(r.row, r.col);
    switch (column_.staging) {
        case Staging::kNone: t = {start, s.count, s.type}; break;
        case Staging::kPack: {
            int size = 0;
            MPI_Pack_size(s.count, s.type, MPI_COMM_WORLD, &size);
            s.packed.assign(static_cast<std::size_t>(size), 0);
            t = {s.packed.data(), size, MPI_PACKED};
            break;
        }
        case Staging::kLimit:  // prepared above, rows and columns alike
        case Staging::kCopy:
            s.doubles.assign(static_cast<std::size_t>(r.rows) * static_cast<std::size_t>(r.cols),
                             0);
            t = {s.doubles.data(), r.rows * r.cols, MPI_DOUBLE};
            break;
    }
}

void Plan::beforeSend(int k) {
    Side& s = sends_[k];
    const Region& r = s.region;
    if (isRow(k)) {
        return;
    }
    if (column_.staging == Staging::kPack) {
        int position = 0;
        MPI_Pack(&block_(r.row, r.col), s.count, s.type, s.packed.data(),
                 static_cast<int>(s.packed.size()), &position, MPI_COMM_WORLD);
    } else if (column_.staging == Staging::kCopy) {
        std::size_t n = 0;
        for (int i = 0; i < r.rows; ++i) {
            for (int j = 0; j < r.cols; ++j) {
                s.doubles[n++] = block_(r.row + i, r.col + j);
            }
        }
    }
}

void Plan::afterReceive(int k) {
    Side& s = receives_[k];
    const Region& r = s.region;
    if (isRow(k)) {
        return;
    }
    if (column_.staging == Staging::kPack) {
        int position = 0;
        MPI_Unpack(s.packed.data(), static_cast<int>(s.packed.size()), &position,
                   &block_(r.row, r.col), s.count, s.type, MPI_COMM_WORLD);
    } else if (column_.staging == Staging::kCopy) {
        std::size_t n = 0;
        for (int i = 0; i < r.rows; ++i) {
            for (int j = 0; j < r.cols; ++j) {
                block_(r.row + i, r.col + j) = s.doubles[n++];
            }
        }
    }
}

MPI_Aint Plan::receiveOffset(int k) const {
    return static_cast<const double*>(receive[k].base) - &block_(0, 0);
}

}  // namespace halo
