/*
 * Works out where each rank may run and whether the ranks sharing a machine can each have a CPU of
 * their own. localPlacement asks the kernel and the environment about the calling process alone.
 * gatherPlacements turns that answer into text with serialise, exchanges the texts and rebuilds
 * them with deserialise, so that every rank holds the same vector, indexed by rank. The crowding
 * functions then need no communication: they work on that vector, and crowdedRanks treats it as a
 * matching of ranks to CPUs.
 */
#include "placement.hpp"

#include <sched.h>

// Open MPI's affinity extension, where its mpi-ext.h declares it.
#if defined(OPEN_MPI) && __has_include(<mpi-ext.h>)
#include <mpi-ext.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace a6 {

namespace {

// Empty when the file cannot be opened or its first line is blank; callers take that as "not
// known".
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A CPU's core as the kernel numbers it: package and core id; the CPU
// itself where the topology cannot be read.
int coreOf(int cpu) {
    const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    const std::string package = firstLine(dir + "physical_package_id");
    const std::string core = firstLine(dir + "core_id");
    if (package.empty() || core.empty()) {
        return cpu;
    }
    // Core ids repeat from one package to the next, so the package goes above them: core 3 of
    // package 1 gives 65539, core 3 of package 0 gives 3.
    return std::atoi(package.c_str()) * 65536 + std::atoi(core.c_str());
}

// What Open MPI itself bound this process to, for a process PRRTE's
// launcher (Open MPI 5) started: that launcher leaves nothing of its
// placement in the ranks' environment. Empty where it bound nothing, or
// before MPI_Init.
std::string prrteBinding() {
#if defined(OMPI_HAVE_MPI_EXT_AFFINITY)
    int initialised = 0;
    int finalised = 0;
    MPI_Initialized(&initialised);
    MPI_Finalized(&finalised);
    // The two queries above are allowed at any time; the affinity call below is made only between
    // MPI_Init and MPI_Finalize.
    if (initialised == 0 || finalised != 0) {
        return "";
    }
    char bound[OMPI_AFFINITY_STRING_MAX] = {};
    char current[OMPI_AFFINITY_STRING_MAX] = {};
    char exists[OMPI_AFFINITY_STRING_MAX] = {};
    if (OMPI_Affinity_str(OMPI_AFFINITY_RSRC_STRING_FMT, bound, current, exists) != MPI_SUCCESS) {
        return "";
    }
    const std::string text = bound;
    if (text.find('[') == std::string::npos) {  // "Open MPI did not bind this process"
        return "";
    }
    return "Open MPI bound it to " + text;
#else
    return "";
#endif
}

// The first variable found wins, so the order matters: with both an Open MPI policy and Slurm's
// bind type set, the Open MPI policy is reported.
std::string libraryBinding() {
    if (std::getenv("PRTE_LAUNCHED") != nullptr) {
        // Open MPI 4's variables below, set or not, mean nothing to it.
        return prrteBinding();
    }
    if (const char* policy = std::getenv("OMPI_MCA_hwloc_base_binding_policy")) {
        return std::string("Open MPI binding policy ") + policy;
    }
    if (const char* rankfile = std::getenv("OMPI_MCA_orte_rankfile")) {
        return std::string("Open MPI rankfile ") + rankfile;
    }
    if (std::getenv("HYDRA_USER_PROVIDED_BINDING") != nullptr) {
        return "bound by MPICH's launcher";
    }
    if (const char* bind = std::getenv("SLURM_CPU_BIND_TYPE")) {
        return std::string("Slurm cpu-bind ") + bind;
    }
    return "";
}

}  // namespace

Placement localPlacement(const std::string& host) {
    Placement p;
    p.host = host;
    p.machine = firstLine("/proc/sys/kernel/random/boot_id");
    cpu_set_t set;
    CPU_ZERO(&set);
    // When the call fails, cpus and cores stay empty: cpuList then prints "none" and crowdedRanks
    // leaves the rank out of its matching.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                p.cpus.push_back(cpu);
                p.cores.push_back(coreOf(cpu));
            }
        }
    }
    p.binding = libraryBinding();
    return p;
}

