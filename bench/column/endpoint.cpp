/*
 * Sets up and tears down one rank's state for exchanging a column of one shape: reusable datatypes
 * are built once from the outgoing matrix, one of them sizes the packing buffers, and all are
 * freed with the endpoint.
 */
#include "endpoint.hpp"

#include "methods.hpp"

namespace bench {

namespace {

std::vector<MPI_Datatype> committedTypes(const HPC::Matrix& m, int column) {
    std::vector<MPI_Datatype> types(kMethodCount, MPI_DATATYPE_NULL);
    for (std::size_t k = 0; k < kMethodCount; ++k) {
        if (kMethods[k].type != nullptr && kMethods[k].reuse()) {
            types[k] = kMethods[k].type->describe(m, column);
        }
    }
    return types;
}

int packSize(MPI_Datatype type) {
    int size = 0;
    MPI_Pack_size(1, type, MPI_COMM_WORLD, &size);
    return size;
}

}  // namespace

// The initializers depend on the members' declaration order: types reads out, packedSize reads
// types, and the packed buffers read packedSize. With peer as 1 - rank, only ranks 0 and 1 can
// pair.
Endpoint::Endpoint(int rank_, Shape shape, int column_, std::size_t pageSize)
    : rank(rank_), peer(1 - rank_), rows(shape.rows), column(column_), out(shape.rows, shape.cols),
      in(shape.rows, shape.cols), types(committedTypes(out, column_)),
      packedSize(packSize(types[methodIndex("pack")])),
      outLine(static_cast<std::size_t>(shape.rows), pageSize),
      inLine(static_cast<std::size_t>(shape.rows), pageSize),
      outPacked(static_cast<std::size_t>(packedSize), pageSize),
      inPacked(static_cast<std::size_t>(packedSize), pageSize) {}

// Must run before MPI_Finalize. Null slots are skipped because MPI_Type_free rejects
// MPI_DATATYPE_NULL.
Endpoint::~Endpoint() {
    for (MPI_Datatype& type : types) {
        if (type != MPI_DATATYPE_NULL) {
            MPI_Type_free(&type);
        }
    }
}

}  // namespace bench
