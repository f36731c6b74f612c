/*
 * Writes one matrix element by indices, then checks it through raw storage.
 */
#include <harness/harness.hpp>
#include <matrix/matrix.hpp>

int main() {
    HPC::Matrix m(2, 3);
    m(1, 2) = 6.0;
    // Row-major: (1, 2) is at 2 + 1 * 3 = 5.
    check(m.data()[5], 6);
}
