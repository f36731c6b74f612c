// Proves AddressSanitizer is live in this build: a heap read one past the end.
#include <cstdio>
#include <vector>

int main(int argc, char**) {
    std::vector<int> v(4);
    std::printf("%d\n", v.data()[3 + argc]);
}
