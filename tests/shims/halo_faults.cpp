// Profiling-interface shim that plants, in a6_halo_exchange's MPI calls,
// one of the faults a user writing a halo exchange could make, chosen by
// A6_HALO_FAULT; each must be caught with the case and cell it breaks:
//   swap    east and west swapped: MPI_Cart_shift over dimension 1 gives
//           the neighbours the wrong way round
//   off     the column one element off: every MPI_Type_vector starts one
//           double further on
//   corner  the corner phase skipped: a row of A6_ROW_WIDTH doubles, ghost
//           columns included, is sent and received by MPI_Sendrecv without
//           its first and last, the corners
//   past    one element written past what a receive covers: after each
//           MPI_Sendrecv of a contiguous row, the double after the row
// With A6_HALO_FAULT_AFTER=N, swap comes only after N calls of
// MPI_Cart_shift over dimension 1: a fault that the first cases' check
// cannot see, which shows only later, as in a benchmark's timed runs.
#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool planted(const char* fault) {
    const char* chosen = std::getenv("A6_HALO_FAULT");
    return chosen != nullptr && std::strcmp(chosen, fault) == 0;
}

int rowWidth() {
    const char* text = std::getenv("A6_ROW_WIDTH");
    return text != nullptr ? std::atoi(text) : -1;
}

}  // namespace

extern "C" {

int MPI_Cart_shift(MPI_Comm comm, int direction, int displacement, int* source, int* dest) {
    const int result = PMPI_Cart_shift(comm, direction, displacement, source, dest);
    static int shifts = 0;
    const char* after = std::getenv("A6_HALO_FAULT_AFTER");
    if (planted("swap") && direction == 1 && ++shifts > (after != nullptr ? std::atoi(after) : 0)) {
        const int swapped = *source;
        *source = *dest;
        *dest = swapped;
    }
    return result;
}

int MPI_Type_vector(int count, int length, int stride, MPI_Datatype old, MPI_Datatype* type) {
    if (!planted("off")) {
        return PMPI_Type_vector(count, length, stride, old, type);
    }
    MPI_Datatype inner;
    PMPI_Type_vector(count, length, stride, old, &inner);
    int one = 1;
    MPI_Aint shift = sizeof(double);
    const int result = PMPI_Type_create_struct(1, &one, &shift, &inner, type);
    PMPI_Type_free(&inner);
    return result;
}

int MPI_Sendrecv(const void* sendbuf, int sendcount, MPI_Datatype sendtype, int dest, int sendtag,
                 void* recvbuf, int recvcount, MPI_Datatype recvtype, int source, int recvtag,
                 MPI_Comm comm, MPI_Status* status) {
    const bool row = sendtype == MPI_DOUBLE && recvtype == MPI_DOUBLE && sendcount == rowWidth() &&
                     recvcount == rowWidth();
    if (planted("corner") && row) {
        return PMPI_Sendrecv(static_cast<const double*>(sendbuf) + 1, sendcount - 2, sendtype, dest,
                             sendtag, static_cast<double*>(recvbuf) + 1, recvcount - 2, recvtype,
                             source, recvtag, comm, status);
    }
    const int result = PMPI_Sendrecv(sendbuf, sendcount, sendtype, dest, sendtag, recvbuf,
                                     recvcount, recvtype, source, recvtag, comm, status);
    if (planted("past") && row && source != MPI_PROC_NULL) {
        static_cast<double*>(recvbuf)[recvcount] = 0.5;
    }
    return result;
}

}  // extern "C"
