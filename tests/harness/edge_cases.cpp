// What only the printed lines show: values that differ yet print alike in six
// digits, and the text of NaN and the infinities. The tolerance itself is
// tabled in the unit tests.
#include <limits>

#include "harness/harness.hpp"

int main() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    check(1.0 + 2e-12, 1);                           // outside the tolerance, yet both print as "1"
    check(1e6 + 1e-9, 1000000);                      // the tolerance does not scale
    check(nan, 0);                                   // NaN agrees with nothing
    Test::Detail::Test::instance().check(inf, inf);  // equal infinities agree
    Test::Detail::Test::instance().check(inf, -inf);
    check(2500001.0, 2500001);  // passes, printed in six digits
}
