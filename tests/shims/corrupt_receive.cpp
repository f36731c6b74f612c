// Profiling-interface shim that corrupts what one rank receives: on rank
// A6_CORRUPT_RANK, every receive with tag A6_CORRUPT_TAG gets 1 added, once
// it completes, to one double of what the receive covers:
//   A6_CORRUPT_WHERE=first   (default) the first double of its buffer
//   A6_CORRUPT_WHERE=last    the last double its datatype reaches
//   A6_CORRUPT_WHERE=beyond  the double two past that one: outside what
//                            the receive may write
// column_bench must stop with the element that is wrong, never report a
// figure.
#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

int setting(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : -1;
}

// The address of the double to corrupt in a receive of count datatypes at buf.
char* target(void* buf, int count, MPI_Datatype datatype) {
    const char* where = std::getenv("A6_CORRUPT_WHERE");
    const std::string place = where != nullptr ? where : "first";
    char* base = static_cast<char*>(buf);
    if (place == "first") {
        return base;
    }
    MPI_Aint lb = 0;
    MPI_Aint extent = 0;
    MPI_Aint trueLb = 0;
    MPI_Aint trueExtent = 0;
    PMPI_Type_get_extent(datatype, &lb, &extent);
    PMPI_Type_get_true_extent(datatype, &trueLb, &trueExtent);
    char* last =
        base + (count - 1) * extent + trueLb + trueExtent - static_cast<MPI_Aint>(sizeof(double));
    return place == "beyond" ? last + 2 * sizeof(double) : last;
}

std::map<MPI_Request, char*> pending;  // receives to corrupt, by request

}  // namespace

extern "C" int MPI_Irecv(void* buf, int count, MPI_Datatype datatype, int source, int tag,
                         MPI_Comm comm, MPI_Request* request) {
    const int result = PMPI_Irecv(buf, count, datatype, source, tag, comm, request);
    int rank = 0;
    PMPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == setting("A6_CORRUPT_RANK") && tag == setting("A6_CORRUPT_TAG")) {
        pending[*request] = target(buf, count, datatype);
    }
    return result;
}

extern "C" int MPI_Wait(MPI_Request* request, MPI_Status* status) {
    const MPI_Request waited = *request;
    const int result = PMPI_Wait(request, status);
    const auto it = pending.find(waited);
    if (it != pending.end()) {
        double value = 0;
        std::memcpy(&value, it->second, sizeof value);
        value += 1;
        std::memcpy(it->second, &value, sizeof value);
        pending.erase(it);
    }
    return result;
}
