// The free check compares the expected value as the actual value's type. An
// expected value that type cannot hold fails, and its line shows it as given;
// exact conversions, such as the program's int expected values against double
// elements, pass and print as before.
#include <climits>

#include "harness/harness.hpp"

int main() {
    check(3.0, 3);                   // int as double: exact
    check(3, 3.5);                   // 3.5 is no int
    check(3u, 4294967299LL);         // wraps to 3 as an unsigned
    check(4294967295u, -1);          // wraps to UINT_MAX
    check(1.0, 9007199254740993LL);  // 2^53 + 1 rounds to 2^53 as a double
    check(0.1f, 0.1);                // 0.1 is not a float
    check(0.5f, 0.5);                // 0.5 is
    check(-7LL, INT_MIN);            // exact, but a different value
}