std::string cpuList(std::vector<int> cpus) {
    if (cpus.empty()) {
        return "none";
    }
    std::sort(cpus.begin(), cpus.end());
    std::string text;
    for (std::size_t k = 0; k < cpus.size();) {
        std::size_t end = k;
        // Extends the run while the next CPU is one higher. For 2, 3, 8 the first pass stops at
        // end = 1 and writes "2-3", the second starts at k = 2 and writes ",8".
        while (end + 1 < cpus.size() && cpus[end + 1] == cpus[end] + 1) {
            ++end;
        }
        text += (text.empty() ? "" : ",") + std::to_string(cpus[k]);
        if (end > k) {
            text += "-" + std::to_string(cpus[end]);
        }
        k = end + 1;
    }
    return text;
}

std::string placementLine(std::size_t rank, const Placement& p) {
    return "# rank " + std::to_string(rank) + ": host " + p.host + ", CPUs " + cpuList(p.cpus) +
           ", binding: " + (p.binding.empty() ? "not reported by the launcher" : p.binding);
}

bool sameMachine(const Placement& a, const Placement& b) {
    // Host names count only when a has no boot id; containers of one machine may differ in host
    // name yet share the id.
    return a.machine.empty() ? a.host == b.host : a.machine == b.machine;
}

int ranksOnMachine(const std::vector<Placement>& ranks, std::size_t rank) {
    int count = 0;
    for (const Placement& p : ranks) {
        count += sameMachine(ranks[rank], p) ? 1 : 0;
    }
    return count;
}

