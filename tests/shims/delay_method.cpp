// Profiling-interface shim that slows one column_bench method by a known
// amount: each of rank 0's sends with tag A6_DELAY_TAG, one per round trip,
// moves rank 0's MPI_Wtime on by A6_DELAY_US microseconds, so that method's
// latency (half the round trip) grows by exactly A6_DELAY_US / 2. The clock
// is moved rather than waited on, so a busy machine cannot change the
// amount. With A6_DELAY_ODD_BLOCKS=1 only every other block of that tag is
// slowed, which makes its repetitions disagree; A6_DELAY_EVEN_US then slows
// the blocks between by that much instead of nothing, so the disagreement
// is as large as chosen (1400 and 1000: a spread of 29% or 40%, between the
// noise mark's 25% and any wider threshold).
#include <mpi.h>

#include <cstdlib>

namespace {

int setting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}

double added = 0;  // seconds the clock has been moved on
int lastTag = -1;
int blocksOfTag = 0;

}  // namespace

extern "C" double MPI_Wtime() {
    return PMPI_Wtime() + added;
}

extern "C" int MPI_Isend(const void* buf, int count, MPI_Datatype datatype, int dest, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == 0 && tag == setting("A6_DELAY_TAG", -1)) {
        // A send of this tag after another tag's starts a new block.
        if (lastTag != tag) {
            ++blocksOfTag;
        }
        if (setting("A6_DELAY_ODD_BLOCKS", 0) == 0 || blocksOfTag % 2 == 1) {
            added += setting("A6_DELAY_US", 0) * 1e-6;
        } else {
            added += setting("A6_DELAY_EVEN_US", 0) * 1e-6;
        }
    }
    lastTag = tag;
    return PMPI_Isend(buf, count, datatype, dest, tag, comm, request);
}
