// Profiling-interface shim, preloaded into a job to break the transfer from
// outside the program: every vector type becomes its first row, one
// contiguous block of count elements, instead of a strided column.
#include <mpi.h>

extern "C" int MPI_Type_vector(int count, int /*blocklength*/, int stride, MPI_Datatype oldtype,
                               MPI_Datatype* newtype) {
    return PMPI_Type_vector(1, count, stride, oldtype, newtype);
}
