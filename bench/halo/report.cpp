/*
 * Writes the benchmark's readable report to a stream: a heading for the run, a table with verdicts
 * for each block, and on top of that the staging detail, the block's answer and the comparison of
 * the two schemes. The figures are worked out at print time from the samples kept in BlockResult,
 * through the analysis functions and bench::summarise, and nothing is kept between calls. The rows
 * for single cases in the block and staging tables start without "#"; headings, verdicts and the
 * scheme table start with it. Figures that do not exist print as "-", so the columns stay aligned.
 */
#include "report.hpp"

#include "analysis.hpp"
#include "text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <optional>

#include "halo/columns.hpp"
#include "stats.hpp"

namespace halobench {

namespace {

using bench::Figure;

constexpr const char* kStagedLabel = "staged/copy";
constexpr const char* kStageLabel = "stage_us";
constexpr const char* kStageCopyLabel = "stage/copy";

// A null case means that no timed case had a timed lower bound to be compared with, and the line
// says so instead of giving a ratio.
void printClosest(std::ostream& out, const BlockResult& b) {
    const Closest best = closest(b);
    out << "# closest to the limit: ";
    if (best.c == nullptr) {
        out << "no case with its lower bound timed\n";
        return;
    }
    out << best.c->name() << ", " << fixed(best.ratio.median, 2)
        << "x its mode's contiguous lower bound\n";
}

// "sendrecv struct phases, 7.72 us, x/limit 3.92"
std::string text(const Pick& p) {
    // The ratio to the lower bound can be missing even for the fastest case, when its mode's
    // contiguous reference was not timed; "-" then takes its place. Both pointers of the pick must
    // be set, which printAnswer checks through c first.
    const std::optional<Figure> r = ratio(*p.in, *p.c, kLimit);
    return p.c->name() + " " + p.in->scheme->name + ", " + fixed(stepOf(*p.c), 2) +
           " us, x/limit " + (r ? fixed(r->median, 2) : std::string("-"));
}

// Puts every group on one line, "# fastest <what>: name: verdict; name: verdict", with a semicolon
// before each group but the first.
void printVerdicts(std::ostream& out, const std::vector<Group>& groups, const char* what) {
    out << "# fastest " << what << ":";
    for (std::size_t k = 0; k < groups.size(); ++k) {
        out << (k == 0 ? " " : "; ") << groups[k].name << ": " << bench::text(groups[k].verdict);
    }
    out << "\n";
}

void printGraphVerdict(std::ostream& out, const BlockResult& b) {
    // Without any graph mode to compare there is nothing to say, so the whole line is left out
    // rather than printed empty.
    const auto tallies = graphTallies(b);
    if (tallies.empty()) {
        return;
    }
    out << "# graph against Cartesian (/cart), per graph mode over its descriptions:";
    for (std::size_t k = 0; k < tallies.size(); ++k) {
        out << (k == 0 ? " " : "; ") << tallies[k].first << ", "
            << text(tallies[k].second, "descriptions", "repetition");
    }
    out << "\n";
}

}  // namespace

// Names are padded to 16 characters after an indent of four, and the two entries written out by
// hand, contiguous and copy-only, carry the spaces that bring them to the same 16, so all the
// texts start in one column.
std::string caseList() {
    std::string text = "  modes:\n";
    for (std::size_t i = 0; i < halo::kModeCount; ++i) {
        const halo::Mode& m = halo::kModes[i];
        text += fmt::format("    {:<16}{}\n", m.name, m.text);
    }
    text += "  column descriptions:\n";
    for (std::size_t i = 0; i < halo::kColumnCount; ++i) {
        const halo::Column& c = halo::kColumns[i];
        text += fmt::format("    {:<16}{}\n", c.name, c.text);
    }
    text += "  timed beside every mode:\n    contiguous      " +
            std::string(halo::kContiguous.text) + "\n";
    text += "  timed once per block, with manual:\n    copy-only       " +
            std::string(halo::kCopyOnly.text) + "\n";
    return text;
}

// Joins the first n grid dimensions, so 4 by 2 processes give "4x2".
std::string gridText(const halo::Grid& grid) {
    return fmt::format("{}", fmt::join(grid.dims, grid.dims + grid.n, "x"));
}

namespace {

// ", scheme direct" or ", schemes phases,direct"; nothing by phases alone.
std::string schemesHeading(const std::vector<std::string>& schemes) {
    // By phases alone is the default and adds nothing to the heading; a single other scheme is
    // named in the singular, and several are joined with commas.
    if (schemes.size() == 1) {
        return schemes[0] == halo::kByPhases.name ? "" : ", scheme " + schemes[0];
    }
    return fmt::format(", schemes {}", fmt::join(schemes, ","));
}

}  // namespace

void printHeader(std::ostream& out, const Setting& setting, const Options& opt) {
    // Copied into ints so that the flags print as numbers, such as 1,0 for a grid periodic in its
    // first dimension only.
    const std::vector<int> wraps(setting.grid.periodic, setting.grid.periodic + setting.grid.n);
    const std::string periodic = fmt::format("{}", fmt::join(wraps, ","));
    out << "# MPI library: " << setting.library << "\n"
        << "# halo_bench: grid " << gridText(setting.grid) << ", periodic " << periodic
        << schemesHeading(setting.schemes) << ", ghost " << opt.ghost << ", blocks";
    for (const halo::Layout& b : opt.blocks) {
        out << " " << blockText(b);
    }
    out << " (doubles, each rank's interior)\n";
    for (std::size_t r = 0; r < setting.ranks.size(); ++r) {
        out << a6::placementLine(r, setting.ranks[r]) << "\n";
    }
    // sharedCore is itself the text of the warning's first part; empty means that no warning is
    // due.
    if (!setting.sharedCore.empty()) {
        out << "# WARNING: " << setting.sharedCore
            << ": a waiting rank spins and the others run only at the scheduler's tick; these "
               "figures measure that, not the exchange\n";
    }
    // Repeated in the output because the experiment changes what copy-only measures, and with it
    // each ratio that divides by copy-only's step; without this line the figures would read like
    // those of a normal run.
    if (!opt.copyOnlyAfter.empty()) {
        out << "# EXPERIMENT: copy-only after " << opt.copyOnlyAfter << "'s messages: before each "
            << "timed step of copy-only, " << opt.copyOnlyAfter
            << "'s messages of the step, no copy, untimed (--copy-only-after); copy-only, "
               "staged/copy and stage/copy are against that, not the copies alone\n";
    }
    // These two flags pick the pieces of the step line below. With both set it explains direct
    // first and then goes on with "by phases, "; with one set only that scheme is explained and
    // the joining words drop out.
    const bool phases = std::find(setting.schemes.begin(), setting.schemes.end(),
                                  halo::kByPhases.name) != setting.schemes.end();
    const bool direct = std::find(setting.schemes.begin(), setting.schemes.end(),
                                  halo::kDirect.name) != setting.schemes.end();
    // The spread limits are printed from kNoisyFigure and kNoisyRatio, so the legend follows the
    // constants that decide the stars. The closing std::endl also flushes, so the heading is out
    // before any block is reported.
    out << "# step: one exchange, the slowest rank's time in microseconds after a synchronised "
           "start; "
        << (direct
                ? std::string(phases ? "directly, " : "") +
                      "one phase, every neighbour its own message; " + (phases ? "by phases, " : "")
                : std::string())
        << (!phases ? ""
            : setting.grid.n == 3
                ? "columns, rows, planes: its phase across each dimension, the last first "
                  "(columns: the faces of single elements, two-level strided; rows: of rows; "
                  "planes: contiguous), each the slowest rank's; "
                : "columns, rows: its column phase (east and west, strided) and row phase (north "
                  "and south, contiguous), each the slowest rank's; ")
        << "median over the timed steps, then over " << opt.repetitions
        << " repetitions, each measuring every case in turn; * = spread (max - "
        << "min) / median above " << static_cast<int>(bench::kNoisyFigure * 100) << "%\n"
        << "# ratios: step against the same mode's manual and pack, against sendrecv with the "
           "same description, x/limit against the same mode's lower bound (contiguous: the "
           "same messages from and into contiguous buffers, nothing packed or copied), and a "
           "graph mode against the same form on the Cartesian communicator, per repetition, "
           "then the median; staged/copy: a manual case's step less its mode's lower bound, "
           "over copy-only manual's step (the same staging copies with no MPI call), per "
           "repetition, then the median; stage_us: a packed or copied case's staging copies "
           "inside the step (MPI_Pack and MPI_Unpack, or the copy loops), the slowest rank's, "
           "median over the steps and repetitions; stage/copy: that over copy-only manual's "
           "step, per repetition, then the median; * = spread above "
        << static_cast<int>(kNoisyRatio * 100) << "%\n"
        << "# fastest: a ~ b: b beat a in some repetition, a tie within the noise" << std::endl;
}

// Prints two rows, pack and unpack, for every phase of each timed case that has per-rank samples.
// A row holds the slowest rank's time, its ratio to copy-only's same phase and side, and then one
// figure per rank.
void printStagingDetail(std::ostream& out, const BlockResult& b) {
    // copy-only may be absent or untimed; the /copy column then shows "-" throughout, and the
    // times themselves are still printed.
    const CaseResult* copy = findCase(b, halo::kCopyOnly.name, "manual");
    const bool reference = copy != nullptr && copy->timed();
    // A result without phase names counts as one phase, shown as "all" in the rows below. The
    // minimum of 1 also keeps the division for the rank count from dividing by zero.
    const std::size_t phases = b.phaseNames.size() > 0 ? b.phaseNames.size() : 1;
    out << "# staging per phase, block " << blockText(b.block) << schemeOf(b)
        << " (us; pack: the copies into the send buffers, unpack: out of the receive buffers; "
           "slowest: the slowest rank's per step, median over the steps and repetitions; "
           "/copy: that over copy-only's same phase and side, per repetition, then the median; "
           "rank r: the rank's own, median over its steps and the repetitions)\n"
        << "#" << padded("mode", kNameWidth - 1) << padded("description", kNameWidth + 1)
        << padded("side", 7) << padded("phase", 9) << padded("slowest", kFigureWidth + 1)
        << padded("/copy", kFigureWidth + 1);
    // Works out the number of ranks from the length of one repetition's samples, which hold a pack
    // and an unpack time per phase for each rank: with 2 phases, 16 values mean 4 ranks. The last
    // case stands for all of them, so the cases that have per-rank samples must hold the same
    // number of values, as the rows below index with this count.
    const std::size_t ranks = b.cases.empty() || b.cases.back().samples.byRank.empty()
                                  ? 0
                                  : b.cases.back().samples.byRank.front().size() / (2 * phases);
    for (std::size_t r = 0; r < ranks; ++r) {
        out << padded("rank " + std::to_string(r), kFigureWidth + 1);
    }
    out << "\n";
    for (const CaseResult& c : b.cases) {
        // A timed case without staging copies has no per-rank samples and gets no rows.
        if (!c.timed() || c.samples.byRank.empty()) {
            continue;
        }
        for (std::size_t p = 0; p < phases; ++p) {
            for (int side = 0; side < 2; ++side) {
                const std::vector<double>& slowest =
                    side == 0 ? c.samples.pack[p] : c.samples.unpack[p];
                out << padded(c.mode->name, kNameWidth) << " " << padded(c.column->name, kNameWidth)
                    << " " << padded(side == 0 ? "pack" : "unpack", 6) << " "
                    << padded(b.phaseNames.empty() ? "all" : b.phaseNames[p], 8) << " "
                    << padded(fixed(bench::summarise(slowest, 0).median, 2), kFigureWidth) << " ";
                if (reference) {
                    // The same phase and the same side of copy-only, so that a slow unpack is not
                    // hidden behind a fast pack. The two lists are paired by position, one entry
                    // per repetition.
                    const std::vector<double>& alone =
                        side == 0 ? copy->samples.pack[p] : copy->samples.unpack[p];
                    out << padded(fixed(bench::pairedRatio(slowest, alone, kNoisyRatio).median, 3),
                                  kFigureWidth);
                } else {
                    out << padded("-", kFigureWidth);
                }
                for (std::size_t r = 0; r < ranks; ++r) {
                    std::vector<double> own;
                    for (const std::vector<double>& rep : c.samples.byRank) {
                        // Picks one value out of a repetition laid out by rank, then phase, then
                        // side. With 2 phases, the unpack of phase 1 on rank 1 is at 1 x 4 + 2 + 1
                        // = 7.
                        own.push_back(rep[r * 2 * phases + 2 * p + static_cast<std::size_t>(side)]);
                    }
                    out << " " << padded(fixed(bench::summarise(own, 0).median, 2), kFigureWidth);
                }
                out << "\n";
            }
        }
    }
}

// Prints the table of timed cases first, then the cases that were not timed and why, the cases
// timed on a substitute graph, the verdicts, and last the datatype guidelines.
void printBlock(std::ostream& out, const BlockResult& b) {
    // The remark on bytes has three forms. When every rank sends the whole halo there is none.
    // When the ranks differ, as on a non-periodic 3x3 grid with a 16x16 block and ghost 1 by
    // phases, it reads "544 ... at most (272 the least: ...". When they all send the same reduced
    // amount, as on a non-periodic 2x2 grid, it gives 272 and only adds the whole halo of 544.
    out << "# block " << blockText(b.block) << ", ghost " << b.ghost << schemeOf(b) << ": "
        << b.haloBytes << " bytes of halo per rank and step"
        << (b.haloBytes == b.wholeHalo && b.fewestBytes == b.wholeHalo
                ? std::string()
                : (b.fewestBytes < b.haloBytes
                       ? " at most (" + std::to_string(b.fewestBytes) + " the least: "
                       : std::string(" (")) +
                      "none beyond a non-periodic edge; the whole halo is " +
                      std::to_string(b.wholeHalo) + ")")
        << ", " << b.iterations << " timed steps per repetition after " << b.warmup << " untimed\n"
        << "#" << padded("mode", kNameWidth - 1) << padded("description", kNameWidth + 1)
        << padded("step", kFigureWidth + 1) << padded("spread", 8);
    // The headings must follow the order of the cells written per case below: phases, references,
    // then the three staging columns. Each is one wider than its figure, for the space that parts
    // the cells.
    for (const std::string& phase : b.phaseNames) {
        out << padded(phase, kFigureWidth + 1);
    }
    for (const Reference& ref : kReferences) {
        out << padded(ref.label, kFigureWidth + 1);
    }
    out << padded(kStagedLabel, kFigureWidth + 1) << padded(kStageLabel, kFigureWidth + 1)
        << padded(kStageCopyLabel, kFigureWidth + 1) << "\n";
    for (const CaseResult& c : b.cases) {
        // Skipped here because it has no samples to summarise; the untimed cases are gathered by
        // mode under the table.
        if (!c.timed()) {
            continue;
        }
        const Figure step = bench::summarise(c.samples.step, bench::kNoisyFigure);
        // The star or a blank in its place always takes the last character, so the digits line up
        // whether or not a figure is noisy.
        out << padded(c.mode->name, kNameWidth) << " " << padded(c.column->name, kNameWidth) << " "
            << padded(fixed(step.median, 2) + (step.noisy ? "*" : " "), kFigureWidth) << " "
            << padded(fixed(step.spread() * 100, 0) + "%", 7);
        // Only the median of a phase is shown, so the noise limit passed is a plain 0 and no star
        // is ever printed; the trailing blank keeps the place of one.
        for (std::size_t p = 0; p < b.phaseNames.size(); ++p) {
            out << " "
                << padded(fixed(bench::summarise(c.samples.phases[p], 0).median, 2) + " ",
                          kFigureWidth);
        }
        for (const Reference& ref : kReferences) {
            const std::optional<Figure> r = ratio(b, c, ref);
            out << " "
                << padded(r ? fixed(r->median, 3) + (r->noisy ? "*" : " ") : "- ", kFigureWidth);
        }
        const std::optional<Figure> staged = stagedOverCopy(b, c);
        out << " "
            << padded(staged ? fixed(staged->median, 3) + (staged->noisy ? "*" : " ") : "- ",
                      kFigureWidth);
        // The time comes from the case alone, while the ratio also needs copy-only from the same
        // block, so the first can be there when the second is "-".
        const std::optional<double> stage = stageTime(c);
        const std::optional<Figure> stageCopy = stageOverCopy(b, c);
        out << " " << padded(stage ? fixed(*stage, 2) + " " : "- ", kFigureWidth) << " "
            << padded(stageCopy ? fixed(stageCopy->median, 3) + (stageCopy->noisy ? "*" : " ")
                                : "- ",
                      kFigureWidth)
            << "\n";
    }
    // Per mode, the descriptions not timed for one reason, on one line; of
    // those the check found wrong, the first one's wrong cell.
    for (std::size_t first = 0; first < b.cases.size();) {
        // Finds the run of neighbouring cases with the same mode, which relies on the table being
        // grouped by mode. end moves past first at least once, so the outer loop always advances.
        std::size_t end = first;
        while (end < b.cases.size() && b.cases[end].mode == b.cases[first].mode) {
            ++end;
        }
        // One line for the wrong cases and one for those not run. The wrong ones all join the
        // first, whose details serve as the example; the others join only if their reason is the
        // same text as the first one's, because that one text is printed for the whole line.
        for (bool wrong : {true, false}) {
            std::string columns;
            const CaseResult* example = nullptr;
            for (std::size_t k = first; k < end; ++k) {
                const CaseResult& c = b.cases[k];
                if (!c.timed() && c.wrong == wrong &&
                    (example == nullptr || wrong || c.notTimed == example->notTimed)) {
                    columns += (columns.empty() ? "" : ", ") + std::string(c.column->name);
                    example = example == nullptr ? &c : example;
                }
            }
            if (example != nullptr) {
                out << "# not timed: " << example->mode->name << " with " << columns << ": ";
                if (wrong) {
                    // Relies on a wrong case's notTimed holding ": "; what stands before the first
                    // one is dropped, as the line already names the mode and the case.
                    const std::string what =
                        example->notTimed.substr(example->notTimed.find(": ") + 2);
                    // A comma in the joined list means more than one description, which works as
                    // long as no description's name contains a comma itself.
                    const char* them = columns.find(',') == std::string::npos ? "it" : "them";
                    // rfind with position 0 tests for a prefix: a check that could not run is
                    // worded differently from one that ran and found wrong cells.
                    out << (what.rfind("could not run", 0) == 0
                                ? std::string("the check could not run ") + them
                                : std::string("the check found ") + them + " wrong")
                        << "; " << example->name() << ": " << what;
                } else {
                    out << example->notTimed;
                }
                out << "\n";
            }
        }
        first = end;
    }
    // Per mode, the cases timed on the graph made without topology.
    for (std::size_t first = 0; first < b.cases.size();) {
        // The same grouping by mode as above. The lower bound is left out of the list, since the
        // line names it in its own words after the descriptions.
        std::size_t end = first;
        std::string columns;
        const CaseResult* example = nullptr;
        for (; end < b.cases.size() && b.cases[end].mode == b.cases[first].mode; ++end) {
            if (!b.cases[end].withoutTopology.empty() && !b.cases[end].reference()) {
                columns += (columns.empty() ? "" : ", ") + std::string(b.cases[end].column->name);
                example = example == nullptr ? &b.cases[end] : example;
            }
        }
        if (example != nullptr) {
            out << "# timed on the same graph made from a communicator without topology: "
                << example->mode->name << " with " << columns << ", and its lower bound ("
                << example->withoutTopology << ")\n";
        }
        first = end;
    }
    printClosest(out, b);
    // The flag turns the grouping round: true compares the descriptions within each mode, false
    // the modes within each description.
    printVerdicts(out, verdicts(b, true), "description per mode");
    printVerdicts(out, verdicts(b, false), "mode per description");
    printGraphVerdict(out, b);
    const std::vector<Violation> broken = violations(b);
    out << "# datatype guidelines (a derived datatype no slower than pack nor than manual, pack "
           "no more than "
        << fixed(kPackLimit, 0) << "x manual): ";
    if (broken.empty()) {
        out << "no violation\n";
    } else {
        out << broken.size() << " violation" << (broken.size() == 1 ? "" : "s")
            << ", in every repetition (the median of the paired ratio):\n";
        for (const Violation& v : broken) {
            // A limit of 1 is a plain "no slower than" rule and names its reference; any other
            // limit is a multiple of manual's cost and is printed as that number of copies.
            out << "#   " << v.method
                << (v.limit == 1 ? " is slower than " + v.reference
                                 : " costs more than " + fixed(v.limit, 0) + " manual copies")
                << ": " << fixed(v.ratio.median, 2) << "x\n";
        }
    }
    // Hands the block over as soon as it is complete, so a long run shows its results block by
    // block.
    out.flush();
}

// Takes the results of one block in all its schemes and must get at least one, since the block is
// read from the first. The two picks are tested separately: a correct case can be fastest while no
// case has a timed lower bound.
void printAnswer(std::ostream& out, const std::vector<BlockResult>& results) {
    const Answer a = answerOf(results, results.front().block);
    out << "# answer for block " << blockText(results.front().block) << ": fastest correct: "
        << (a.fastest.c != nullptr ? text(a.fastest) : "none, no case passed the check")
        << "; closest to its limit: "
        << (a.closest.c != nullptr ? text(a.closest) : "none, no case with its lower bound timed")
        << "\n";
    out.flush();
}

// Works in two passes: the first collects the modes and descriptions that have at least one case
// timed in both schemes, the second prints them as a table, so no row or column consists of "-"
// alone.
void printSchemes(std::ostream& out, const BlockResult& direct, const BlockResult& phases) {
    std::vector<const halo::Mode*> modes;
    std::vector<const halo::Column*> columns;
    for (const CaseResult& c : direct.cases) {
        if (!schemeRatio(phases, c)) {
            continue;
        }
        // Searching before adding keeps the order in which the cases first appear, which a sorted
        // set of pointers would lose.
        if (std::find(modes.begin(), modes.end(), c.mode) == modes.end()) {
            modes.push_back(c.mode);
        }
        if (std::find(columns.begin(), columns.end(), c.column) == columns.end()) {
            columns.push_back(c.column);
        }
    }
    out << "# direct against by phases, block " << blockText(direct.block)
        << ": each case's step over the same case's by phases, per repetition, then the median; "
           "* = spread above "
        << static_cast<int>(kNoisyRatio * 100) << "%\n";
    // Returns before the table and the tally, both of which would be empty.
    if (modes.empty()) {
        out << "# direct against by phases: no case timed in both\n";
        out.flush();
        return;
    }
    std::vector<std::size_t> widths;
    out << "#" << std::string(kNameWidth, ' ');
    for (const halo::Column* column : columns) {
        // At least 6, the length of a ratio such as 1.234*, plus one. A name of 10 characters
        // gives 11, and the cells below reuse the same width to stay under their heading.
        widths.push_back(std::max<std::size_t>(std::strlen(column->name), 6) + 1);
        out << " " << padded(column->name, widths.back());
    }
    out << "\n";
    for (const halo::Mode* mode : modes) {
        // "# " and a name padded to kNameWidth - 1 take as much room as the "#" and kNameWidth
        // spaces that open the heading line.
        out << fmt::format("# {:<{}}", mode->name, kNameWidth - 1);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            // A mode and a description can each have a ratio elsewhere without this pair having
            // one, so both a missing case and a missing ratio end up as "-".
            const CaseResult* c = findCase(direct, mode->name, columns[k]->name);
            const std::optional<Figure> r = c != nullptr ? schemeRatio(phases, *c) : std::nullopt;
            out << " "
                << padded(r ? fixed(r->median, 3) + (r->noisy ? "*" : " ") : "- ", widths[k]);
        }
        out << "\n";
    }
    out << "# direct against by phases, "
        << text(schemeTally(direct, phases), "cases", "repetition") << "\n";
    out.flush();
}

}  // namespace halobench
