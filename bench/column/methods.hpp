// The ways of moving the column that column_bench compares, one entry each:
// how the column is described (a committed datatype, or none for the methods
// that move contiguous doubles), how a rank sends its column and receives the
// peer's, and where the received values land. Adding a method is adding an
// entry to kMethods (its tag is 100 + its place), by its way and its type;
// the table, the ratios, the candidates for fastest, the guidelines, the CSV
// and the plot take it from there, and the tests read the tag order from
// the table (BENCH_METHODS in tests/cmake/BenchTests.cmake). Named elsewhere
// by hand: docs/benchmarks.md.
#pragma once

#include <mpi.h>

#include <cstddef>

#include "endpoint.hpp"

namespace bench {

// How a method moves the column: a datatype created, committed and freed
// around every send and receive; one committed once per shape and reused;
// packed with it into an MPI_PACKED buffer, a contiguous send, unpacked; a
// copy loop into contiguous doubles and out; or doubles already contiguous
// on both sides, which move no column (the lower bound).
enum class Way { kPerCall, kCommitted, kPacked, kCopied, kContiguous };

// A datatype of one column of a matrix of m's shape, created and committed,
// addressed from the column's first element or, fromBase, from the
// matrix's.
struct ColumnType {
    MPI_Datatype (*describe)(const HPC::Matrix& m, int column);
    bool fromBase;
};

struct Method {
    const char* name;
    const char* label;  // its name in a ratio's label
    const char* description;
    Way way;
    const ColumnType* type;  // nullptr: no datatype (copied, contiguous)

    // The endpoint commits the type once per shape.
    bool reuse() const { return way == Way::kCommitted || way == Way::kPacked; }
    // The peer's column lands in the column of `in`.
    bool intoMatrix() const { return way != Way::kContiguous; }
    // It passes through inLine as contiguous doubles.
    bool viaLines() const { return way == Way::kCopied || way == Way::kContiguous; }
    // A way to move a column, among which the fastest is named.
    bool candidate() const { return way != Way::kContiguous; }
    // Moved by a derived datatype, held to the datatype guidelines.
    bool datatype() const { return way == Way::kPerCall || way == Way::kCommitted; }
};

extern const Method kMethods[];
extern const std::size_t kMethodCount;

// The method of that name; it must exist.
std::size_t methodIndex(const char* name);

// Where a method's type of the column of m starts.
double* columnAddress(const Method& method, HPC::Matrix& m, int column);

// Sends the rank's column to the peer, and receives the peer's, as the
// method at that place of kMethods does, with that tag.
void sendColumn(Endpoint& e, std::size_t method, int tag);
void receiveColumn(Endpoint& e, std::size_t method, int tag);

}  // namespace bench
