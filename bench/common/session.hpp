// What both benchmarks do around their measurements, on every rank of the
// job: learn where each rank runs, agree that the CSV file can be written,
// and say why ranks sharing one core are not measured.
#pragma once

#include <mpi.h>

#include <fstream>
#include <string>
#include <vector>

#include "placement.hpp"

namespace bench {

// Every rank's placement, in rank order, on every rank.
std::vector<Placement> gatherPlacements(MPI_Comm comm);

// One running kernel, whatever the host names say.
bool sameMachine(const Placement& a, const Placement& b);

// Opens path on rank 0, when one is given; false on every rank when rank 0
// cannot write it, after "PROGRAM: cannot write PATH" on standard error.
bool openCsv(std::ofstream& csv, const std::string& path, const char* program, MPI_Comm comm);

// Why ranks that share one core are refused, and what to do instead: said
// after what they share.
extern const char* const kSharedCoreAdvice;

}  // namespace bench
