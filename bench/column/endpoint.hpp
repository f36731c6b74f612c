// One rank's side of the column exchange for one shape: a matrix to send the
// column from, one to receive it into, and page-aligned buffers for the
// methods that copy or pack it, one to send from and one to receive into, as
// the standard latency tests keep them apart.
#pragma once

#include <mpi.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "matrix/matrix.hpp"
#include "options.hpp"

namespace bench {

// A zero-filled, page-aligned array of n elements of T.
template <typename T>
class PageBuffer {
public:
    PageBuffer(std::size_t n, std::size_t pageSize)
        : size_(n),
          data_(static_cast<T*>(std::aligned_alloc(pageSize, rounded(n * sizeof(T), pageSize)))) {
        if (!data_) {
            throw std::bad_alloc();
        }
        for (std::size_t k = 0; k < n; ++k) {
            data_.get()[k] = T();
        }
    }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& operator[](std::size_t k) { return data_.get()[k]; }
    const T& operator[](std::size_t k) const { return data_.get()[k]; }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    static std::size_t rounded(std::size_t bytes, std::size_t page) {
        return (bytes + page - 1) / page * page + (bytes == 0 ? page : 0);
    }
    std::size_t size_;
    std::unique_ptr<T, Free> data_;
};

struct Endpoint {
    Endpoint(int rank, Shape shape, int column, std::size_t pageSize);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    const int rank;
    const int peer;
    const int rows;
    const int column;
    HPC::Matrix out;  // the column goes out of this matrix
    HPC::Matrix in;   // and the peer's arrives in this one
    // Per method, the type it moves the column with, committed once for the
    // shape (both matrices have it), or MPI_DATATYPE_NULL.
    std::vector<MPI_Datatype> types;
    int packedSize;
    PageBuffer<double> outLine;
    PageBuffer<double> inLine;
    PageBuffer<char> outPacked;
    PageBuffer<char> inPacked;
};

}  // namespace bench
