// HPC::Matrix: the row-major layout the column datatype relies on, move
// assignment taking over the storage block, and the dimensions it refuses.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "matrix/matrix.hpp"
#include "shapes.hpp"

namespace shapes {
// Found by GoogleTest next to Shape, for readable case names.
void PrintTo(const Shape& s, std::ostream* out) {
    *out << s.rows << "x" << s.cols;
}
}  // namespace shapes

namespace {

using shapes::pattern;
using shapes::Shape;

class MatrixShape : public ::testing::TestWithParam<Shape> {};

TEST_P(MatrixShape, StartsAsZerosOfTheGivenShape) {
    const Shape s = GetParam();
    HPC::Matrix m(s.rows, s.cols);
    EXPECT_EQ(m.dim1(), s.rows);
    EXPECT_EQ(m.dim2(), s.cols);
    ASSERT_EQ(m.size(), static_cast<std::size_t>(s.rows * s.cols));
    for (std::size_t k = 0; k < m.size(); ++k) {
        EXPECT_EQ(m.data()[k], 0.0) << "position " << k;
    }
}

// Traversal: writing f(i, j) through operator() and walking the storage
// block in order meets the rows one after another.
TEST_P(MatrixShape, StorageWalkMeetsRowsInOrder) {
    const Shape s = GetParam();
    HPC::Matrix m(s.rows, s.cols);
    for (int i = 0; i < s.rows; ++i) {
        for (int j = 0; j < s.cols; ++j) {
            m(i, j) = pattern(i, j);
        }
    }
    const HPC::Matrix& view = m;
    std::size_t k = 0;
    for (int i = 0; i < s.rows; ++i) {
        for (int j = 0; j < s.cols; ++j, ++k) {
            EXPECT_EQ(m.data()[k], pattern(i, j)) << "position " << k;
            EXPECT_EQ(view(i, j), pattern(i, j));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MatrixShape, ::testing::ValuesIn(shapes::kShapes));

TEST(Matrix, SquareConstructorAndEmptyMatrix) {
    HPC::Matrix m(3);
    EXPECT_EQ(m.dim1(), 3);
    EXPECT_EQ(m.dim2(), 3);
    EXPECT_EQ(m.size(), 9u);

    HPC::Matrix empty(0);
    EXPECT_EQ(empty.dim1(), 0);
    EXPECT_EQ(empty.dim2(), 0);
    EXPECT_EQ(empty.size(), 0u);
}

TEST(Matrix, WritingOneElementChangesNoOther) {
    HPC::Matrix m(3, 4);
    m(1, 2) = 42.5;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(m(i, j), (i == 1 && j == 2) ? 42.5 : 0.0) << "(" << i << ", " << j << ")";
        }
    }
}

TEST(MatrixMove, TakesOverTheStorageBlock) {
    HPC::Matrix a(3);
    HPC::Matrix b(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            b(i, j) = pattern(i, j);
        }
    }
    const double* block = b.data();

    a = std::move(b);

    EXPECT_EQ(a.data(), block) << "elements were copied, not taken over";
    EXPECT_EQ(a.dim1(), 3);
    EXPECT_EQ(a.dim2(), 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(a(i, j), pattern(i, j));
        }
    }
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.dim1(), 3);
    EXPECT_EQ(b.dim2(), 3);
}

TEST(MatrixMove, WorksAcrossShapes) {
    HPC::Matrix target(2, 2);
    HPC::Matrix source(3, 4);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            source(i, j) = pattern(i, j);
        }
    }

    target = std::move(source);

    EXPECT_EQ(target.dim1(), 3);
    EXPECT_EQ(target.dim2(), 4);
    ASSERT_EQ(target.size(), 12u);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(target(i, j), pattern(i, j));
        }
    }
    EXPECT_EQ(source.size(), 0u);
}

TEST(MatrixMove, SelfAssignmentKeepsTheMatrix) {
    HPC::Matrix m(2, 2);
    m(1, 1) = 7.0;
    HPC::Matrix& alias = m;
    m = std::move(alias);
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(m(1, 1), 7.0);
}

class MatrixRefused : public ::testing::TestWithParam<Shape> {};

// A negative dimension or an element count beyond int: refused by the matrix
// itself before any allocation, including products that wrap to a small or
// positive int, and a negative dimension beside a zero one.
TEST_P(MatrixRefused, ThrowsItsOwnLengthError) {
    const Shape s = GetParam();
    try {
        HPC::Matrix m(s.rows, s.cols);
        ADD_FAILURE() << "accepted with dim1() " << m.dim1() << ", dim2() " << m.dim2();
    } catch (const std::length_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("HPC::Matrix: ", 0), 0u)
            << "refused by something else: " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Dimensions, MatrixRefused,
                         ::testing::Values(Shape{-1, 3}, Shape{3, -1}, Shape{-2, -2}, Shape{-1, 0},
                                           Shape{0, -1}, Shape{65536, 65536}, Shape{46341, 46341},
                                           Shape{INT_MAX, 2}, Shape{INT_MIN, 1}));

TEST(MatrixRefused, SquareNegativeOrder) {
    EXPECT_THROW(HPC::Matrix(-3), std::length_error);
}

}  // namespace
