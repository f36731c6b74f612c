#include "runs_report.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "analysis.hpp"
#include "options.hpp"
#include "text.hpp"

namespace halobench {

namespace {

using bench::Figure;

// Over the runs, per direct case timed in both schemes in every run: the
// side of by phases it stayed on in each (faster or slower in every
// repetition), else neither or differing runs.
void printAgreedSchemes(std::ostream& out, const std::vector<std::vector<BlockResult>>& runs,
                        std::size_t k) {
    const BlockResult& first = runs[0][k];
    if (byPhasesOf(runs[0], first) == nullptr) {
        return;
    }
    Tally agreed;
    for (std::size_t i = 0; i < first.cases.size(); ++i) {
        std::optional<Side> side;
        bool each = true;
        for (const auto& run : runs) {
            const BlockResult* phases = byPhasesOf(run, run[k]);
            const std::optional<Figure> r =
                phases != nullptr ? schemeRatio(*phases, run[k].cases[i]) : std::nullopt;
            if (!r) {
                each = false;
                break;
            }
            const Side s = sideOf(*r);
            side = !side || *side == s ? s : Side::kNeither;
        }
        if (each && side) {
            agreed.add(*side);
        }
    }
    out << "#   agreed direct against by phases, "
        << text(agreed, "cases", "repetition of every run")
        << " (neither: a tie, or the runs differ)\n";
}

// What each run names (a case, with its figure), or nullopt where a run
// names none.
struct Named {
    std::string name;
    double figure;
};

// One line over the runs: "#   agreed WHAT: NAME, LOW to HIGH UNIT" when
// every run names the same case, else "differs (" and what each named ")".
// figures are printed with a space before unit, or none when unit is "x".
void printAgreed(std::ostream& out, const std::string& what,
                 const std::vector<std::optional<Named>>& each, const std::string& unit) {
    const std::string space = unit == "x" ? "" : " ";
    std::string named;
    std::string list;
    double low = INFINITY;
    double high = 0;
    bool same = true;
    for (std::size_t r = 0; r < each.size(); ++r) {
        const std::string name = each[r] ? each[r]->name : std::string("none");
        same = same && (r == 0 || name == named);
        named = r == 0 ? name : named;
        list += (r == 0 ? "" : ", ") + name +
                (each[r] ? " " + fixed(each[r]->figure, 2) + space + unit : "");
        if (each[r]) {
            low = std::min(low, each[r]->figure);
            high = std::max(high, each[r]->figure);
        }
    }
    out << "#   agreed " << what << ": "
        << (same && named != "none"
                ? named + ", " + fixed(low, 2) + " to " + fixed(high, 2) + space + unit
                : "differs (" + list + ")")
        << "\n";
}

// Over the runs, the block's fastest correct case, if every run names the
// same one in the same scheme.
void printAgreedFastest(std::ostream& out, const std::vector<std::vector<BlockResult>>& runs,
                        const halo::Layout& block) {
    std::vector<std::optional<Named>> each;
    for (const auto& run : runs) {
        const Pick p = answerOf(run, block).fastest;
        each.push_back(p.c != nullptr ? std::optional<Named>(Named{
                                            p.c->name() + " " + p.in->scheme->name, stepOf(*p.c)})
                                      : std::nullopt);
    }
    printAgreed(out, "fastest correct", each, "us");
}

}  // namespace

void printReproducibility(std::ostream& out, const std::vector<std::vector<BlockResult>>& runs) {
    out << "# over " << runs.size()
        << " runs: each case's median step, smallest to largest, how far it moved ((largest - "
           "smallest) / smallest), and the verdicts every run agrees on\n";
    for (std::size_t k = 0; k < runs[0].size(); ++k) {
        const BlockResult& first = runs[0][k];
        std::vector<double> moved;
        out << "# block " << blockText(first.block) << schemeOf(first) << ":\n";
        for (std::size_t i = 0; i < first.cases.size(); ++i) {
            if (!first.cases[i].timed()) {
                continue;
            }
            double low = INFINITY;
            double high = 0;
            for (const auto& run : runs) {
                const double m = bench::summarise(run[k].cases[i].samples.step, 0).median;
                low = std::min(low, m);
                high = std::max(high, m);
            }
            moved.push_back((high - low) / low);
            out << "#" << padded(first.cases[i].mode->name, kNameWidth - 1)
                << padded(first.cases[i].column->name, kNameWidth + 1) << " " << fixed(low, 2)
                << " to " << fixed(high, 2) << " (" << fixed(moved.back() * 100, 0) << "%)\n";
        }
        if (!moved.empty()) {
            std::sort(moved.begin(), moved.end());
            out << "#   moved: median " << fixed(moved[moved.size() / 2] * 100, 0) << "%, largest "
                << fixed(moved.back() * 100, 0) << "%\n";
        }
        // The case closest to the limit, if every run names the same.
        std::vector<std::optional<Named>> closestEach;
        for (const auto& run : runs) {
            const Closest best = closest(run[k]);
            closestEach.push_back(
                best.c != nullptr ? std::optional<Named>(Named{best.c->name(), best.ratio.median})
                                  : std::nullopt);
        }
        printAgreed(out, "closest to the limit", closestEach, "x");
        // The block's fastest correct case over its schemes, said once, under
        // its first scheme.
        if (k == 0 || blockText(runs[0][k - 1].block) != blockText(first.block)) {
            printAgreedFastest(out, runs, first.block);
        }
        for (bool byMode : {true, false}) {
            out << "#   agreed fastest "
                << (byMode ? "description per mode" : "mode per description") << ":";
            const std::vector<Group> groups = verdicts(first, byMode);
            for (std::size_t g = 0; g < groups.size(); ++g) {
                std::vector<bench::Verdict> all;
                for (const auto& run : runs) {
                    all.push_back(verdicts(run[k], byMode)[g].verdict);
                }
                const std::optional<bench::Verdict> agreed = bench::agreedFastest(all);
                out << (g == 0 ? " " : "; ") << groups[g].name << ": "
                    << (agreed ? bench::text(*agreed) : "differs");
            }
            out << "\n";
        }
        const auto graphs = graphTallies(first);
        if (!graphs.empty()) {
            out << "#   agreed graph against Cartesian:";
            std::vector<std::vector<std::pair<std::string, Tally>>> each;
            for (const auto& run : runs) {
                each.push_back(graphTallies(run[k]));
            }
            for (std::size_t g = 0; g < graphs.size(); ++g) {
                std::string agreed = word(graphs[g].second);
                for (const auto& tallies : each) {
                    if (g >= tallies.size() || tallies[g].first != graphs[g].first ||
                        word(tallies[g].second) != agreed) {
                        agreed = "differs";
                    }
                }
                out << (g == 0 ? " " : "; ") << graphs[g].first << ": " << agreed;
            }
            out << "\n";
        }
        printAgreedSchemes(out, runs, k);
    }
    out.flush();
}

}  // namespace halobench
