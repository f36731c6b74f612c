// Where a rank runs: its host, the running kernel (one per machine, the same
// in every namespace of it), the CPUs it may run on, and the library's word
// on binding where the launcher leaves one. Two ranks of one machine that can
// only run on one and the same core take turns at the scheduler's tick while
// the waiting one spins: their figures measure that, not the methods.
#pragma once

#include <string>
#include <vector>

namespace bench {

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

// Both on one machine, and every CPU either may run on is of one core.
bool shareOneCore(const Placement& a, const Placement& b);

// One text line and back, for sending a placement to another rank.
std::string serialise(const Placement& p);
Placement deserialise(const std::string& text);

}  // namespace bench
