#include "layout.hpp"

#include <cmath>
#include <cstdio>

namespace halo {

double bytesPerRank(const Layout& l) {
    const double height = l.height();
    const double width = l.width();
    return 8.0 * height * width + 2 * 2 * 8.0 * l.ghost * 2 * (height + width);
}

namespace {

constexpr double kIteration = 1e12;
constexpr double kRow = 1e6;

}  // namespace

namespace {

// The start and extent of a region in dimension d (whose interior has n
// cells), per the layout's scheme.
void span(const Layout& l, int k, int d, int n, bool sending, int& start, int& count) {
    const int f = l.first();
    const int o = offset(k, d);
    if (o != 0) {
        count = l.ghost;
        start = o < 0 ? (sending ? f : f - l.ghost) : (sending ? f + n - l.ghost : f + n);
    } else if (l.scheme->spansGhosts(k, d)) {
        start = f - l.ghost;
        count = n + 2 * l.ghost;
    } else {
        start = f;
        count = n;
    }
}

Region region(const Layout& l, int k, bool sending) {
    Region r{};
    span(l, k, 0, l.rows, sending, r.row, r.rows);
    span(l, k, 1, l.cols, sending, r.col, r.cols);
    return r;
}

}  // namespace

Region sendRegion(const Layout& l, int k) { return region(l, k, true); }
Region receiveRegion(const Layout& l, int k) { return region(l, k, false); }

double interiorValue(int iteration, int globalRow, int globalCol) {
    return (iteration + 1) * kIteration + globalRow * kRow + globalCol;
}

double sentinel(int rank, int row, int col) {
    return -((rank + 1) * kIteration + row * kRow + col);
}

const char* describeValue(double value, char* text, int size) {
    const double magnitude = std::fabs(value);
    const long long whole = static_cast<long long>(magnitude);
    if (static_cast<double>(whole) != magnitude || whole < static_cast<long long>(kIteration)) {
        std::snprintf(text, static_cast<std::size_t>(size), "%.17g", value);
        return text;
    }
    const long long first = whole / static_cast<long long>(kIteration);
    const long long row = whole % static_cast<long long>(kIteration) / static_cast<long long>(kRow);
    const long long col = whole % static_cast<long long>(kRow);
    if (value > 0) {
        std::snprintf(text, static_cast<std::size_t>(size), "global (%lld, %lld) of iteration %lld",
                      row, col, first - 1);
    } else {
        std::snprintf(text, static_cast<std::size_t>(size),
                      "rank %lld's sentinel at local (%lld, %lld)", first - 1, row, col);
    }
    return text;
}

bool decodeInterior(double value, int& iteration, int& globalRow, int& globalCol) {
    const long long whole = static_cast<long long>(value);
    if (value <= 0 || static_cast<double>(whole) != value ||
        whole < static_cast<long long>(kIteration)) {
        return false;
    }
    iteration = static_cast<int>(whole / static_cast<long long>(kIteration) - 1);
    globalRow = static_cast<int>(whole % static_cast<long long>(kIteration) /
                                 static_cast<long long>(kRow));
    globalCol = static_cast<int>(whole % static_cast<long long>(kRow));
    return value == interiorValue(iteration, globalRow, globalCol);
}

}  // namespace halo
