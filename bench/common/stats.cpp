/*
 * Reduces repeated latencies to figures and verdicts. The ratios and the choice of a leader both
 * go through summarise, so an empty sample set throws there. Samples are matched by index across
 * candidates, so index r must be the same repetition in each vector.
 */
#include "stats.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace bench {

Figure summarise(std::vector<double> samples, double noisySpread) {
    if (samples.empty()) {
        throw std::invalid_argument("summarise: no samples");
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t k = samples.size();
    Figure f;
    // For sorted {1, 2, 3, 4} the median is (2 + 3) / 2 = 2.5.
    f.median = k % 2 == 1 ? samples[k / 2] : (samples[k / 2 - 1] + samples[k / 2]) / 2;
    f.min = samples.front();
    f.max = samples.back();
    f.noisy = k > 1 && f.spread() > noisySpread;
    return f;
}

Figure pairedRatio(const std::vector<double>& a, const std::vector<double>& b, double noisySpread) {
    if (a.size() != b.size()) {
        throw std::invalid_argument("pairedRatio: unpaired samples");
    }
    std::vector<double> ratios;
    for (std::size_t r = 0; r < a.size(); ++r) {
        // Dividing before summarising keeps the pairing: {2, 6} over {1, 2} gives ratios 2 and 3,
        // median 2.5, not the 4 / 1.5 of the separate medians.
        ratios.push_back(a[r] / b[r]);
    }
    return summarise(ratios, noisySpread);
}

std::string text(const Verdict& v) {
    std::string joined = v.leader;
    for (const std::string& name : v.tied) {
        joined += " ~ " + name;
    }
    return joined;
}

Verdict fastest(const std::vector<std::string>& names,
                const std::vector<std::vector<double>>& latencies) {
    std::vector<double> medians;
    for (const auto& samples : latencies) {
        medians.push_back(summarise(samples, 0).median);
    }
    // On equal medians min_element returns the first, so the earlier candidate leads.
    const auto best = static_cast<std::size_t>(std::min_element(medians.begin(), medians.end()) -
                                               medians.begin());
    Verdict verdict{names[best], {}};
    for (std::size_t m = 0; m < names.size(); ++m) {
        if (m == best) {
            continue;
        }
        for (std::size_t r = 0; r < latencies[m].size(); ++r) {
            // One repetition is enough, and equality counts: {13, 12, 14} ties with a leader of
            // {10, 12, 11} through the second.
            if (latencies[m][r] <= latencies[best][r]) {
                verdict.tied.push_back(names[m]);
                break;
            }
        }
    }
    return verdict;
}

std::optional<Verdict> agreedFastest(const std::vector<Verdict>& verdicts) {
    // at() throws when there are no verdicts.
    Verdict agreed{verdicts.at(0).leader, {}};
    for (const Verdict& verdict : verdicts) {
        if (verdict.leader != agreed.leader) {
            return std::nullopt;
        }
        for (const std::string& name : verdict.tied) {
            // Keeps each name once, in order of first appearance: a ~ b and a ~ c agree on a ~ b ~
            // c.
            if (std::find(agreed.tied.begin(), agreed.tied.end(), name) == agreed.tied.end()) {
                agreed.tied.push_back(name);
            }
        }
    }
    return agreed;
}

}  // namespace bench
