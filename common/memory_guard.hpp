// Whether a shape's matrices fit before anything is allocated: the bytes a
// rank needs against what its node can still give (shared by the ranks on
// it) and what its address-space limit leaves. The arithmetic is pure; the
// facts come from /proc and the cgroup files (readMemoryFacts).
#pragma once

#include <mpi.h>

#include <limits>
#include <string>

namespace a6 {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

struct MemoryFacts {
    double nodeAvailable = kUnlimited;     // bytes: MemAvailable, or less under a cgroup limit
    double addressSpaceLeft = kUnlimited;  // bytes this process may still map
};

// What one rank allocates for a rows x cols shape: a matrix to send from, one
// to receive into, and four page-aligned buffers of one column each (a line
// and a pack buffer for each direction). The MPI library's own needs come on
// top.
double bytesPerRank(int rows, int cols, long pageSize);

// Empty when the shape fits; otherwise why not, for a message. ranksOnNode
// is how many of the job's ranks share this rank's node, and its memory.
std::string refusal(double needPerRank, int ranksOnNode, const MemoryFacts& facts, int rank,
                    const std::string& node);

// From the text of /proc/meminfo: MemAvailable in bytes (the file counts kB).
double memAvailable(const std::string& meminfo);

// From a cgroup's limit and usage files, v2 (memory.max, memory.current) or
// v1 (memory.limit_in_bytes, memory.usage_in_bytes): the bytes left under the
// limit. "max", and v1's page-rounded largest value, mean no limit.
double cgroupHeadroom(const std::string& limit, const std::string& usage);

// The facts of this process, read from /proc, /sys/fs/cgroup and getrlimit.
MemoryFacts readMemoryFacts();

// The same facts read below root (root + "/proc/meminfo", ...), with the
// address-space limit given (kUnlimited for none) and the pages already
// mapped taken from root + "/proc/self/statm": how readMemoryFacts reads
// them, for a made-up tree.
MemoryFacts memoryFactsUnder(const std::string& root, double addressSpaceLimit, long pageSize);

// Each rank's refusal line (empty when its shapes fit) agreed over comm:
// true on every rank when none refused; otherwise false on every rank, after
// the lowest refusing rank alone printed its line on standard error.
bool agreeOnRefusal(const std::string& line, MPI_Comm comm);

// "1.5 GiB"
std::string gib(double bytes);

}  // namespace a6
