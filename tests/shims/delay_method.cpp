// Profiling-interface shim that slows one column_bench method by a known
// amount: rank 0 waits A6_DELAY_US microseconds before each of its sends
// with tag A6_DELAY_TAG, once per round trip, so that method's latency (half
// the round trip) grows by A6_DELAY_US / 2. It waits on the clock rather
// than sleeping, which could take far longer on a busy machine. With A6_DELAY_ODD_BLOCKS=1 only
// every other block of that tag is slowed, which makes its repetitions
// disagree.
#include <mpi.h>

#include <chrono>
#include <cstdlib>

namespace {

int setting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}

int lastTag = -1;
int blocksOfTag = 0;

void wait(int microseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

}  // namespace

extern "C" int MPI_Isend(const void* buf, int count, MPI_Datatype datatype, int dest, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    const int delayedTag = setting("A6_DELAY_TAG", -1);
    if (rank == 0 && tag == delayedTag) {
        // A send of this tag after another tag's starts a new block.
        if (lastTag != tag) {
            ++blocksOfTag;
        }
        if (setting("A6_DELAY_ODD_BLOCKS", 0) == 0 || blocksOfTag % 2 == 1) {
            wait(setting("A6_DELAY_US", 0));
        }
    }
    lastTag = tag;
    return PMPI_Isend(buf, count, datatype, dest, tag, comm, request);
}
