// Profiling-interface shim: MPI_Type_free does nothing, so every committed
// vector type leaks. A memory checker that misses this is muted.
#include <mpi.h>

extern "C" int MPI_Type_free(MPI_Datatype* datatype) {
    *datatype = MPI_DATATYPE_NULL;
    return MPI_SUCCESS;
}
