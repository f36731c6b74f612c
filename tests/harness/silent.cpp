// A process that never makes a check must print nothing, not even a summary.
#include "harness/harness.hpp"

int main() {}
