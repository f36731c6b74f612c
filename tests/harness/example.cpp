// Two passing checks and one failing one, then normal exit: the exact lines
// and the summary that follows them.
#include "harness/harness.hpp"

int main() {
    check(1.0, 1);
    check(4.0, 4);
    check(0.0, 1);
}
