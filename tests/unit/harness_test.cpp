// ::Test::Detail::isEqual and toString, the comparison and formatting behind
// every check line.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <ostream>
#include <string>

#include "harness/harness.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Comparison {
    double a;
    double b;
    bool agree;
};

void PrintTo(const Comparison& c, std::ostream* out) {
    out->precision(16);
    *out << c.a << (c.agree ? " agrees with " : " differs from ") << c.b;
}

class IsEqual : public ::testing::TestWithParam<Comparison> {};

TEST_P(IsEqual, AbsoluteToleranceAndSpecialValues) {
    const Comparison c = GetParam();
    EXPECT_EQ(::Test::Detail::isEqual(c.a, c.b), c.agree) << c.a << " vs " << c.b;
    EXPECT_EQ(::Test::Detail::isEqual(c.b, c.a), c.agree) << "not symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Doubles, IsEqual,
    ::testing::Values(Comparison{1.0, 1.0, true}, Comparison{0.0, -0.0, true},
                      Comparison{1.0, 1.0 + 1e-13, true}, Comparison{1.0, 1.0 + 2e-12, false},
                      Comparison{0.0, 1e-12, false}, Comparison{0.0, 9e-13, true},
                      Comparison{1e6, 1e6 + 1e-9, false}, Comparison{nan, 1.0, false},
                      Comparison{nan, nan, false}, Comparison{inf, inf, true},
                      Comparison{-inf, -inf, true}, Comparison{inf, -inf, false},
                      Comparison{DBL_MAX, inf, false}));

struct Formatting {
    double value;
    const char* text;
};

void PrintTo(const Formatting& f, std::ostream* out) { *out << f.value << " as " << f.text; }

class ToString : public ::testing::TestWithParam<Formatting> {};

TEST_P(ToString, SixSignificantDigitsInQuotes) {
    EXPECT_EQ(::Test::Detail::toString(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Doubles, ToString,
    ::testing::Values(Formatting{4.0, "\"4\""}, Formatting{0.5, "\"0.5\""},
                      Formatting{1e-13, "\"1e-13\""}, Formatting{2500001.0, "\"2.5e+06\""},
                      Formatting{1e6, "\"1e+06\""}, Formatting{123456.0, "\"123456\""},
                      Formatting{1.0 + 2e-12, "\"1\""}, Formatting{nan, "\"nan\""},
                      Formatting{inf, "\"inf\""}, Formatting{-inf, "\"-inf\""}));

TEST(MemberCheck, ReportsAgreement) {
    auto& recorder = ::Test::Detail::Test::instance();
    EXPECT_TRUE(recorder.check(3.0, 3.0));
    EXPECT_FALSE(recorder.check(3.0, 3.5));
    EXPECT_EQ(&recorder, &::Test::Detail::Test::instance());
}

}  // namespace
