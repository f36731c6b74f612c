// Profiling-interface shim that marks each rank's way through the library's
// MPI_Finalize: $A6_MARK_DIR/finalize.<rank>.entered on the way in, .left on
// the way out, so that a job killed at its time limit shows which ranks were
// still inside it. The entered mark says where the rank ran, one line:
// "host NAME cpus LIST", LIST as the kernel gives Cpus_allowed_list.
// For the tests of that judgement:
//   A6_HANG_IN_FINALIZE=all      every rank enters and never leaves, as a
//                                hang inside the library would look
//   A6_HANG_BEFORE_FINALIZE=R    rank R hangs before it calls MPI_Finalize,
//                                as a hang of the program's own would
#include <mpi.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string whereThisRuns() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::ifstream status("/proc/self/status");
    std::string line;
    std::string cpus = "unknown";
    const std::string key = "Cpus_allowed_list:";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            cpus = line.substr(line.find_first_not_of(" \t", key.size()));
        }
    }
    return std::string("host ") + host + " cpus " + cpus + "\n";
}

void mark(int rank, const char* what, const std::string& text = "") {
    const char* dir = std::getenv("A6_MARK_DIR");
    const std::string path =
        std::string(dir != nullptr ? dir : ".") + "/finalize." + std::to_string(rank) + "." + what;
    if (std::FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
}

bool named(const char* variable, const std::string& value) {
    const char* text = std::getenv(variable);
    return text != nullptr && text == value;
}

[[noreturn]] void hang() {
    for (;;) {
        pause();
    }
}

}  // namespace

extern "C" int MPI_Finalize() {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (named("A6_HANG_BEFORE_FINALIZE", std::to_string(rank))) {
        hang();
    }
    mark(rank, "entered", whereThisRuns());
    if (named("A6_HANG_IN_FINALIZE", "all")) {
        hang();
    }
    const int result = PMPI_Finalize();
    mark(rank, "left");
    return result;
}
