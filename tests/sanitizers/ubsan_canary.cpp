// Proves UndefinedBehaviorSanitizer is live in this build: signed overflow.
#include <climits>
#include <cstdio>

int main(int argc, char**) {
    int big = INT_MAX - 1;
    big += argc + 1;
    std::printf("%d\n", big);
}
