// Where ranks run, as the benchmarks and the checker judge it: how many
// ranks share a machine (by its running kernel, not its host name), and
// which ranks of a machine are crowded onto fewer CPUs than there are of
// them, whatever their masks look like one by one.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "placement.hpp"

namespace {

using a6::Placement;

// A rank on machine `machine` (a boot id) called `host`, able to run on cpus.
Placement on(const std::string& host, const std::string& machine, std::vector<int> cpus) {
    Placement p;
    p.host = host;
    p.machine = machine;
    p.cpus = cpus;
    p.cores = cpus;
    return p;
}

struct Crowding {
    const char* what;
    std::vector<Placement> ranks;
    std::vector<std::size_t> crowded;
};

class Crowded : public ::testing::TestWithParam<Crowding> {};

TEST_P(Crowded, FindsRanksWithTooFewCpus) {
    const Crowding& c = GetParam();
    EXPECT_EQ(a6::crowdedRanks(c.ranks), c.crowded);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, Crowded,
    ::testing::Values(
        Crowding{"a CPU each", {on("a", "m", {2}), on("a", "m", {3})}, {}},
        Crowding{"two ranks on one CPU", {on("a", "m", {3}), on("a", "m", {3})}, {0, 1}},
        Crowding{"unbound ranks of a wide set", {on("a", "m", {2, 3}), on("a", "m", {2, 3})}, {}},
        Crowding{"four ranks on two CPUs, the same mask",
                 {on("a", "m", {2, 3}), on("a", "m", {2, 3}), on("a", "m", {2, 3}),
                  on("a", "m", {2, 3})},
                 {0, 1, 2, 3}},
        Crowding{"two bound, two on the same two CPUs",
                 {on("a", "m", {2}), on("a", "m", {3}), on("a", "m", {2, 3}), on("a", "m", {2, 3})},
                 {0, 1, 2, 3}},
        Crowding{"three on two CPUs, a fourth elsewhere",
                 {on("a", "m", {2, 3}), on("a", "m", {4, 5}), on("a", "m", {2}), on("a", "m", {3})},
                 {0, 2, 3}},
        Crowding{"masks that differ but fit", {on("a", "m", {2, 3}), on("a", "m", {2})}, {}},
        Crowding{"the same CPU on two machines", {on("a", "m1", {0}), on("b", "m2", {0})}, {}},
        Crowding{
            "namespaces of one machine", {on("host0", "m", {0}), on("host1", "m", {0})}, {0, 1}},
        Crowding{"second machine crowded",
                 {on("a", "m1", {0}), on("a", "m1", {1}), on("b", "m2", {0}), on("b", "m2", {0})},
                 {2, 3}},
        Crowding{"affinity not read", {on("a", "m", {}), on("a", "m", {})}, {}}),
    testcase::ByWhat());

TEST(CrowdedText, NamesTheRanksTheirCpusAndHosts) {
    EXPECT_EQ(
        a6::crowdedText({on("vm", "m", {2, 3}), on("vm", "m", {2, 3}), on("vm", "m", {2, 3})}),
        "ranks 0, 1 and 2 can only run on CPUs 2-3 of one machine (host vm): 3 ranks for "
        "2 CPUs");
    EXPECT_EQ(a6::crowdedText({on("host0", "m", {5}), on("host1", "m", {5})}),
              "ranks 0 and 1 can only run on CPU 5 of one machine (hosts host0, host1): 2 ranks "
              "for 1 CPU");
    EXPECT_EQ(a6::crowdedText({on("vm", "m", {2}), on("vm", "m", {3})}), "");
}

TEST(RanksOnMachine, CountsByKernelNotByName) {
    const std::vector<Placement> ranks = {on("host0", "m1", {0}), on("host1", "m1", {1}),
                                          on("other", "m2", {0}), on("host2", "m1", {2})};
    EXPECT_EQ(a6::ranksOnMachine(ranks, 0), 3);
    EXPECT_EQ(a6::ranksOnMachine(ranks, 2), 1);
    EXPECT_EQ(a6::ranksOnMachine(ranks, 3), 3);
    // Without a boot id, the host name decides.
    EXPECT_EQ(a6::ranksOnMachine({on("a", "", {0}), on("a", "", {1}), on("b", "", {2})}, 1), 2);
}

}  // namespace
