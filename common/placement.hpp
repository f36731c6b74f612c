// Where a rank runs: its host, the running kernel (one per machine, the same
// in every namespace of it), the CPUs it may run on, and the library's word
// on binding where the launcher leaves one. Ranks of one machine that
// together can run on fewer CPUs than there are of them take turns at the
// scheduler's tick while the waiting ones spin: figures measure that, not
// the methods.
#pragma once

#include <mpi.h>

#include <cstddef>
#include <string>
#include <vector>

namespace a6 {

struct Placement {
    std::string host;     // the processor name
    std::string machine;  // the kernel's boot id
    std::vector<int> cpus;
    std::vector<int> cores;  // the core of each CPU, in the same order
    std::string binding;     // as the launcher says, or empty
};

// This process's placement, read from the system and the environment.
Placement localPlacement(const std::string& host);

// "0-3,8,10-11" for {0, 1, 2, 3, 8, 10, 11}; "none" for no CPU.
std::string cpuList(std::vector<int> cpus);

// "# rank 3: host vm, CPUs 2-3, binding: not reported by the launcher", the
// header line every program prints for each rank.
std::string placementLine(std::size_t rank, const Placement& p);

// One running kernel, whatever the host names say.
bool sameMachine(const Placement& a, const Placement& b);

// How many of the ranks run on the machine of ranks[rank], itself included.
int ranksOnMachine(const std::vector<Placement>& ranks, std::size_t rank);

// Ranks of one machine that together may run on fewer CPUs than there are
// of them, in rank order: so that no placement gives each a CPU of its own
// (one rank on CPUs 2-3 and two more on CPU 2 alone is such a set, though
// the three masks differ). Empty when every rank can have its own CPU.
std::vector<std::size_t> crowdedRanks(const std::vector<Placement>& ranks);

// "ranks 0, 1 and 2 can only run on CPUs 2-3 of one machine (hosts a, b):
// 3 ranks for 2 CPUs", for the ranks crowdedRanks found; empty for none.
std::string crowdedText(const std::vector<Placement>& ranks);

// Every rank's placement, in rank order, on every rank of comm.
std::vector<Placement> gatherPlacements(MPI_Comm comm);

// One text line and back, for sending a placement to another rank.
std::string serialise(const Placement& p);
Placement deserialise(const std::string& text);

}  // namespace a6
