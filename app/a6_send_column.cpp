// a6_send_column: rank 0 sends column 1 of its 3 x 3 matrix to rank 1 as one
// message described by a strided vector datatype, and both ranks check all
// nine elements of their own matrix.
#include <mpi.h>

#include <iostream>

#include "harness/harness.hpp"
#include "matrix/matrix.hpp"

int rank = 0;

HPC::Matrix createMatrix(int n) {
    HPC::Matrix m(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            m(i, j) = i * j + 2 * i + 1;
        }
    }
    return m;
}

// Moves column col of rank 0's m into column col of rank 1's m. Each side
// describes the column of its own matrix: dim1() doubles, dim2() apart.
void sendColumn(HPC::Matrix& m, int col) {
    const int rows = m.dim1();
    const int cols = m.dim2();

    MPI_Datatype columnType;
    MPI_Type_vector(rows, 1, cols, MPI_DOUBLE, &columnType);
    MPI_Type_commit(&columnType);

    MPI_Request request = MPI_REQUEST_NULL;
    if (rank == 0) {
        MPI_Isend(&m(0, col), 1, columnType, 1, 0, MPI_COMM_WORLD, &request);
    } else if (rank == 1) {
        MPI_Irecv(&m(0, col), 1, columnType, 0, 0, MPI_COMM_WORLD, &request);
    }
    MPI_Status status;
    MPI_Wait(&request, &status);

    MPI_Type_free(&columnType);
}

void sendColumnTest() {
    const int n = 3;
    HPC::Matrix m(n);
    if (rank == 0) {
        m = createMatrix(n);
    }

    sendColumn(m, 1);

    // Row-major order, the actual element first and its expected value second.
    auto checkAll = [&m](const int(&expected)[n][n]) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                check(m(i, j), expected[i][j]);
            }
        }
    };
    if (rank == 0) {
        // The send must leave the sender's matrix unchanged.
        const int expected[n][n] = {{1, 1, 1}, {3, 4, 5}, {5, 7, 9}};
        checkAll(expected);
    }
    if (rank == 1) {
        // Only column 1 has arrived; the rest is still zero.
        const int expected[n][n] = {{0, 1, 0}, {0, 4, 0}, {0, 7, 0}};
        checkAll(expected);
    }
}

int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);

    // The column goes from rank 0 to rank 1: a smaller job has no receiver.
    int size = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    if (size < 2) {
        std::cerr << "a6_send_column: needs at least 2 processes, got " << size << std::endl;
        MPI_Finalize();
        return 1;
    }

    sendColumnTest();

    MPI_Finalize();
    return 0;
}
