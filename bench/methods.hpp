// The ways of moving the column that column_bench compares, one entry each:
// how a rank sends its column and receives the peer's, and where the
// received values land. Adding a method is adding an entry to kMethods.
#pragma once

#include <cstddef>

#include "endpoint.hpp"

namespace bench {

struct Method {
    const char* name;
    const char* description;
    void (*send)(Endpoint&, int tag);
    void (*receive)(Endpoint&, int tag);
    bool intoMatrix;  // the peer's column lands in the column of `in`
    bool viaLines;    // it passes through inLine as contiguous doubles
};

extern const Method kMethods[];
extern const std::size_t kMethodCount;

// The method of that name; it must exist.
std::size_t methodIndex(const char* name);

}  // namespace bench
