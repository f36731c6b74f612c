/*
 * Times blocks of round trips between two ranks and checks by value that each block moved the
 * right column. prepareShape fills the matrices once per shape; each timedBlock then writes new
 * values into the moved column and the line buffers, runs the exchange and compares the outcome;
 * validateShape ends the shape by checking the elements outside the moved column. Both ranks must
 * make the same calls in the same order with the same serial, because they meet in collectives and
 * each computes from the serial what its peer sent.
 */
#include "pingpong.hpp"

#include <iostream>
#include <sstream>
#include <string>

#include "methods.hpp"

namespace bench {

namespace {

// Marks an element that no message has written. pattern starts at 1e9 and columnValue lies below
// -1, so neither yields it, and -0.5 is exact in binary.
constexpr double kSentinel = -0.5;

// Distinct for every element, rank and block, and from the sentinel.
double pattern(int rank, int i, int j, int cols) {
    // Rank 1's element (2, 3) of a 4-column matrix holds 2e9 + 2 * 4 + 3 = 2000000011.
    return (rank + 1) * 1e9 + static_cast<double>(i) * cols + j;
}
double columnValue(int rank, int i, int serial) {
    // Row 5 of block 0 is -1000006 on rank 0 and -1000006.25 on rank 1. Rows stay below a million,
    // so one block's values do not run into the next one's.
    return -1.0 - i - 1e6 * (serial + 1) - 0.25 * rank;
}

// who: the method, or nullptr once all of them have run on the shape.
[[noreturn]] void wrongResult(const Endpoint& e, const char* who, const std::string& where,
                              double got, double want) {
    std::ostringstream out;
    // 17 significant digits tell any two doubles apart, so got and want cannot print alike.
    out.precision(17);
    out << "column_bench: " << (who != nullptr ? who : "a method") << " at " << e.rows << "x"
        << e.out.dim2() << (who != nullptr ? " moved the wrong data" : " wrote outside the column")
        << ": rank " << e.rank << " " << where << " is " << got << ", expected " << want;
    throw WrongResult(out.str());
}

// Runs a check on both ranks and has them agree: if either finds a wrong
// element, it says which, and both throw.
template <typename Check>
void agreeOn(Check check) {
    std::string error;
    // The exception is held back until after the reduction; a rank that left here would keep its
    // peer waiting in MPI_Allreduce.
    try {
        check();
    } catch (const WrongResult& wrong) {
        error = wrong.what();
    }
    int ok = error.empty() ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &ok, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (ok == 0) {
        if (!error.empty()) {
            std::cerr << error << std::endl;
        }
        // On a rank whose own check passed, the exception's text is empty.
        throw WrongResult(error);
    }
}

std::string element(const char* matrix, int i, int j) {
    return std::string("matrix ") + matrix + " (" + std::to_string(i) + ", " + std::to_string(j) +
           ")";
}

// where() names the element; it is only worked out for a wrong one.
template <typename Where>
void expect(const Endpoint& e, const char* who, double got, double want, Where where) {
    // Exact comparison is right here: values are moved, not computed, and a NaN also counts as
    // wrong.
    if (got != want) {
        wrongResult(e, who, where(), got, want);
    }
}

// The new serial and the reset to the sentinel keep data left by an earlier block from passing as
// this one's.
void prepareBlock(Endpoint& e, int serial) {
    for (int i = 0; i < e.rows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        e.out(i, e.column) = columnValue(e.rank, i, serial);
        e.outLine[k] = columnValue(e.rank, i, serial);
        e.in(i, e.column) = kSentinel;
        e.inLine[k] = kSentinel;
    }
}

// What the block must leave: the peer's column where the method delivers it,
// the sentinel where it does not, this rank's own column and line unchanged,
// and the columns beside the moved one untouched.
void validateBlock(const Endpoint& e, std::size_t method, int serial) {
    const Method& m = kMethods[method];
    const char* who = m.name;
    const int cols = e.out.dim2();
    for (int i = 0; i < e.rows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double peerValue = columnValue(e.peer, i, serial);
        // A datatype or packed method fills the matrix column alone, a contiguous one the line
        // alone, and a copied one both.
        expect(e, who, e.in(i, e.column), m.intoMatrix() ? peerValue : kSentinel,
               [&] { return element("in", i, e.column); });
        expect(e, who, e.inLine[k], m.viaLines() ? peerValue : kSentinel,
               [&] { return "receive buffer element " + std::to_string(i); });
        expect(e, who, e.out(i, e.column), columnValue(e.rank, i, serial),
               [&] { return element("out", i, e.column); });
        expect(e, who, e.outLine[k], columnValue(e.rank, i, serial),
               [&] { return "send buffer element " + std::to_string(i); });
        // Looking only at the neighbours keeps the check proportional to the rows; column 0 has
        // just a right neighbour, and a one-column matrix none.
        for (int j : {e.column - 1, e.column + 1}) {
            if (j >= 0 && j < cols) {
                expect(e, who, e.in(i, j), kSentinel, [&] { return element("in", i, j); });
                expect(e, who, e.out(i, j), pattern(e.rank, i, j, cols),
                       [&] { return element("out", i, j); });
            }
        }
    }
}

void roundTrip(Endpoint& e, std::size_t method, int tag) {
    // The ranks go in opposite order, so each send has its receive on the other side.
    if (e.rank == 0) {
        sendColumn(e, method, tag);
        receiveColumn(e, method, tag);
    } else {
        receiveColumn(e, method, tag);
        sendColumn(e, method, tag);
    }
}

}  // namespace

void prepareShape(Endpoint& e) {
    const int cols = e.out.dim2();
    for (int i = 0; i < e.rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            e.out(i, j) = pattern(e.rank, i, j, cols);
            e.in(i, j) = kSentinel;
        }
    }
}

double timedBlock(Endpoint& e, std::size_t method, int warmup, int iterations, int serial) {
    const int tag = kTagBase + static_cast<int>(method);
    prepareBlock(e, serial);
    for (int k = 0; k < warmup; ++k) {
        roundTrip(e, method, tag);
    }
    // Lines the ranks up after the warm-up, so that the clock does not start while the peer is
    // still finishing it.
    MPI_Barrier(MPI_COMM_WORLD);
    const double start = MPI_Wtime();
    for (int k = 0; k < iterations; ++k) {
        roundTrip(e, method, tag);
    }
    const double elapsed = MPI_Wtime() - start;
    // Runs once the clock has been read, so checking costs no measured time.
    agreeOn([&] { validateBlock(e, method, serial); });
    // 10000 round trips in 0.02 s give 0.02 / 20000 * 1e6 = 1 microsecond. iterations must be at
    // least 1.
    double latency = elapsed / (2.0 * iterations) * 1e6;
    MPI_Bcast(&latency, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    return latency;
}

void validateShape(Endpoint& e) {
    agreeOn([&] {
        const int cols = e.out.dim2();
        for (int i = 0; i < e.rows; ++i) {
            for (int j = 0; j < cols; ++j) {
                // The blocks rewrite this column with values of their own, so the pattern no
                // longer holds there.
                if (j == e.column) {
                    continue;
                }
                expect(e, nullptr, e.in(i, j), kSentinel, [&] { return element("in", i, j); });
                expect(e, nullptr, e.out(i, j), pattern(e.rank, i, j, cols),
                       [&] { return element("out", i, j); });
            }
        }
    });
}

}  // namespace bench
