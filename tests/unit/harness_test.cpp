// ::Test::Detail::isEqual, toString and convertsExactly: the comparison, the
// formatting and the conversion of the expected value behind every check line.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <limits>
#include <ostream>
#include <string>

#include "harness/harness.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Two values and whether isEqual must take them as equal; the test tries them in both orders.
struct Comparison {
    double a;
    double b;
    bool agree;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Comparison. At the default six digits 1.0 + 1e-13 would print as 1; sixteen keep the two values
// apart.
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

// The tolerance is absolute and its bound excluded: 0 and 9e-13 agree, 0 and 1e-12 do not. 1e6 and
// 1e6 + 1e-9 differ although they are within about 1e-15 of each other relatively, which rules out
// a relative tolerance. Equal infinities must agree even though their difference is NaN, so a test
// of the difference alone would not do.
INSTANTIATE_TEST_SUITE_P(
    Doubles, IsEqual,
    ::testing::Values(Comparison{1.0, 1.0, true}, Comparison{0.0, -0.0, true},
                      Comparison{1.0, 1.0 + 1e-13, true}, Comparison{1.0, 1.0 + 2e-12, false},
                      Comparison{0.0, 1e-12, false}, Comparison{0.0, 9e-13, true},
                      Comparison{1e6, 1e6 + 1e-9, false}, Comparison{nan, 1.0, false},
                      Comparison{nan, nan, false}, Comparison{inf, inf, true},
                      Comparison{-inf, -inf, true}, Comparison{inf, -inf, false},
                      Comparison{DBL_MAX, inf, false}));

// The expected text includes the quotation marks toString puts round the number.
struct Formatting {
    double value;
    const char* text;
};

void PrintTo(const Formatting& f, std::ostream* out) {
    *out << f.value << " as " << f.text;
}

class ToString : public ::testing::TestWithParam<Formatting> {};

TEST_P(ToString, SixSignificantDigitsInQuotes) {
    EXPECT_EQ(::Test::Detail::toString(GetParam().value), GetParam().text);
}

// 123456 just fits six digits, while 2500001 loses its last one and becomes 2.5e+06. 1.0 + 2e-12
// prints as "1" although isEqual holds it different from 1.0, so a failed check can show two texts
// that look the same.
INSTANTIATE_TEST_SUITE_P(
    Doubles, ToString,
    ::testing::Values(Formatting{4.0, "\"4\""}, Formatting{0.5, "\"0.5\""},
                      Formatting{1e-13, "\"1e-13\""}, Formatting{2500001.0, "\"2.5e+06\""},
                      Formatting{1e6, "\"1e+06\""}, Formatting{123456.0, "\"123456\""},
                      Formatting{1.0 + 2e-12, "\"1\""}, Formatting{nan, "\"nan\""},
                      Formatting{inf, "\"inf\""}, Formatting{-inf, "\"-inf\""}));

TEST(MemberCheck, ReturnsWhetherTheValuesAgree) {
    // Taken by reference, so the calls go to the one shared recorder and not to a copy.
    auto& recorder = ::Test::Detail::Test::instance();
    EXPECT_TRUE(recorder.check(3.0, 3.0));
    EXPECT_FALSE(recorder.check(3.0, 3.5));
}

// The verdict is computed where the value is listed, because the target type is a template
// argument and cannot be passed to the test as a parameter.
struct Conversion {
    const char* what;
    bool exact;   // what the conversion must be judged
    bool judged;  // what convertsExactly said
};

void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.what;
}

class ConvertsExactly : public ::testing::TestWithParam<Conversion> {};

// Compares two stored answers; convertsExactly itself has already run when the parameter was
// built.
TEST_P(ConvertsExactly, OnlyValuesTheTargetTypeHolds) {
    EXPECT_EQ(GetParam().judged, GetParam().exact) << GetParam().what;
}

using ::Test::Detail::convertsExactly;
// Converting there and back is not proof enough: -1 becomes 4294967295 as unsigned and returns as
// -1, so the sign has to count too. LLONG_MAX, 2^63 - 1, rounds up to 2^63 as double, which no
// long long holds. 4294967299 is 2^32 + 3 and would wrap to 3. NaN never equals itself, yet passes
// as float, which has a NaN, and fails as int, which has none.
INSTANTIATE_TEST_SUITE_P(
    ExpectedValues, ConvertsExactly,
    ::testing::Values(
        Conversion{"int 7 as double", true, convertsExactly<double>(7)},
        Conversion{"INT_MIN as double", true, convertsExactly<double>(INT_MIN)},
        Conversion{"2^53 as double", true, convertsExactly<double>(9007199254740992LL)},
        Conversion{"2^53 + 1 as double", false, convertsExactly<double>(9007199254740993LL)},
        Conversion{"LLONG_MIN as double", true, convertsExactly<double>(LLONG_MIN)},
        Conversion{"LLONG_MAX as double", false, convertsExactly<double>(LLONG_MAX)},
        Conversion{"2^24 + 1 as float", false, convertsExactly<float>(16777217)},
        Conversion{"3.0 as int", true, convertsExactly<int>(3.0)},
        Conversion{"3.5 as int", false, convertsExactly<int>(3.5)},
        Conversion{"-2^31 as int", true, convertsExactly<int>(-2147483648.0)},
        Conversion{"2^31 as int", false, convertsExactly<int>(2147483648.0)},
        Conversion{"-1.0 as unsigned", false, convertsExactly<unsigned>(-1.0)},
        Conversion{"NaN as int", false, convertsExactly<int>(nan)},
        Conversion{"infinity as long long", false, convertsExactly<long long>(inf)},
        Conversion{"4294967299 as unsigned", false, convertsExactly<unsigned>(4294967299LL)},
        Conversion{"UINT_MAX as unsigned", true, convertsExactly<unsigned>(4294967295LL)},
        Conversion{"-1 as unsigned", false, convertsExactly<unsigned>(-1)},
        Conversion{"-1 as unsigned long long", false, convertsExactly<unsigned long long>(-1)},
        Conversion{"UINT_MAX as int", false, convertsExactly<int>(UINT_MAX)},
        Conversion{"INT_MIN as long long", true, convertsExactly<long long>(INT_MIN)},
        Conversion{"2 as bool", false, convertsExactly<bool>(2)},
        Conversion{"true as double", true, convertsExactly<double>(true)},
        Conversion{"0.1 as float", false, convertsExactly<float>(0.1)},
        Conversion{"0.5 as float", true, convertsExactly<float>(0.5)},
        Conversion{"DBL_MAX as float", false, convertsExactly<float>(DBL_MAX)},
        Conversion{"NaN as float", true, convertsExactly<float>(nan)},
        Conversion{"-infinity as float", true, convertsExactly<float>(-inf)},
        Conversion{"0.1f as double", true, convertsExactly<double>(0.1f)}));

}  // namespace
