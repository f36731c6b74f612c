#include "measure.hpp"

#include <iostream>
#include <memory>

#include "common/mpi_library.hpp"
#include "halo/case.hpp"
#include "stats.hpp"

namespace halobench {

namespace {

using halo::Case;

int rankIn(MPI_Comm comm) {
    int rank = 0;
    MPI_Comm_rank(comm, &rank);
    return rank;
}

// What rank 0 says on standard error while a block takes long: a line once
// kProgressEvery seconds have passed since the block began or the last line,
// so that a large block is seen to advance, with the time its stage has
// left (the check of a scheme's cases, then the timing) and the library.
constexpr double kProgressEvery = 5;

class Progress {
public:
    Progress(const halo::Layout& block, MPI_Comm cart)
        : block_(block), quiet_(rankIn(cart) != 0), library_(a6::libraryName(a6::libraryVersion())),
          started_(MPI_Wtime()), said_(started_) {}
    // A stage of count steps, each one of what (the same for every step)
    // and leaving: "to check" or "in this block", said of the time left.
    void start(const char* what, std::size_t count, const char* leaving) {
        what_ = what;
        leaving_ = leaving;
        count_ = count;
        k_ = 0;
        stage_ = MPI_Wtime();
    }
    void step() {
        ++k_;
        const double now = MPI_Wtime();
        if (quiet_ || now - said_ < kProgressEvery) {
            return;
        }
        said_ = now;
        std::cerr << progressLine(block_, what_, k_, count_, now - started_, now - stage_, leaving_,
                                  library_)
                  << std::endl;
    }

private:
    const halo::Layout block_;
    const bool quiet_;
    const std::string library_;
    const double started_;
    double said_;
    const char* what_ = "";
    const char* leaving_ = "";
    std::size_t count_ = 0;
    std::size_t k_ = 0;
    double stage_ = 0;
};

// The check of every pair, agreed over the ranks.
std::vector<CaseResult> checkAll(const Options& opt, const halo::Layout& layout,
                                 const halo::Grid& grid, MPI_Comm cart, Progress& progress) {
    const std::size_t count =
        halo::chosenModes(opt.modes).size() * halo::chosenColumns(opt.types).size();
    std::vector<CaseResult> cases;
    progress.start("checked case", count, "to check");
    for (const halo::Mode* mode : halo::chosenModes(opt.modes)) {
        for (const halo::Column* column : halo::chosenColumns(opt.types)) {
            CaseResult c{mode, column, "", false, {}, ""};
            if (const char* why = halo::notRun(*mode, *column, *layout.scheme)) {
                c.notTimed = why;
            } else {
                halo::CaseFacts facts;
                const std::string wrong =
                    halo::checkCase(*mode, *column, layout, grid, cart, &facts);
                // 1: wrong; 2: its graph misnamed, exact on the graph made
                // without topology (rank 0's check, as in the verdict).
                int failed = wrong.empty() ? 0 : facts.besideRun && facts.beside.empty() ? 2 : 1;
                MPI_Bcast(&failed, 1, MPI_INT, 0, cart);
                if (failed == 2) {
                    const std::string lead = "could not run: ";
                    c.withoutTopology = wrong.rfind(lead, 0) == 0 ? wrong.substr(lead.size())
                                        : wrong.empty()           ? "misnamed"
                                                                  : wrong;
                } else if (failed != 0) {
                    c.wrong = true;
                    c.notTimed = "the check found it wrong: " + wrong;
                }
            }
            cases.push_back(c);
            progress.step();
        }
        // The mode's lower bound, timed only beside a case of the mode that
        // the check passed.
        bool anyRight = false;
        std::string withoutTopology;  // the lower bound on the graph its cases were timed on
        for (const CaseResult& c : cases) {
            anyRight = anyRight || (c.mode == mode && c.timed());
            if (c.mode == mode && c.timed() && !c.withoutTopology.empty()) {
                withoutTopology = c.withoutTopology;
            }
        }
        const char* why = halo::notRun(*mode, halo::kContiguous, *layout.scheme);
        cases.push_back({mode,
                         &halo::kContiguous,
                         why != nullptr ? why
                         : anyRight     ? ""
                                        : "no description of the mode passed the check",
                         false,
                         {},
                         withoutTopology});
    }
    // The manual copy's staging copies alone, timed when a manual case is.
    if (const halo::Column* manual = halo::findColumn("manual")) {
        bool anyManual = false;
        bool chosen = false;
        for (const CaseResult& c : cases) {
            chosen = chosen || c.column == manual;
            anyManual = anyManual || (c.column == manual && c.timed());
        }
        if (chosen) {
            cases.push_back({&halo::kCopyOnly,
                             manual,
                             anyManual ? "" : "no mode's manual copy passed the check",
                             false,
                             {},
                             ""});
        }
    }
    return cases;
}

// One repetition of one case: its medians over the timed steps.
void timeCase(CaseResult& result, const halo::Layout& layout, const halo::Grid& grid, MPI_Comm cart,
              int iterations, int warmup, const std::string& copyOnlyAfter) {
    Case c(*result.mode, *result.column, layout, grid, cart,
           result.withoutTopology.empty() ? halo::GraphParent::kCartesian
                                          : halo::GraphParent::kWithoutTopology);
    halo::Exchange* exchange = c.exchange();
    std::string wrong = exchange == nullptr ? "could not run: " + c.why() : "";
    // copy-only after another mode's messages (--copy-only-after).
    std::unique_ptr<halo::Exchange> messagesFirst;
    if (exchange != nullptr && result.copyOnly() && !copyOnlyAfter.empty()) {
        std::string why;
        messagesFirst = c.exchangeOf(*halo::findMode(copyOnlyAfter.c_str()), why);
        if (messagesFirst == nullptr) {
            wrong = "could not run " + copyOnlyAfter + ": " + why;
            exchange = nullptr;
        }
    }
    // Per step: the step, each phase, then the staging copies of the step
    // (for a staged description and copy-only; 0 for the others), then each
    // phase's pack and unpack.
    const int phases = layout.order().phaseCount;
    const std::size_t sides = 2 * static_cast<std::size_t>(phases);
    const std::size_t stride = 2 + static_cast<std::size_t>(phases) + sides;
    const bool staging = result.staged();
    halo::StagingClock clock;
    std::vector<double> times(stride * static_cast<std::size_t>(iterations));
    if (exchange != nullptr) {
        for (int i = 0; i < warmup; ++i) {
            if (messagesFirst != nullptr) {
                c.messagesOnly(*messagesFirst);
            }
            exchange->run();
        }
        if (staging) {
            c.timeStaging(&clock);
        }
        for (int i = 0; i < iterations; ++i) {
            double* step = &times[stride * static_cast<std::size_t>(i)];
            if (messagesFirst != nullptr) {
                c.messagesOnly(*messagesFirst);
            }
            MPI_Barrier(cart);
            clock = {};
            const double t0 = MPI_Wtime();
            double before = t0;
            for (int p = 0; p < phases; ++p) {
                exchange->phase(p);
                const double after = MPI_Wtime();
                step[1 + p] = (after - before) * 1e6;
                before = after;
            }
            step[0] = (before - t0) * 1e6;
            step[1 + phases] = clock.total() * 1e6;
            for (int p = 0; p < phases; ++p) {
                step[2 + phases + 2 * p] = clock.pack[p] * 1e6;
                step[3 + phases + 2 * p] = clock.unpack[p] * 1e6;
            }
        }
        c.timeStaging(nullptr);
        // Every step exchanged the values of iteration 0 again; the lower
        // bound and copy-only fill no ghost.
        if (!result.reference()) {
            wrong = c.firstWrongCell(0);
        }
    }
    // This rank's own staging per phase and side, the median over its steps.
    std::vector<double> mine(sides);
    if (staging) {
        for (std::size_t k = 0; k < sides; ++k) {
            std::vector<double> own;
            for (int i = 0; i < iterations; ++i) {
                own.push_back(times[stride * static_cast<std::size_t>(i) + 2 + phases + k]);
            }
            mine[k] = bench::summarise(own, 0).median;
        }
    }
    MPI_Allreduce(MPI_IN_PLACE, times.data(), static_cast<int>(times.size()), MPI_DOUBLE, MPI_MAX,
                  cart);
    // Every rank's own, for a staged case only (the same case on every rank).
    std::vector<double> all;
    if (staging) {
        int size = 0;
        MPI_Comm_size(cart, &size);
        all.resize(sides * static_cast<std::size_t>(size));
        MPI_Allgather(mine.data(), static_cast<int>(sides), MPI_DOUBLE, all.data(),
                      static_cast<int>(sides), MPI_DOUBLE, cart);
    }
    const halo::Agreed found = halo::agreedReport(wrong, cart);
    if (found.any) {
        if (rankIn(cart) == 0) {
            std::cerr << "halo_bench: " << result.name()
                      << " went wrong while timed: " << found.text << std::endl;
        }
        throw WrongResult{};
    }
    std::vector<std::vector<double>> figure(stride);
    for (int i = 0; i < iterations; ++i) {
        for (std::size_t k = 0; k < stride; ++k) {
            figure[k].push_back(times[stride * static_cast<std::size_t>(i) + k]);
        }
    }
    result.samples.step.push_back(bench::summarise(figure[0], 0).median);
    for (int p = 0; p < phases; ++p) {
        result.samples.phases[p].push_back(bench::summarise(figure[1 + p], 0).median);
    }
    if (staging) {
        result.samples.staging.push_back(bench::summarise(figure[1 + phases], 0).median);
        for (int p = 0; p < phases; ++p) {
            result.samples.pack[p].push_back(
                bench::summarise(figure[2 + phases + 2 * p], 0).median);
            result.samples.unpack[p].push_back(
                bench::summarise(figure[3 + phases + 2 * p], 0).median);
        }
        result.samples.byRank.push_back(all);
    }
}

// What each phase moves, by phases the last dimension first.
std::vector<std::string> phaseNames(const halo::Layout& layout) {
    if (layout.order().phaseCount == 1) {
        return {};
    }
    static const char* const moved[] = {"columns", "rows", "planes"};
    return std::vector<std::string>(moved, moved + layout.order().phaseCount);
}

}  // namespace

std::string progressLine(const halo::Layout& block, const std::string& what, std::size_t k,
                         std::size_t count, double sinceBlock, double sinceStage,
                         const std::string& leaving, const std::string& library) {
    // The steps left at the pace of those done.
    const double left = k == 0 ? 0
                               : sinceStage / static_cast<double>(k) *
                                     static_cast<double>(count > k ? count - k : 0);
    return "halo_bench: block " + blockText(block) + ": " + what + " " + std::to_string(k) +
           " of " + std::to_string(count) + " after " +
           std::to_string(static_cast<long>(sinceBlock)) + " s, about " +
           std::to_string(static_cast<long>(left + 0.5)) + " s left " + leaving + " (" + library +
           ")";
}

std::vector<BlockResult> measureBlock(const Options& opt, const halo::Layout& block,
                                      const halo::Grid& grid, MPI_Comm cart) {
    Progress progress(block, cart);
    std::vector<halo::Layout> layouts;
    std::vector<BlockResult> results;
    std::size_t timed = 0;
    for (const std::string& scheme : opt.schemes) {
        layouts.push_back(layoutOf(block, scheme));
        const halo::Layout& layout = layouts.back();
        long sent[2] = {sentBytes(layout, grid, rankIn(cart)), 0};
        sent[1] = -sent[0];
        MPI_Allreduce(MPI_IN_PLACE, sent, 2, MPI_LONG, MPI_MAX, cart);
        results.push_back({block, layout.scheme, sent[0], -sent[1], haloBytes(layout),
                           phaseNames(layout), opt.ghost, iterationsFor(opt, layout),
                           warmupFor(opt, layout), checkAll(opt, layout, grid, cart, progress)});
        for (const CaseResult& c : results.back().cases) {
            timed += c.timed() ? 1 : 0;
        }
    }
    progress.start("timed case", timed * static_cast<std::size_t>(opt.repetitions),
                   "in this block");
    for (int r = 0; r < opt.repetitions; ++r) {
        for (std::size_t s = 0; s < results.size(); ++s) {
            for (CaseResult& c : results[s].cases) {
                if (c.timed()) {
                    timeCase(c, layouts[s], grid, cart, results[s].iterations, results[s].warmup,
                             opt.copyOnlyAfter);
                    progress.step();
                }
            }
        }
    }
    return results;
}

}  // namespace halobench
