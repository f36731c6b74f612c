// The benchmarks' statistics (bench/common/stats): the median of odd and even counts, the noise
// mark, ratios paired repetition by repetition, and the verdicts of one run
// and of several.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "stats.hpp"

namespace {

using bench::agreedFastest;
using bench::fastest;
using bench::pairedRatio;
using bench::summarise;

struct Summary {
    std::vector<double> samples;
    double median;
    double min;
    double max;
    bool noisy;  // at a 25% threshold
};

class Summarise : public ::testing::TestWithParam<Summary> {};

TEST_P(Summarise, MedianRangeAndNoise) {
    const Summary& s = GetParam();
    const bench::Figure f = summarise(s.samples, 0.25);
    EXPECT_DOUBLE_EQ(f.median, s.median);
    EXPECT_DOUBLE_EQ(f.min, s.min);
    EXPECT_DOUBLE_EQ(f.max, s.max);
    EXPECT_EQ(f.noisy, s.noisy);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Summarise,
    ::testing::Values(
        Summary{{4.0}, 4.0, 4.0, 4.0, false}, Summary{{3.0, 1.0, 2.0}, 2.0, 1.0, 3.0, true},
        Summary{{4.0, 1.0, 3.0, 2.0}, 2.5, 1.0, 4.0, true},  // even: mean of the middle two
        Summary{{10.0, 11.0, 10.5, 10.2}, 10.35, 10.0, 11.0, false},
        Summary{{10.0, 12.5}, 11.25, 10.0, 12.5, false},  // 22% spread
        Summary{{10.0, 13.0}, 11.5, 10.0, 13.0, true},    // 26%
        // 22% of the median; of the smallest it would be 28%
        Summary{{12.8, 10.0, 12.5}, 12.5, 10.0, 12.8, false},
        Summary{{5.0, 5.0, 100.0}, 5.0, 5.0, 100.0, true}));

// The spread is of the median, not of the smallest or the largest sample.
TEST(Summarise, SpreadIsOfTheMedian) {
    EXPECT_DOUBLE_EQ(summarise({10.0, 12.5, 12.8}, 0.25).spread(), 2.8 / 12.5);
    EXPECT_DOUBLE_EQ(summarise({1.0, 2.0, 9.0}, 0.25).spread(), 8.0 / 2.0);
}

TEST(Summarise, RefusesNoSamples) {
    EXPECT_THROW(summarise({}, 0.25), std::invalid_argument);
}

// Both methods slow down together in the second repetition: their ratio
// does not move, while the ratio of their medians would.
TEST(PairedRatio, DividesRepetitionByRepetition) {
    const std::vector<double> a = {1.0, 4.0, 1.1};
    const std::vector<double> b = {2.0, 8.0, 2.2};
    const bench::Figure f = pairedRatio(a, b, 0.10);
    EXPECT_DOUBLE_EQ(f.median, 0.5);
    EXPECT_DOUBLE_EQ(f.min, 0.5);
    EXPECT_DOUBLE_EQ(f.max, 0.5);
    EXPECT_FALSE(f.noisy);

    const bench::Figure swung = pairedRatio({1.0, 1.0, 1.0}, {1.0, 2.0, 1.1}, 0.10);
    EXPECT_DOUBLE_EQ(swung.median, 1.0 / 1.1);
    EXPECT_TRUE(swung.noisy);
    EXPECT_THROW(pairedRatio({1.0}, {1.0, 2.0}, 0.10), std::invalid_argument);
}

struct Verdict {
    std::vector<std::vector<double>> latencies;  // a, b, c by repetition
    std::string verdict;
};

class Fastest : public ::testing::TestWithParam<Verdict> {};

TEST_P(Fastest, LowestMedianUnlessBeatenInSomeRepetition) {
    EXPECT_EQ(bench::text(fastest({"a", "b", "c"}, GetParam().latencies)), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Latencies, Fastest,
    ::testing::Values(Verdict{{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, "a"},
                      Verdict{{{3, 3, 3}, {2, 2, 2}, {1, 1, 1}}, "c"},
                      Verdict{{{1, 1, 1.6}, {1.5, 1.5, 1.5}, {3, 3, 3}}, "a ~ b"},
                      Verdict{{{1, 1, 1}, {1, 2, 2}, {0.9, 3, 3}}, "a ~ b ~ c"},
                      Verdict{{{2, 2, 2}, {1, 1, 1}, {1.5, 0.9, 1.5}}, "b ~ c"}));

struct Agreement {
    std::vector<bench::Verdict> verdicts;  // one per run
    std::string agreed;                    // as printed
};

class AgreedFastest : public ::testing::TestWithParam<Agreement> {};

TEST_P(AgreedFastest, SameLeaderInEveryRunWithEveryTie) {
    const std::optional<bench::Verdict> agreed = agreedFastest(GetParam().verdicts);
    EXPECT_EQ(agreed ? bench::text(*agreed) : "differs", GetParam().agreed);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AgreedFastest,
    ::testing::Values(
        Agreement{{{"vector", {}}}, "vector"},
        Agreement{{{"vector", {}}, {"vector", {}}, {"vector", {}}}, "vector"},
        Agreement{{{"vector", {"pack"}}, {"vector", {}}, {"vector", {"manual", "pack"}}},
                  "vector ~ pack ~ manual"},
        Agreement{{{"vector", {}}, {"vector", {"manual"}}, {"manual", {"vector"}}}, "differs"},
        Agreement{{{"manual", {}}, {"manual-per-call", {}}}, "differs"},
        Agreement{{{"vector-per-call", {"vector"}}, {"vector", {}}}, "differs"}));

}  // namespace
