/*
 * Sets up one side of a two-rank exchange: matrices, column datatype and buffers.
 */
#include "endpoint.hpp"

namespace bench {

namespace {

int packSize(MPI_Datatype type) {
    int size = 0;
    MPI_Pack_size(1, type, MPI_COMM_WORLD, &size);
    return size;
}

}  // namespace

MPI_Datatype columnTypeOf(const HPC::Matrix& m) {
    MPI_Datatype type;
    // One double from each of dim1() rows, dim2() doubles apart: for 3 by 4, offsets 0, 4 and 8.
    MPI_Type_vector(m.dim1(), 1, m.dim2(), MPI_DOUBLE, &type);
    MPI_Type_commit(&type);
    return type;
}

Endpoint::Endpoint(int rank_, Shape shape, int column_, std::size_t pageSize)
    : rank(rank_),
      peer(1 - rank_),
      rows(shape.rows),
      column(column_),
      out(shape.rows, shape.cols),
      in(shape.rows, shape.cols),
      columnType(columnTypeOf(out)),
      packedSize(packSize(columnType)),
      outLine(static_cast<std::size_t>(shape.rows), pageSize),
      inLine(static_cast<std::size_t>(shape.rows), pageSize),
      outPacked(static_cast<std::size_t>(packedSize), pageSize),
      inPacked(static_cast<std::size_t>(packedSize), pageSize) {}

// Must run before MPI_Finalize, since it calls MPI to release the type the constructor committed.
Endpoint::~Endpoint() { MPI_Type_free(&columnType); }

}  // namespace bench