namespace {

// Kuhn's augmenting path from rank r over the CPUs not yet seen in this
// search; owner maps a CPU to the rank it is given to.
bool augment(const std::vector<Placement>& ranks, std::size_t r, std::map<int, std::size_t>& owner,
             std::set<int>& seen, std::set<std::size_t>& reached) {
    // Recorded before the search is known to succeed, because crowdedRanks wants the ranks visited
    // by a search that fails.
    reached.insert(r);
    for (int cpu : ranks[r].cpus) {
        // Each CPU is tried once per search, which also keeps the recursion from going round in
        // circles.
        if (!seen.insert(cpu).second) {
            continue;
        }
        const auto taken = owner.find(cpu);
        // A held CPU can still be had if its holder finds another. With rank 0 on CPUs 2-3 holding
        // 2, and rank 1 on CPU 2 alone, the inner call moves rank 0 to 3 and rank 1 gets 2. owner
        // changes only on the way back from a success, so a failed search leaves it as it was.
        if (taken == owner.end() || augment(ranks, taken->second, owner, seen, reached)) {
            owner[cpu] = r;
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::size_t> crowdedRanks(const std::vector<Placement>& ranks) {
    std::vector<bool> done(ranks.size(), false);
    for (std::size_t first = 0; first < ranks.size(); ++first) {
        if (done[first]) {
            continue;
        }
        // One machine's ranks, each given a CPU of its own where it can be.
        std::map<int, std::size_t> owner;
        std::vector<std::size_t> unplaced;
        for (std::size_t r = first; r < ranks.size(); ++r) {
            if (done[r] || !sameMachine(ranks[first], ranks[r])) {
                continue;
            }
            done[r] = true;
            std::set<int> seen;
            std::set<std::size_t> reached;
            // A rank whose CPUs are unknown is neither placed nor counted as unplaced.
            if (!ranks[r].cpus.empty() && !augment(ranks, r, owner, seen, reached)) {
                unplaced.push_back(r);
            }
        }
        if (unplaced.empty()) {
            continue;
        }
        // The ranks an unplaced one reaches through the CPUs it may run on
        // and the ranks holding them: more ranks than those CPUs, once the
        // matching is as large as it can be.
        std::set<std::size_t> crowded;
        for (std::size_t r : unplaced) {
            std::set<int> seen;
            std::set<std::size_t> reached;
            // Searched again now that the machine's matching is complete; it fails again and so
            // only fills reached. With rank 0 on CPUs 2-3 and ranks 1 and 2 on CPU 2 alone, rank 2
            // reaches rank 1 through CPU 2, giving ranks 1 and 2; rank 0 holds CPU 3 and is not
            // reached.
            augment(ranks, r, owner, seen, reached);
            crowded.insert(reached.begin(), reached.end());
        }
        // Stops at the first machine with a crowd, so the result never mixes machines; the set
        // gives rank order without repeats.
        return {crowded.begin(), crowded.end()};
    }
    return {};
}

std::string crowdedText(const std::vector<Placement>& ranks) {
    const std::vector<std::size_t> crowded = crowdedRanks(ranks);
    if (crowded.empty()) {
        return "";
    }
    std::set<int> cpus;
    std::set<std::string> hosts;
    std::string text = "ranks";
    // There are at least two ranks here, since an unplaced rank reaches the holder of its CPU, so
    // the plural always fits.
    for (std::size_t k = 0; k < crowded.size(); ++k) {
        const Placement& p = ranks[crowded[k]];
        cpus.insert(p.cpus.begin(), p.cpus.end());
        hosts.insert(p.host);
        text += (k == 0                    ? " "
                 : k + 1 == crowded.size() ? " and "
                                           : ", ") +
                std::to_string(crowded[k]);
    }
    text += std::string(" can only run on ") + (cpus.size() == 1 ? "CPU " : "CPUs ") +
            cpuList({cpus.begin(), cpus.end()}) + " of one machine (host" +
            (hosts.size() == 1 ? " " : "s ");
    std::string names;
    for (const std::string& h : hosts) {
        names += (names.empty() ? "" : ", ") + h;
    }
    return text + names + "): " + std::to_string(crowded.size()) + " ranks for " +
           std::to_string(cpus.size()) + (cpus.size() == 1 ? " CPU" : " CPUs");
}

// Collective: every rank of comm has to call it.
std::vector<Placement> gatherPlacements(MPI_Comm comm) {
    int size = 0;
    MPI_Comm_size(comm, &size);
    char name[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(name, &length);
    const std::string mine = serialise(localPlacement(name));
    const int mySize = static_cast<int>(mine.size());
    std::vector<int> sizes(static_cast<std::size_t>(size));
    // The texts differ in length, so the lengths go first. Sizes 40, 38 and 41 give offsets 0, 40
    // and 78 and a total of 119.
    MPI_Allgather(&mySize, 1, MPI_INT, sizes.data(), 1, MPI_INT, comm);
    std::vector<int> offsets(static_cast<std::size_t>(size));
    int total = 0;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
        offsets[r] = total;
        total += sizes[r];
    }
    std::string all(static_cast<std::size_t>(total), '\0');
    MPI_Allgatherv(mine.data(), mySize, MPI_CHAR, all.data(), sizes.data(), offsets.data(),
                   MPI_CHAR, comm);
    std::vector<Placement> ranks;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
        ranks.push_back(deserialise(
            all.substr(static_cast<std::size_t>(offsets[r]), static_cast<std::size_t>(sizes[r]))));
    }
    return ranks;
}

// Three tab-ended fields, then pairs such as "2:1 3:1" for CPUs 2 and 3 on core 1. The fields may
// hold spaces but no tab, and cores must be as long as cpus.
std::string serialise(const Placement& p) {
    std::ostringstream out;
    out << p.host << '\t' << p.machine << '\t' << p.binding << '\t';
    for (std::size_t k = 0; k < p.cpus.size(); ++k) {
        out << (k == 0 ? "" : " ") << p.cpus[k] << ':' << p.cores[k];
    }
    return out.str();
}

Placement deserialise(const std::string& text) {
    Placement p;
    std::istringstream in(text);
    std::getline(in, p.host, '\t');
    std::getline(in, p.machine, '\t');
    std::getline(in, p.binding, '\t');
    std::string pairs;
    std::getline(in, pairs);
    std::istringstream list(pairs);
    int cpu = 0;
    int core = 0;
    char colon = 0;
    // Stops at the end of the pairs; an empty list leaves both vectors empty.
    while (list >> cpu >> colon >> core) {
        p.cpus.push_back(cpu);
        p.cores.push_back(core);
    }
    return p;
}

}  // namespace a6
