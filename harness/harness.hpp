// A minimal check recorder: each check prints one line and is counted, and at
// normal exit a process that made at least one check prints a summary.
#pragma once

#include <atomic>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

namespace Test {
namespace Detail {

template <typename T>
bool isEqual(const T& a, const T& b) {
    return a == b;
}

// Equal values agree (so do two equal infinities); otherwise the absolute
// difference must be below 1e-12. NaN agrees with nothing.
template <>
inline bool isEqual<double>(const double& a, const double& b) {
    return a == b || std::abs(b - a) < 1e-12;
}

template <typename T>
std::string toString(const T& value) {
    std::ostringstream out;
    out << value;
    return '"' + out.str() + '"';
}

// Whether static_cast<T>(value) keeps value exactly: the same number, or
// for floating-point values the same infinity or a NaN. Types that are not
// both arithmetic are taken to convert faithfully.
template <typename T, typename U>
bool convertsExactly(const U& value) {
    if constexpr (std::is_same_v<T, U> || !std::is_arithmetic_v<T> || !std::is_arithmetic_v<U>) {
        return true;
    } else if constexpr (std::is_integral_v<T> && std::is_integral_v<U>) {
        // Sign first, then the magnitude against T's bounds.
        if constexpr (std::is_signed_v<U>) {
            if (value < 0) {
                if constexpr (std::is_signed_v<T>) {
                    return static_cast<long long>(value) >=
                           static_cast<long long>(std::numeric_limits<T>::min());
                } else {
                    return false;
                }
            }
        }
        return static_cast<unsigned long long>(value) <=
               static_cast<unsigned long long>(std::numeric_limits<T>::max());
    } else if constexpr (std::is_integral_v<T>) {
        // Floating point to integer: a whole number inside T's range, whose
        // bounds min() and max() + 1 are powers of two and so exact in U.
        if (!std::isfinite(value) || std::trunc(value) != value) {
            return false;
        }
        const U low =
            std::is_signed_v<T> ? -std::ldexp(U(1), std::numeric_limits<T>::digits) : U(0);
        const U high = std::ldexp(U(1), std::numeric_limits<T>::digits);
        return value >= low && value < high;
    } else if constexpr (std::is_same_v<U, bool>) {
        return true;
    } else if constexpr (std::is_integral_v<U>) {
        // Integer to floating point: exact when the significant bits fit.
        using Magnitude = std::make_unsigned_t<U>;
        auto magnitude = static_cast<Magnitude>(value);
        if constexpr (std::is_signed_v<U>) {
            if (value < 0) {
                magnitude = static_cast<Magnitude>(Magnitude(0) - magnitude);
            }
        }
        while (magnitude != 0 && (magnitude & 1u) == 0) {
            magnitude = static_cast<Magnitude>(magnitude >> 1);
        }
        int bits = 0;
        for (; magnitude != 0; magnitude = static_cast<Magnitude>(magnitude >> 1)) {
            ++bits;
        }
        return bits <= std::numeric_limits<T>::digits;
    } else {
        // Between floating-point types: NaN and infinities carry over; a
        // finite value must lie in T's range and come back unchanged.
        if (!std::isfinite(value)) {
            return true;
        }
        if (std::abs(value) > static_cast<U>(std::numeric_limits<T>::max())) {
            return false;
        }
        return static_cast<U>(static_cast<T>(value)) == value;
    }
}

class Test {
public:
    // The one recorder of the process; its destructor, registered with the
    // normal-exit handlers on the first call, prints the summary.
    static Test& instance() {
        static Test test;
        return test;
    }

    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    ~Test() {
        std::cout << "\n--------------------------------------" << std::endl;
        std::cout << "Test summary:" << std::endl;
        std::cout << "Executed tests: " << executedTests_.load() << std::endl;
        std::cout << "Failed tests: " << failedTests_.load() << std::endl;
    }

    template <typename T>
    bool check(const T& expected, const T& actual) {
        if (isEqual(expected, actual)) {
            registerPassingTest();
            std::cout << "Test successful! Expected value == actual value (=" << toString(expected)
                      << ")" << std::endl;
            return true;
        }
        fail(toString(expected), toString(actual));
        return false;
    }

    // Counts a failed check and prints its line, with both values already
    // formatted by toString.
    void fail(const std::string& expected, const std::string& actual) {
        registerFailingTest();
        std::cout << "Error in test: expected value " << expected << ", but actual value was "
                  << actual << std::endl;
    }

    void registerPassingTest() { ++executedTests_; }

    void registerFailingTest() {
        ++executedTests_;
        ++failedTests_;
    }

private:
    constexpr Test() = default;

    std::atomic<int> executedTests_{0};
    std::atomic<int> failedTests_{0};
};

}  // namespace Detail
}  // namespace Test

// Records one check: the actual value first, the expected value second. The
// expected value is compared as a T; one that a T cannot hold exactly fails,
// and its line shows it as given.
template <typename T, typename U>
void check(const T& actual, const U& expected) {
    auto& recorder = Test::Detail::Test::instance();
    if (!Test::Detail::convertsExactly<T>(expected)) {
        recorder.fail(Test::Detail::toString(expected), Test::Detail::toString(actual));
        return;
    }
    recorder.check(static_cast<T>(expected), actual);
}
