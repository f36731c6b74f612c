/*
 * Moves one matrix column between two ranks in five ways and lists them in the table kMethods.
 * Each way is a pair of functions working on an Endpoint, which holds the matrices, the line and
 * packed buffers and the committed column type. All pairs end in sendWait and receiveWait, so they
 * differ only in how the data is described or copied around the same transfer. The two halves of a
 * pair belong together, because what one sends must match what the other expects.
 */
#include "methods.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// Returns once the buffer may be reused, which does not mean the peer has received the message.
void sendWait(const void* buffer, int count, MPI_Datatype type, int peer, int tag) {
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Isend(buffer, count, type, peer, tag, MPI_COMM_WORLD, &request);
    MPI_Wait(&request, MPI_STATUS_IGNORE);
}

// On return the data has landed, so callers may unpack or copy it straight away.
void receiveWait(void* buffer, int count, MPI_Datatype type, int peer, int tag) {
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Irecv(buffer, count, type, peer, tag, MPI_COMM_WORLD, &request);
    MPI_Wait(&request, MPI_STATUS_IGNORE);
}

// The address of the column's row 0; the datatype reaches the other rows from there, hence the
// count of 1 in the calls below.
double* outColumn(Endpoint& e) { return &e.out(0, e.column); }
double* inColumn(Endpoint& e) { return &e.in(0, e.column); }

// Building and freeing the type inside the call makes its cost part of every send.
void sendVectorPerCall(Endpoint& e, int tag) {
    MPI_Datatype type = columnTypeOf(e.out);
    sendWait(outColumn(e), 1, type, e.peer, tag);
    MPI_Type_free(&type);
}

void receiveVectorPerCall(Endpoint& e, int tag) {
    MPI_Datatype type = columnTypeOf(e.in);
    receiveWait(inColumn(e), 1, type, e.peer, tag);
    MPI_Type_free(&type);
}

// One committed type serves both out and in, so the two matrices must share their layout.
void sendVector(Endpoint& e, int tag) { sendWait(outColumn(e), 1, e.columnType, e.peer, tag); }

void receiveVector(Endpoint& e, int tag) { receiveWait(inColumn(e), 1, e.columnType, e.peer, tag); }

void sendPacked(Endpoint& e, int tag) {
    int position = 0;
    // MPI_Pack advances position from 0 to the end of the packed bytes, and that is the count
    // sent; packedSize is only the buffer's capacity.
    MPI_Pack(outColumn(e), 1, e.columnType, e.outPacked.data(), e.packedSize, &position,
             MPI_COMM_WORLD);
    sendWait(e.outPacked.data(), position, MPI_PACKED, e.peer, tag);
}

void receivePacked(Endpoint& e, int tag) {
    // The count is an upper bound here, so a shorter packed message is accepted.
    receiveWait(e.inPacked.data(), e.packedSize, MPI_PACKED, e.peer, tag);
    int position = 0;
    MPI_Unpack(e.inPacked.data(), e.packedSize, &position, inColumn(e), 1, e.columnType,
               MPI_COMM_WORLD);
}

void sendCopied(Endpoint& e, int tag) {
    // Gathers values lying a row apart into adjacent doubles: with 3 rows and column 5, out(0,5),
    // out(1,5) and out(2,5) fill outLine[0] to outLine[2].
    for (int i = 0; i < e.rows; ++i) {
        e.outLine[static_cast<std::size_t>(i)] = e.out(i, e.column);
    }
    sendWait(e.outLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
}

void receiveCopied(Endpoint& e, int tag) {
    receiveWait(e.inLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
    for (int i = 0; i < e.rows; ++i) {
        e.in(i, e.column) = e.inLine[static_cast<std::size_t>(i)];
    }
}

// Sends outLine as it stands, so it must be filled beforehand; sendCopied overwrites the same
// buffer.
void sendContiguous(Endpoint& e, int tag) {
    sendWait(e.outLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
}

// Leaves the values in inLine and the matrix untouched, hence intoMatrix false in the table.
void receiveContiguous(Endpoint& e, int tag) {
    receiveWait(e.inLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
}

}  // namespace

const Method kMethods[] = {
    {"vector-per-call",
     "MPI_Type_vector created, committed and freed around every send and receive, "
     "as a6_send_column does",
     sendVectorPerCall, receiveVectorPerCall, true, false},
    {"vector", "the same vector type committed once and reused", sendVector, receiveVector, true,
     false},
    {"pack", "MPI_Pack into an MPI_PACKED buffer, a contiguous send, MPI_Unpack", sendPacked,
     receivePacked, true, false},
    {"manual", "a copy loop into contiguous doubles, a contiguous send, a copy loop out",
     sendCopied, receiveCopied, true, true},
    {"contiguous", "the same number of doubles already contiguous on both sides: the lower bound",
     sendContiguous, receiveContiguous, false, true},
};
// Has to be computed here, as the header declares the array without its length.
const std::size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

// The match is exact, including case, and the result indexes kMethods.
std::size_t methodIndex(const char* name) {
    for (std::size_t k = 0; k < kMethodCount; ++k) {
        if (std::strcmp(kMethods[k].name, name) == 0) {
            return k;
        }
    }
    throw std::invalid_argument(std::string("no method ") + name);
}

}  // namespace bench
