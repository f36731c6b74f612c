// Profiling-interface shim that counts the derived datatypes a rank makes
// and frees: at MPI_Finalize, a rank that made more than it freed says so on
// standard error ("datatypes never freed"), which fails the job's judge. A
// leaked datatype is no memory error a checker sees: the libraries keep
// every type they handed out reachable. The count is judged when
// MPI_Finalize frees MPI_COMM_SELF's attributes, its first act, so the shim
// wraps no MPI_Finalize and stacks with shims that do.
#include <mpi.h>

#include <cstdio>

#include "at_finalize.hpp"

namespace {

long made = 0;
long freed = 0;

int judge(MPI_Comm, int, void*, void*) {
    if (made != freed) {
        int rank = 0;
        PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
        std::fprintf(stderr,
                     "type_balance: rank %d made %ld datatypes and freed %ld: %ld datatypes "
                     "never freed\n",
                     rank, made, freed, made - freed);
        std::fflush(stderr);
    }
    return MPI_SUCCESS;
}

int counted(int result) {
    if (result == MPI_SUCCESS) {
        ++made;
        shims::judgeAtFinalize(judge);
    }
    return result;
}

}  // namespace

extern "C" {

int MPI_Type_contiguous(int count, MPI_Datatype old, MPI_Datatype* type) {
    return counted(PMPI_Type_contiguous(count, old, type));
}

int MPI_Type_vector(int count, int length, int stride, MPI_Datatype old, MPI_Datatype* type) {
    return counted(PMPI_Type_vector(count, length, stride, old, type));
}

int MPI_Type_create_hvector(int count, int length, MPI_Aint stride, MPI_Datatype old,
                            MPI_Datatype* type) {
    return counted(PMPI_Type_create_hvector(count, length, stride, old, type));
}

int MPI_Type_indexed(int count, const int lengths[], const int displacements[], MPI_Datatype old,
                     MPI_Datatype* type) {
    return counted(PMPI_Type_indexed(count, lengths, displacements, old, type));
}

int MPI_Type_create_indexed_block(int count, int length, const int displacements[],
                                  MPI_Datatype old, MPI_Datatype* type) {
    return counted(PMPI_Type_create_indexed_block(count, length, displacements, old, type));
}

int MPI_Type_create_struct(int count, const int lengths[], const MPI_Aint displacements[],
                           const MPI_Datatype types[], MPI_Datatype* type) {
    return counted(PMPI_Type_create_struct(count, lengths, displacements, types, type));
}

int MPI_Type_create_subarray(int dims, const int sizes[], const int subsizes[], const int starts[],
                             int order, MPI_Datatype old, MPI_Datatype* type) {
    return counted(PMPI_Type_create_subarray(dims, sizes, subsizes, starts, order, old, type));
}

int MPI_Type_create_resized(MPI_Datatype old, MPI_Aint lb, MPI_Aint extent, MPI_Datatype* type) {
    return counted(PMPI_Type_create_resized(old, lb, extent, type));
}

int MPI_Type_dup(MPI_Datatype old, MPI_Datatype* type) {
    return counted(PMPI_Type_dup(old, type));
}

int MPI_Type_free(MPI_Datatype* type) {
    const int result = PMPI_Type_free(type);
    if (result == MPI_SUCCESS) {
        ++freed;
    }
    return result;
}

}  // extern "C"
