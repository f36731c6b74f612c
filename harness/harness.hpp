// A minimal check recorder: each check prints one line and is counted, and at
// normal exit a process that made at least one check prints a summary.
#pragma once

#include <atomic>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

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
            std::cout << "Test successful! Expected value == actual value (="
                      << toString(expected) << ")" << std::endl;
            return true;
        }
        registerFailingTest();
        std::cout << "Error in test: expected value " << toString(expected)
                  << ", but actual value was " << toString(actual) << std::endl;
        return false;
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

// Records one check: the actual value first, the expected value second.
template <typename T, typename U>
void check(const T& actual, const U& expected) {
    Test::Detail::Test::instance().check(static_cast<T>(expected), actual);
}
