// bare_pingpong: the plainest ping-pong of contiguous doubles, as the
// standard latency tests measure it, to check column_bench's `contiguous`
// figure against: blocking MPI_Send and MPI_Recv, separate page-aligned send
// and receive buffers, 10000 round trips after 100 untimed ones up to 8192
// bytes and 1000 after 10 above. Prints one line per payload: bytes, then
// half the mean round trip in microseconds.
// usage: mpiexec -n 2 bare_pingpong [max bytes, default 65536]
#include <mpi.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    const long maxBytes = argc > 1 ? std::atol(argv[1]) : 65536;
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t capacity = static_cast<std::size_t>((maxBytes + page - 1) / page * page);
    auto* out = static_cast<char*>(std::aligned_alloc(static_cast<std::size_t>(page), capacity));
    auto* in = static_cast<char*>(std::aligned_alloc(static_cast<std::size_t>(page), capacity));
    std::memset(out, 1, capacity);
    std::memset(in, 0, capacity);
    const int peer = 1 - rank;

    // The payloads of column_bench's default sweep: 3 doubles, then 4, 8, ...
    for (long bytes = 24; bytes <= maxBytes; bytes = bytes == 24 ? 32 : 2 * bytes) {
        const int count = static_cast<int>(bytes / 8);
        const int iterations = bytes > 8192 ? 1000 : 10000;
        const int warmup = bytes > 8192 ? 10 : 100;
        double start = 0;
        for (int k = -warmup; k < iterations; ++k) {
            if (k == 0) {
                MPI_Barrier(MPI_COMM_WORLD);
                start = MPI_Wtime();
            }
            if (rank == 0) {
                MPI_Send(out, count, MPI_DOUBLE, peer, 0, MPI_COMM_WORLD);
                MPI_Recv(in, count, MPI_DOUBLE, peer, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            } else {
                MPI_Recv(in, count, MPI_DOUBLE, peer, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                MPI_Send(out, count, MPI_DOUBLE, peer, 0, MPI_COMM_WORLD);
            }
        }
        const double latency = (MPI_Wtime() - start) / (2.0 * iterations) * 1e6;
        if (rank == 0) {
            std::printf("%ld %.3f\n", bytes, latency);
            std::fflush(stdout);
        }
    }
    std::free(out);
    std::free(in);
    MPI_Finalize();
    return 0;
}
