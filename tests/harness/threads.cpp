// Checks recorded from several threads at once lose no count. Lines of
// different threads may interleave, so only the summary is compared.
#include <thread>
#include <vector>

#include "harness/harness.hpp"

int main() {
    constexpr int threads = 8;
    constexpr int checksPerThread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([] {
            for (int k = 0; k < checksPerThread; ++k) {
                check(static_cast<double>(k % 4), 0);  // one in four passes
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
}
