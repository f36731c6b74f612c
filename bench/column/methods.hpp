// The ways of moving the column that column_bench compares, one entry each:
// how the column is described (a committed datatype, or none for the methods
// that move contiguous doubles), how a rank sends its column and receives the
// peer's, and where the received values land. Adding a method is adding an
// entry to kMethods (its tag is 100 + its place); the table, the CSV and the
// plot take it from there. Named elsewhere by hand: the ratios and the
// candidates for fastest (sweep.cpp), the checks' lists
// (tests/bench/output.sh), the tag order of the tests (BENCH_METHODS in
// tests/cmake/BenchTests.cmake) and docs/benchmarks.md.
#pragma once

#include <mpi.h>

#include <cstddef>

#include "endpoint.hpp"

namespace bench {

struct Method {
    const char* name;
    const char* description;
    // The type of one column of a matrix of m's shape, created and committed,
    // addressed from columnAddress(); nullptr for no datatype.
    MPI_Datatype (*describe)(const HPC::Matrix& m, int column);
    bool fromBase;  // the type starts at the matrix's first element, not the column's
    bool reuse;     // the endpoint commits the type once per shape
    void (*send)(Endpoint&, std::size_t self, int tag);
    void (*receive)(Endpoint&, std::size_t self, int tag);
    bool intoMatrix;  // the peer's column lands in the column of `in`
    bool viaLines;    // it passes through inLine as contiguous doubles
    bool candidate;   // a way to move a column, among which the fastest is named
    bool datatype;    // moved by a derived datatype, held to the datatype guidelines
};

extern const Method kMethods[];
extern const std::size_t kMethodCount;

// The method of that name; it must exist.
std::size_t methodIndex(const char* name);

// Where a method's type of the column of m starts.
double* columnAddress(const Method& method, HPC::Matrix& m, int column);

}  // namespace bench
