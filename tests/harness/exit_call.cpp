// The summary comes from the normal-exit handlers, so a call to exit from
// deep inside the program still prints it, once, after all check lines.
#include <cstdlib>

#include "harness/harness.hpp"

namespace {
[[noreturn]] void finish() {
    check(2.0, 3);
    std::exit(0);
}
}  // namespace

int main() {
    check(3.0, 3);
    finish();
}
