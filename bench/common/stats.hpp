// Statistics of both benchmarks (column_bench's methods, halo_bench's
// cases): a figure from the latencies of its repetitions, a ratio paired
// repetition by repetition, and the verdict of which is fastest, in one run
// and over several.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

// Median, smallest and largest of a set of samples, and whether their
// spread, (max - min) / median, exceeds the threshold it was judged by.
struct Figure {
    double median = 0;
    double min = 0;
    double max = 0;
    bool noisy = false;

    double spread() const { return median > 0 ? (max - min) / median : 0; }
};

// The middle sample, or the mean of the two middle ones for an even count;
// noisy when there are two samples or more and their spread exceeds
// noisySpread. Needs at least one sample.
Figure summarise(std::vector<double> samples, double noisySpread);

// a[r] / b[r] for each repetition r, summarised: the ratio of two methods
// measured side by side, so a disturbance that hits both cancels.
Figure pairedRatio(const std::vector<double>& a, const std::vector<double>& b, double noisySpread);

// Which method is fastest: the leader, and those within the noise of it.
struct Verdict {
    std::string leader;
    std::vector<std::string> tied;  // in the candidates' order, or in the runs'
};

// "leader ~ tied ~ tied", as the table prints it.
std::string text(const Verdict& v);

// The fastest of the candidates (latencies per repetition, one vector per
// candidate, side by side): the one with the lowest median, tied with each
// runner-up that beat it in some repetition, its lead then within the noise.
Verdict fastest(const std::vector<std::string>& names,
                const std::vector<std::vector<double>>& latencies);

// What several runs' verdicts agree on: the method that led every one of
// them, tied with every method that tied with it in any run; nothing when
// the leaders differ. Needs at least one verdict.
std::optional<Verdict> agreedFastest(const std::vector<Verdict>& verdicts);

}  // namespace bench
