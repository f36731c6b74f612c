// A file that rank 0 alone writes (a CSV, a report), opened before any work
// so that a path it cannot write ends the job at once, on every rank.
#pragma once

#include <mpi.h>

#include <fstream>
#include <string>

namespace a6 {

// Opens path on rank 0, when one is given; false on every rank when rank 0
// cannot write it, after "PROGRAM: cannot write PATH: WHY" on standard error.
bool openOnRankZero(std::ofstream& file, const std::string& path, const char* program,
                    MPI_Comm comm);

}  // namespace a6
