/*
 * Works out how much memory a rank's matrices need and whether the machine, the control group and
 * the address-space limit leave enough. readMemoryFacts passes the process's limit to
 * memoryFactsUnder, which reads the system's files; refusal compares a need with those facts and
 * returns a reason, or an empty string if it fits. agreeOnRefusal then turns the ranks' separate
 * answers into one. Amounts are bytes held as doubles, and kUnlimited stands for a limit that is
 * not set or cannot be read.
 */
#include "memory_guard.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace a6 {

namespace {

// With 4096-byte pages, 8000 bytes become 8192, and 0 bytes still count as one page.
double pageRounded(double bytes, long pageSize) {
    const double page = static_cast<double>(pageSize);
    return std::max(1.0, std::ceil(bytes / page)) * page;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A whole non-negative number, or nothing.
bool parseBytes(const std::string& text, double& bytes) {
    std::istringstream in(text);
    unsigned long long value = 0;
    // Text such as "max" fails here and leaves bytes unchanged; a newline after the digits does no
    // harm.
    if (!(in >> value)) {
        return false;
    }
    bytes = static_cast<double>(value);
    return true;
}

}  // namespace

double bytesPerRank(int rows, int cols, long pageSize) {
    // The cast comes first so the product is not computed in int, which 50000 x 50000 would
    // overflow where int has 32 bits. For 1000 x 1000 and 4096-byte pages the result is 2 *
    // 8000000 + 4 * 8192 = 16032768 bytes.
    const double matrix = static_cast<double>(rows) * cols * sizeof(double);
    const double column = static_cast<double>(rows) * sizeof(double);
    return 2 * matrix + 4 * pageRounded(column, pageSize);
}

std::string refusal(double needPerRank, int ranksOnNode, const MemoryFacts& facts, int rank,
                    const std::string& node) {
    // Memory is shared by the node's ranks, while the address-space limit below holds for one
    // process. At 6 GiB per rank, two ranks need 12 GiB and are refused if 10 GiB is available,
    // though one would fit.
    const double onNode = needPerRank * ranksOnNode;
    if (onNode > facts.nodeAvailable) {
        return "the matrices of its " + std::to_string(ranksOnNode) + " rank(s) on " + node +
               " need " + gib(onNode) + ", " + gib(facts.nodeAvailable) + " is available";
    }
    if (needPerRank > facts.addressSpaceLeft) {
        return "its matrices need " + gib(needPerRank) + ", rank " + std::to_string(rank) +
               "'s address-space limit leaves " + gib(facts.addressSpaceLeft);
    }
    return {};
}

double memAvailable(const std::string& meminfo) {
    std::istringstream in(meminfo);
    std::string key;
    std::string unit;
    double amount = 0;
    while (in >> key >> amount) {
        // Swallows the unit and line end; otherwise "kB" would be read as the next key.
        std::getline(in, unit);
        if (key == "MemAvailable:") {
            // The file counts in units of 1024 bytes.
            return amount * 1024;
        }
    }
    return kUnlimited;
}

double cgroupHeadroom(const std::string& limit, const std::string& usage) {
    double max = 0;
    double used = 0;
    if (!parseBytes(limit, max) || !parseBytes(usage, used)) {
        return kUnlimited;  // "max", or no such files
    }
    // cgroup v1 without a limit reports LONG_MAX rounded down to a page.
    if (max >= 0x7FFFFFFFFFFFF000ULL) {
        return kUnlimited;
    }
    // Negative when usage is already above the limit, and then any need is refused.
    return max - used;
}

// root is put before every path read here; readMemoryFacts passes an empty one to get the running
// system's files.
MemoryFacts memoryFactsUnder(const std::string& root, double addressSpaceLimit, long pageSize) {
    MemoryFacts facts;
    facts.nodeAvailable = memAvailable(slurp(root + "/proc/meminfo"));

    // /proc/self/cgroup: "0::/path" under v2, "N:memory:/path" under v1.
    std::istringstream cgroups(slurp(root + "/proc/self/cgroup"));
    std::string line;
    while (std::getline(cgroups, line)) {
        // For "0::/a/b" the colons are at 1 and 2, so controllers is empty and path is "/a/b".
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        double headroom = kUnlimited;
        if (controllers.empty()) {
            const std::string dir = root + "/sys/fs/cgroup" + path;
            headroom = cgroupHeadroom(slurp(dir + "/memory.max"), slurp(dir + "/memory.current"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            // The commas added around the list make only the whole name match, as in "cpu,memory".
            const std::string dir = root + "/sys/fs/cgroup/memory" + path;
            headroom = cgroupHeadroom(slurp(dir + "/memory.limit_in_bytes"),
                                      slurp(dir + "/memory.usage_in_bytes"));
        }
        // The tightest bound wins; a line for other controllers still has kUnlimited and changes
        // nothing.
        facts.nodeAvailable = std::min(facts.nodeAvailable, headroom);
    }

    if (addressSpaceLimit != kUnlimited) {
        std::istringstream statm(slurp(root + "/proc/self/statm"));
        double pages = 0;
        // The first number in statm is the process's total virtual size in pages, which already
        // counts against the limit.
        statm >> pages;
        facts.addressSpaceLeft = addressSpaceLimit - pages * static_cast<double>(pageSize);
    }
    return facts;
}

MemoryFacts readMemoryFacts() {
    rlimit limit{};
    double addressSpace = kUnlimited;
    // rlim_cur is the soft limit, the one the kernel enforces.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        addressSpace = static_cast<double>(limit.rlim_cur);
    }
    return memoryFactsUnder("", addressSpace, sysconf(_SC_PAGESIZE));
}

// Collective: every rank of comm must call it, with an empty line if it has no objection. Such a
// rank offers size, which is above any rank, so the minimum is the lowest refusing rank. With 4
// ranks where 1 and 3 refuse, the values 4, 1, 4, 3 give 1: rank 1 alone prints, and all return
// false.
bool agreeOnRefusal(const std::string& line, MPI_Comm comm) {
    int rank = 0;
    int size = 0;
    MPI_Comm_rank(comm, &rank);
    MPI_Comm_size(comm, &size);
    int first = line.empty() ? size : rank;
    MPI_Allreduce(MPI_IN_PLACE, &first, 1, MPI_INT, MPI_MIN, comm);
    if (first == rank) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
    return first == size;
}

// Rounds to one decimal, so two slightly different amounts can read the same in a refusal.
std::string gib(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    return text;
}

}  // namespace a6
