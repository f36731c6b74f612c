// The absolute tolerance, six-digit formatting that makes different values
// print alike, NaN and infinities, each through the line it prints.
#include <limits>

#include "harness/harness.hpp"

int main() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    check(1.0 + 1e-13, 1);          // within the tolerance
    check(1.0 + 2e-12, 1);          // outside it, yet both print as "1"
    check(1e-12, 0);                // not strictly below 1e-12
    check(1e6 + 1e-9, 1000000);     // the tolerance does not scale
    check(nan, 0);                  // NaN agrees with nothing
    Test::Detail::Test::instance().check(inf, inf);   // equal infinities agree
    Test::Detail::Test::instance().check(inf, -inf);
    Test::Detail::Test::instance().check(nan, nan);
    check(2500001.0, 2500001);      // passes, printed in six digits
    check(0.5, 0);
}
