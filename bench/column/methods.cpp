/*
 * Moves one matrix column between two ranks in several interchangeable ways, chosen by an index
 * into the table kMethods. sendColumn and receiveColumn switch on the entry's way and hand the
 * index on, so that a handler can find its own entry and its datatype in the endpoint's types,
 * which use the same indexing. The handlers differ in how they describe, pack or copy the column,
 * but all end in sendWait or receiveWait, so a call returns only once its buffer is free for reuse
 * or filled.
 */
#include "methods.hpp"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {

// Returning means the buffer may be reused, not that the peer has received it. If both ranks send
// first, a large message can leave each waiting for the other's receive, so one side has to
// receive first.
void sendWait(const void* buffer, int count, MPI_Datatype type, int peer, int tag) {
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Isend(buffer, count, type, peer, tag, MPI_COMM_WORLD, &request);
    MPI_Wait(&request, MPI_STATUS_IGNORE);
}

void receiveWait(void* buffer, int count, MPI_Datatype type, int peer, int tag) {
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Irecv(buffer, count, type, peer, tag, MPI_COMM_WORLD, &request);
    MPI_Wait(&request, MPI_STATUS_IGNORE);
}

// The descriptions of one column: rows doubles, one per row, cols apart.

MPI_Datatype committed(MPI_Datatype type) {
    // A type has to be committed before it can be used in communication. The handle is a copy, but
    // it names the same type, and the caller takes over freeing it.
    MPI_Type_commit(&type);
    return type;
}

// The type holds no column offset, which is why the parameter is unused: the address passed with
// it selects the column. In a 3 x 4 matrix it covers offsets 0, 4 and 8, so starting at m(0, 1) it
// reaches elements 1, 5 and 9.
MPI_Datatype vectorColumn(const HPC::Matrix& m, int /*column*/) {
    MPI_Datatype type;
    MPI_Type_vector(m.dim1(), 1, m.dim2(), MPI_DOUBLE, &type);
    return committed(type);
}

MPI_Datatype hvectorColumn(const HPC::Matrix& m, int /*column*/) {
    MPI_Datatype type;
    // The stride here is in bytes, and both factors are widened before multiplying: 300,000,000
    // columns give 2,400,000,000 bytes, beyond a 32-bit int.
    const auto stride = static_cast<MPI_Aint>(m.dim2()) * static_cast<MPI_Aint>(sizeof(double));
    MPI_Type_create_hvector(m.dim1(), 1, stride, MPI_DOUBLE, &type);
    return committed(type);
}

// Column `column` of the whole matrix: addressed from its first element.
MPI_Datatype subarrayColumn(const HPC::Matrix& m, int column) {
    const int sizes[2] = {m.dim1(), m.dim2()};
    const int subsizes[2] = {m.dim1(), 1};
    // The column offset is part of this type, so it must be used from m(0, 0). For column 1 of a 3
    // x 4 matrix it picks elements 1, 5 and 9 from there.
    const int starts[2] = {0, column};
    MPI_Datatype type;
    MPI_Type_create_subarray(2, sizes, subsizes, starts, MPI_ORDER_C, MPI_DOUBLE, &type);
    return committed(type);
}

MPI_Datatype indexedBlockColumn(const HPC::Matrix& m, int /*column*/) {
    std::vector<int> displacements(static_cast<std::size_t>(m.dim1()));
    for (int i = 0; i < m.dim1(); ++i) {
        // Displacements count doubles, not bytes, and are relative to the column's first element.
        displacements[static_cast<std::size_t>(i)] = i * m.dim2();
    }
    MPI_Datatype type;
    MPI_Type_create_indexed_block(m.dim1(), 1, displacements.data(), MPI_DOUBLE, &type);
    return committed(type);
}

// The described methods: the type committed once, or around every call.

void sendTyped(Endpoint& e, std::size_t self, int tag) {
    sendWait(columnAddress(kMethods[self], e.out, e.column), 1, e.types[self], e.peer, tag);
}

// The type was described from e.out, yet it fits e.in because both matrices have the same shape.
void receiveTyped(Endpoint& e, std::size_t self, int tag) {
    receiveWait(columnAddress(kMethods[self], e.in, e.column), 1, e.types[self], e.peer, tag);
}

// Describing, committing and freeing the type all happen inside the call, so their cost is part of
// every message; e.types is not consulted.
void sendPerCall(Endpoint& e, std::size_t self, int tag) {
    const Method& m = kMethods[self];
    MPI_Datatype type = m.type->describe(e.out, e.column);
    sendWait(columnAddress(m, e.out, e.column), 1, type, e.peer, tag);
    MPI_Type_free(&type);
}

void receivePerCall(Endpoint& e, std::size_t self, int tag) {
    const Method& m = kMethods[self];
    MPI_Datatype type = m.type->describe(e.in, e.column);
    receiveWait(columnAddress(m, e.in, e.column), 1, type, e.peer, tag);
    MPI_Type_free(&type);
}

