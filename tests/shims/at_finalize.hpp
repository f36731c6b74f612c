// For the counting shims: their judge runs when MPI_Finalize frees
// MPI_COMM_SELF's attributes, its first act, so that a shim wraps no
// MPI_Finalize and stacks with shims that do. Called at each count; only
// the first call sets the attribute.
#pragma once

#include <mpi.h>

namespace shims {

inline void judgeAtFinalize(MPI_Comm_delete_attr_function* judge) {
    static bool watching = false;
    if (!watching) {
        int key = MPI_KEYVAL_INVALID;
        PMPI_Comm_create_keyval(MPI_COMM_NULL_COPY_FN, judge, &key, nullptr);
        PMPI_Comm_set_attr(MPI_COMM_SELF, key, nullptr);
        // The attribute keeps the key alive until MPI_Finalize deletes it.
        PMPI_Comm_free_keyval(&key);
        watching = true;
    }
}

}  // namespace shims
