// Every rank talks to the others (a barrier and an allreduce), checks the sum
// and finalizes. Over UCX's TCP transport MPICH 4.0.2 then hangs inside
// MPI_Finalize from about five ranks on (in most runs), each rank's check line printed;
// the tests show that hang without the workaround and its end with it.
#include <mpi.h>

#include "harness/harness.hpp"

int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    MPI_Barrier(MPI_COMM_WORLD);
    int sum = 0;
    const int mine = rank + 1;
    MPI_Allreduce(&mine, &sum, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    check(sum, size * (size + 1) / 2);
    MPI_Finalize();
    return 0;
}
