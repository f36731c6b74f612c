// The program's sendColumn over matrices other than its own 3 x 3: every
// column of every shape in the table, so a column type with its count and
// stride swapped, or built from the wrong dimension, moves the wrong
// elements. Runs as a 2-process job; rank 1 prints one line per column moved,
// rank 0 prints only if the send changed its matrix.
#include <iostream>

#include "shapes.hpp"

// The program itself, with its entry point renamed so this one drives it.
#define main a6_send_column_main
#include "app/a6_send_column.cpp"
#undef main

namespace {

// The first element of m that differs from want(i, j), or none.
template <typename Want>
bool reportFirstDifference(const HPC::Matrix& m, const char* what, Want want) {
    for (int i = 0; i < m.dim1(); ++i) {
        for (int j = 0; j < m.dim2(); ++j) {
            if (m(i, j) != want(i, j)) {
                std::cout << what << "(" << i << ", " << j << ") is " << m(i, j) << ", expected "
                          << want(i, j) << std::endl;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);

    for (const shapes::Shape s : shapes::kShapes) {
        for (int col = 0; col < s.cols; ++col) {
            HPC::Matrix m(s.rows, s.cols);
            if (rank == 0) {
                for (int i = 0; i < s.rows; ++i) {
                    for (int j = 0; j < s.cols; ++j) {
                        m(i, j) = shapes::pattern(i, j);
                    }
                }
            }

            sendColumn(m, col);

            std::cout.flush();
            if (rank == 0) {
                reportFirstDifference(m, "rank 0 changed: ", shapes::pattern);
            } else if (rank == 1) {
                std::cout << s.rows << "x" << s.cols << " column " << col << ": ";
                const bool differs = reportFirstDifference(
                    m, "", [col](int i, int j) { return j == col ? shapes::pattern(i, j) : 0.0; });
                if (!differs) {
                    std::cout << "moved" << std::endl;
                }
            }
        }
    }

    MPI_Finalize();
    return 0;
}
