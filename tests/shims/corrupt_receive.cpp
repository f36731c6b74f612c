// Profiling-interface shim that corrupts what one rank receives: on rank
// A6_CORRUPT_RANK, every receive with tag A6_CORRUPT_TAG gets 1 added to
// the first double of its buffer once it completes. column_bench must stop
// with the element that is wrong, never report a figure.
#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

int setting(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : -1;
}

std::map<MPI_Request, void*> pending;  // receives to corrupt, by request

}  // namespace

extern "C" int MPI_Irecv(void* buf, int count, MPI_Datatype datatype, int source, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    const int result = PMPI_Irecv(buf, count, datatype, source, tag, comm, request);
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == setting("A6_CORRUPT_RANK") && tag == setting("A6_CORRUPT_TAG")) {
        pending[*request] = buf;
    }
    return result;
}

extern "C" int MPI_Wait(MPI_Request* request, MPI_Status* status) {
    const MPI_Request waited = *request;
    const int result = PMPI_Wait(request, status);
    const auto it = pending.find(waited);
    if (it != pending.end()) {
        double first = 0;
        std::memcpy(&first, it->second, sizeof first);
        first += 1;
        std::memcpy(it->second, &first, sizeof first);
        pending.erase(it);
    }
    return result;
}
