// The memory guard every program goes through: what a shape needs, the
// refusal for a node shared by several ranks or an address-space limit, and
// the facts read from /proc/meminfo and the cgroup files of both versions,
// in made-up trees where the machine's own would hide a fault (this machine
// runs cgroup v1); and the transparent huge page mode column_bench names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "case_name.hpp"
#include "memory_guard.hpp"
#include "report.hpp"

namespace {

using a6::kUnlimited;
using a6::MemoryFacts;

constexpr double GiB = 1024.0 * 1024.0 * 1024.0;

TEST(BytesPerRank, TwoMatricesAndFourPageRoundedColumns) {
    // 3 x 3: two 72-byte matrices, four columns of 24 bytes in a page each.
    EXPECT_DOUBLE_EQ(a6::bytesPerRank(3, 3, 4096), 2 * 72 + 4 * 4096);
    // 8192 x 8192: two 512 MiB matrices; a 64 KiB column is 16 pages.
    EXPECT_DOUBLE_EQ(a6::bytesPerRank(8192, 8192, 4096), 2 * 512.0 * 1024 * 1024 + 4 * 65536);
    // 1000 x 3: the column is rows doubles, not cols.
    EXPECT_DOUBLE_EQ(a6::bytesPerRank(1000, 3, 4096), 2 * 24000 + 4 * 8192);
}

struct Case {
    const char* what;
    double need;
    int ranksOnNode;
    MemoryFacts facts;
    const char* refusal;  // empty: fits
};

class Refusal : public ::testing::TestWithParam<Case> {};

TEST_P(Refusal, SaysWhyAShapeDoesNotFit) {
    const Case& c = GetParam();
    EXPECT_EQ(a6::refusal(c.need, c.ranksOnNode, c.facts, 1, "node7"), c.refusal) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Refusal,
    ::testing::Values(
        Case{"nothing limits", 100 * GiB, 2, {kUnlimited, kUnlimited}, ""},
        Case{"fits one rank's node", 6 * GiB, 1, {10 * GiB, kUnlimited}, ""},
        Case{"both ranks on the node need twice",
             6 * GiB,
             2,
             {10 * GiB, kUnlimited},
             "the matrices of its 2 rank(s) on node7 need 12.0 GiB, 10.0 GiB is available"},
        Case{"exactly what is left fits", 5 * GiB, 2, {10 * GiB, kUnlimited}, ""},
        Case{"address space",
             6 * GiB,
             1,
             {kUnlimited, 4 * GiB},
             "its matrices need 6.0 GiB, rank 1's address-space limit leaves 4.0 GiB"},
        Case{"address space is per rank, not per node", 3 * GiB, 2, {kUnlimited, 4 * GiB}, ""}),
    testcase::ByWhat());

TEST(MemAvailable, ReadsKibibytesAsBytes) {
    const std::string meminfo = "MemTotal:       24000000 kB\n"
                                "MemFree:        20000000 kB\n"
                                "MemAvailable:   22000000 kB\n"
                                "HugePages_Total:       0\n";
    EXPECT_DOUBLE_EQ(a6::memAvailable(meminfo), 22000000.0 * 1024);
    EXPECT_EQ(a6::memAvailable("MemTotal: 1 kB\n"), kUnlimited);
}

struct Cgroup {
    const char* what;
    const char* limit;
    const char* usage;
    double headroom;
};

class CgroupHeadroom : public ::testing::TestWithParam<Cgroup> {};

TEST_P(CgroupHeadroom, LimitLessUsage) {
    const Cgroup& c = GetParam();
    EXPECT_EQ(a6::cgroupHeadroom(c.limit, c.usage), c.headroom) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CgroupHeadroom,
    ::testing::Values(Cgroup{"v2 limit", "8589934592\n", "1073741824\n", 7 * GiB},
                      Cgroup{"v2 no limit", "max\n", "1073741824\n", kUnlimited},
                      Cgroup{"v1 limit", "4294967296\n", "1073741824\n", 3 * GiB},
                      Cgroup{"v1 no limit", "9223372036854771712\n", "1073741824\n", kUnlimited},
                      Cgroup{"no files", "", "", kUnlimited}),
    testcase::ByWhat());

// A tree of /proc and /sys/fs/cgroup files under a fresh folder.
class FactsTree : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/a6-memory-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
    void write(const std::string& path, const std::string& text) {
        const std::string file = root_ + path;
        std::system(("mkdir -p '" + file.substr(0, file.rfind('/')) + "'").c_str());
        std::ofstream(file) << text;
    }
    std::string root_;
};

constexpr const char* kMeminfo = "MemTotal: 24000000 kB\nMemAvailable: 20971520 kB\n";  // 20 GiB

TEST_F(FactsTree, CgroupV2LimitLessWhatTheGroupUses) {
    write("/proc/meminfo", kMeminfo);
    write("/proc/self/cgroup", "0::/job/42\n");
    write("/sys/fs/cgroup/job/42/memory.max", "8589934592\n");      // 8 GiB
    write("/sys/fs/cgroup/job/42/memory.current", "2147483648\n");  // 2 GiB in use
    const MemoryFacts facts = a6::memoryFactsUnder(root_, kUnlimited, 4096);
    EXPECT_DOUBLE_EQ(facts.nodeAvailable, 6 * GiB);
    EXPECT_EQ(facts.addressSpaceLeft, kUnlimited);
}

TEST_F(FactsTree, CgroupV1MemoryControllerAmongOthers) {
    write("/proc/meminfo", kMeminfo);
    write("/proc/self/cgroup", "5:cpu,cpuacct:/x\n4:memory:/slurm/uid_0/job_7\n0::/\n");
    write("/sys/fs/cgroup/memory/slurm/uid_0/job_7/memory.limit_in_bytes", "4294967296\n");
    write("/sys/fs/cgroup/memory/slurm/uid_0/job_7/memory.usage_in_bytes", "1073741824\n");
    EXPECT_DOUBLE_EQ(a6::memoryFactsUnder(root_, kUnlimited, 4096).nodeAvailable, 3 * GiB);
}

TEST_F(FactsTree, MemAvailableWhenTheGroupAllowsMore) {
    write("/proc/meminfo", kMeminfo);
    write("/proc/self/cgroup", "0::/big\n");
    write("/sys/fs/cgroup/big/memory.max", "107374182400\n");  // 100 GiB
    write("/sys/fs/cgroup/big/memory.current", "0\n");
    EXPECT_DOUBLE_EQ(a6::memoryFactsUnder(root_, kUnlimited, 4096).nodeAvailable, 20 * GiB);
}

TEST_F(FactsTree, AddressSpaceLimitLessThePagesAlreadyMapped) {
    write("/proc/meminfo", kMeminfo);
    write("/proc/self/statm", "262144 1000 500 10 0 900 0\n");  // 1 GiB of 4 KiB pages mapped
    const MemoryFacts facts = a6::memoryFactsUnder(root_, 4 * GiB, 4096);
    EXPECT_DOUBLE_EQ(facts.addressSpaceLeft, 3 * GiB);
    EXPECT_DOUBLE_EQ(facts.nodeAvailable, 20 * GiB);
}

TEST(HugePageMode, TheBracketedChoiceOfTheKernelFile) {
    EXPECT_EQ(bench::hugePageMode("always [madvise] never\n"), "madvise");
    EXPECT_EQ(bench::hugePageMode("[always] madvise never\n"), "always");
    EXPECT_EQ(bench::hugePageMode(""), "unknown");
}

}  // namespace
