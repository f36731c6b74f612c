/*
 * Gathers a rank's affinity mask, sysfs topology and launcher environment into a Placement, then
 * turns it into one line of text and back. The cpus and cores vectors are filled in step, so index
 * k is the same CPU in both, and serialise relies on that. System files that cannot be read yield
 * empty strings rather than errors.
 */
#include "placement.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace bench {

namespace {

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
    // Core ids can repeat from package to package, so the package is scaled above them: package 1,
    // core 3 gives 65539, while package 0, core 3 gives 3.
    return std::atoi(package.c_str()) * 65536 + std::atoi(core.c_str());
}

std::string libraryBinding() {
    // The first variable found decides, so Open MPI's policy is reported even when Slurm's is set
    // too.
    if (const char* policy = std::getenv("OMPI_MCA_hwloc_base_binding_policy")) {
        return std::string("Open MPI binding policy ") + policy;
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
    // Pid 0 means the calling thread; if the call fails, both lists stay empty.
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
        // Extends the run while the numbers are consecutive: {0, 1, 2, 8} stops at end 2 and gives
        // 0-2, then k = 3 starts the run 8.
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

bool shareOneCore(const Placement& a, const Placement& b) {
    // Two boot ids that could not be read would compare equal, so an empty one counts as no match.
    if (a.machine.empty() || a.machine != b.machine) {
        return false;
    }
    std::set<int> cores(a.cores.begin(), a.cores.end());
    cores.insert(b.cores.begin(), b.cores.end());
    return cores.size() == 1;
}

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
    // Reads the fields in the order serialise wrote them. An empty binding still has its tab, so
    // the pairs stay in fourth place; no field may itself contain a tab.
    std::getline(in, p.host, '\t');
    std::getline(in, p.machine, '\t');
    std::getline(in, p.binding, '\t');
    std::string pairs;
    std::getline(in, pairs);
    std::istringstream list(pairs);
    int cpu = 0;
    int core = 0;
    char colon = 0;
    while (list >> cpu >> colon >> core) {
        p.cpus.push_back(cpu);
        p.cores.push_back(core);
    }
    return p;
}

}  // namespace bench
