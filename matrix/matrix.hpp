// HPC::Matrix: a dense matrix of doubles stored row-major in one block, so a
// row is contiguous and a column is a sequence of elements dim2() apart.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace HPC {

namespace detail {

// Element count for a dim1 x dim2 matrix; throws before anything is allocated
// when a dimension is negative or the product does not fit an int.
inline std::size_t elementCount(int dim1, int dim2) {
    if (dim1 < 0 || dim2 < 0) {
        throw std::length_error("HPC::Matrix: negative dimension");
    }
    const long long count = static_cast<long long>(dim1) * dim2;
    if (count > std::numeric_limits<int>::max()) {
        throw std::length_error("HPC::Matrix: element count does not fit an int");
    }
    return static_cast<std::size_t>(count);
}

}  // namespace detail

class Matrix {
public:
    Matrix(int dim1, int dim2)
        : dim1_(dim1), dim2_(dim2), data_(detail::elementCount(dim1, dim2), 0.0) {}

    explicit Matrix(int n) : Matrix(n, n) {}

    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
    Matrix(Matrix&&) noexcept = default;

    // Takes over other's storage block; other keeps its dimensions but holds
    // no elements, so it is fit only to be destroyed or assigned to.
    // Self-assignment leaves the matrix as it was.
    Matrix& operator=(Matrix&& other) noexcept {
        if (this != &other) {
            dim1_ = other.dim1_;
            dim2_ = other.dim2_;
            data_ = std::move(other.data_);
            std::vector<double>().swap(other.data_);
        }
        return *this;
    }

    ~Matrix() = default;

    double& operator()(int i, int j) { return data_[index(i, j)]; }
    const double& operator()(int i, int j) const { return data_[index(i, j)]; }

    int dim1() const { return dim1_; }
    int dim2() const { return dim2_; }

    // The storage block, element (0, 0) first; size() is 0 once moved from.
    double* data() { return data_.data(); }
    const double* data() const { return data_.data(); }
    std::size_t size() const { return data_.size(); }

private:
    // row-major: (i, j) -> j + i * dim2_
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) * dim2_ + j);
    }

    int dim1_;
    int dim2_;
    std::vector<double> data_;
};

}  // namespace HPC
