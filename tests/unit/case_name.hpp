// Test names from a table's rows: the row's `what`, letters and digits kept
// and every other run of characters one underscore, so that ctest lists
// "Shapes/Refusal.SaysWhyAShapeDoesNotFit/address_space" and not the row's
// bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testcase {

struct ByWhat {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += *c;
            } else if (!name.empty() && name.back() != '_') {
                name += '_';
            }
        }
        while (!name.empty() && name.back() == '_') {
            name.pop_back();
        }
        return name.empty() ? "row" + std::to_string(info.index) : name;
    }
};

}  // namespace testcase