void sendPacked(Endpoint& e, std::size_t self, int tag) {
    int position = 0;
    // MPI_Pack advances position from 0 to the number of bytes written, and only that many are
    // sent. packedSize is an upper bound, so the message may be shorter than the buffer.
    MPI_Pack(columnAddress(kMethods[self], e.out, e.column), 1, e.types[self], e.outPacked.data(),
             e.packedSize, &position, MPI_COMM_WORLD);
    sendWait(e.outPacked.data(), position, MPI_PACKED, e.peer, tag);
}

void receivePacked(Endpoint& e, std::size_t self, int tag) {
    // The receive count is a maximum, so the full buffer size accepts whatever length the sender
    // packed. Unpacking then starts again from position 0 and scatters the values into the column.
    receiveWait(e.inPacked.data(), e.packedSize, MPI_PACKED, e.peer, tag);
    int position = 0;
    MPI_Unpack(e.inPacked.data(), e.packedSize, &position,
               columnAddress(kMethods[self], e.in, e.column), 1, e.types[self], MPI_COMM_WORLD);
}

void sendCopied(Endpoint& e, std::size_t /*self*/, int tag) {
    for (int i = 0; i < e.rows; ++i) {
        e.outLine[static_cast<std::size_t>(i)] = e.out(i, e.column);
    }
    sendWait(e.outLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
}

void receiveCopied(Endpoint& e, std::size_t /*self*/, int tag) {
    receiveWait(e.inLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
    for (int i = 0; i < e.rows; ++i) {
        e.in(i, e.column) = e.inLine[static_cast<std::size_t>(i)];
    }
}

// Sends whatever outLine already holds and never reads the matrix; sendCopied writes the same
// buffer.
void sendContiguous(Endpoint& e, std::size_t /*self*/, int tag) {
    sendWait(e.outLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
}

// The payload stays in inLine and e.in is left untouched, so the received values must be looked
// for there.
void receiveContiguous(Endpoint& e, std::size_t /*self*/, int tag) {
    receiveWait(e.inLine.data(), e.rows, MPI_DOUBLE, e.peer, tag);
}

// The flag says whether the type already includes the column's offset and so starts at m(0, 0);
// columnAddress acts on it.
const ColumnType kVector{vectorColumn, false};
const ColumnType kHvector{hvectorColumn, false};
const ColumnType kSubarray{subarrayColumn, true};
const ColumnType kIndexedBlock{indexedBlockColumn, false};

}  // namespace

// One method a line: its name, its way and its type, then what it does.
const Method kMethods[] = {
    {"vector-per-call", "per-call",
     "MPI_Type_vector created, committed and freed around every send and receive, "
     "as a6_send_column does",
     Way::kPerCall, &kVector},
    {"vector", "vector", "MPI_Type_vector(rows, 1, cols) committed once and reused",
     Way::kCommitted, &kVector},
    {"hvector", "hvector", "MPI_Type_create_hvector, the stride in bytes, committed once",
     Way::kCommitted, &kHvector},
    {"subarray", "subarray",
     "MPI_Type_create_subarray: the column as a rows x 1 block of the whole matrix, "
     "committed once",
     Way::kCommitted, &kSubarray},
    {"indexed-block", "indexed",
     "MPI_Type_create_indexed_block: one displacement per row, committed once", Way::kCommitted,
     &kIndexedBlock},
    {"pack", "pack",
     "MPI_Pack of the vector type into an MPI_PACKED buffer, a contiguous send, MPI_Unpack",
     Way::kPacked, &kVector},
    {"manual", "manual", "a copy loop into contiguous doubles, a contiguous send, a copy loop out",
     Way::kCopied, nullptr},
    {"contiguous", "contiguous",
     "the same number of doubles already contiguous on both sides: the lower bound",
     Way::kContiguous, nullptr},
};
const std::size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

std::size_t methodIndex(const char* name) {
    for (std::size_t k = 0; k < kMethodCount; ++k) {
        if (std::strcmp(kMethods[k].name, name) == 0) {
            return k;
        }
    }
    throw std::invalid_argument(std::string("no method ") + name);
}

// Adding the offset twice would hit the wrong column: a subarray type for column 1 used from m(0,
// 1) would reach column 2. Methods without a type get the column's first element.
double* columnAddress(const Method& method, HPC::Matrix& m, int column) {
    return method.type != nullptr && method.type->fromBase ? &m(0, 0) : &m(0, column);
}

// The peer has to call receiveColumn with the same tag for the message to match.
void sendColumn(Endpoint& e, std::size_t method, int tag) {
    switch (kMethods[method].way) {
        case Way::kPerCall: return sendPerCall(e, method, tag);
        case Way::kCommitted: return sendTyped(e, method, tag);
        case Way::kPacked: return sendPacked(e, method, tag);
        case Way::kCopied: return sendCopied(e, method, tag);
        case Way::kContiguous: return sendContiguous(e, method, tag);
    }
}

void receiveColumn(Endpoint& e, std::size_t method, int tag) {
    switch (kMethods[method].way) {
        case Way::kPerCall: return receivePerCall(e, method, tag);
        case Way::kCommitted: return receiveTyped(e, method, tag);
        case Way::kPacked: return receivePacked(e, method, tag);
        case Way::kCopied: return receiveCopied(e, method, tag);
        case Way::kContiguous: return receiveContiguous(e, method, tag);
    }
}

}  // namespace bench
