// The library's name and version as the programs shorten them from the
// first line of MPI_Get_library_version: the number for reports, the name
// and number for progress lines, on the lines the three libraries here
// print, and on a line without a number.
#include <gtest/gtest.h>

#include <string>

#include "common/mpi_library.hpp"

namespace {

struct Line {
    const char* line;
    const char* number;
    const char* name;
};

const Line kLines[] = {
    {"Open MPI v4.1.4, package: Debian OpenMPI, ident: 4.1.4, repo rev: v4.1.4, May 26, 2022",
     "4.1.4", "Open MPI 4.1.4"},
    {"MPICH Version:      4.0.2", "4.0.2", "MPICH 4.0.2"},
    {"MPICH Version:\t5.1.0a1", "5.1.0a1", "MPICH 5.1.0a1"},
    {"Intel(R) MPI Library 2021.5 for Linux* OS", "2021.5", "Intel(R) MPI Library 2021.5"},
    {"Some MPI", "", "Some MPI"},
};

class LibraryLine : public testing::TestWithParam<Line> {};

TEST_P(LibraryLine, GivesItsNumberAndShortName) {
    EXPECT_EQ(a6::versionNumber(GetParam().line), GetParam().number);
    EXPECT_EQ(a6::libraryName(GetParam().line), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Lines, LibraryLine, testing::ValuesIn(kLines));

}  // namespace
