#include "measure.hpp"

#include <iostream>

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
// so that a large block is seen to advance.
constexpr double kProgressEvery = 5;

class Progress {
public:
    Progress(const Block& block, MPI_Comm cart)
        : block_(block), quiet_(rankIn(cart) != 0), started_(MPI_Wtime()), said_(started_) {}
    void done(const std::string& what, std::size_t k, std::size_t count) {
        const double now = MPI_Wtime();
        if (quiet_ || now - said_ < kProgressEvery) {
            return;
        }
        said_ = now;
        std::cerr << "halo_bench: block " << block_.rows << "x" << block_.cols << ": " << what
                  << " " << k << " of " << count << " after " << static_cast<long>(now - started_)
                  << " s" << std::endl;
    }

private:
    const Block block_;
    const bool quiet_;
    const double started_;
    double said_;
};

// The check of every pair, agreed over the ranks.
std::vector<CaseResult> checkAll(const Options& opt, const halo::Layout& layout,
                                 const halo::Grid& grid, MPI_Comm cart, Progress& progress) {
    const std::size_t count = halo::chosenModes(opt.modes).size() * halo::chosenColumns(opt.types).size();
    std::vector<CaseResult> cases;
    std::size_t checked = 0;
    for (const halo::Mode* mode : halo::chosenModes(opt.modes)) {
        for (const halo::Column* column : halo::chosenColumns(opt.types)) {
            CaseResult c{mode, column, "", false, {}};
            if (const char* why = halo::notRun(*mode, *column)) {
                c.notTimed = why;
            } else {
                const std::string wrong = halo::checkCase(*mode, *column, layout, grid, cart);
                int failed = wrong.empty() ? 0 : 1;
                MPI_Bcast(&failed, 1, MPI_INT, 0, cart);
                if (failed != 0) {
                    c.wrong = true;
                    c.notTimed = "the check found it wrong: " + wrong;
                }
            }
            cases.push_back(c);
            progress.done("checked case", ++checked, count);
        }
        // The mode's lower bound, timed only beside a case of the mode that
        // the check passed.
        bool anyRight = false;
        for (const CaseResult& c : cases) {
            anyRight = anyRight || (c.mode == mode && c.timed());
        }
        const char* why = halo::notRun(*mode, halo::kContiguous);
        cases.push_back({mode, &halo::kContiguous,
                         why != nullptr ? why
                         : anyRight     ? ""
                                        : "no description of the mode passed the check",
                         false, {}});
    }
    return cases;
}

// One repetition of one case: its medians over the timed steps.
void timeCase(CaseResult& result, const halo::Layout& layout, const halo::Grid& grid,
              MPI_Comm cart, int iterations, int warmup) {
    Case c(*result.mode, *result.column, layout, grid, cart);
    halo::Exchange* exchange = c.exchange();
    std::string wrong = exchange == nullptr ? "could not run: " + c.why() : "";
    std::vector<double> times(3 * static_cast<std::size_t>(iterations));
    if (exchange != nullptr) {
        for (int i = 0; i < warmup; ++i) {
            exchange->run();
        }
        for (int i = 0; i < iterations; ++i) {
            MPI_Barrier(cart);
            const double t0 = MPI_Wtime();
            exchange->phase(0);
            const double t1 = MPI_Wtime();
            exchange->phase(1);
            const double t2 = MPI_Wtime();
            times[3 * static_cast<std::size_t>(i)] = (t2 - t0) * 1e6;
            times[3 * static_cast<std::size_t>(i) + 1] = (t1 - t0) * 1e6;
            times[3 * static_cast<std::size_t>(i) + 2] = (t2 - t1) * 1e6;
        }
        // Every step exchanged the values of iteration 0 again; the lower
        // bound fills no ghost.
        if (!result.limit()) {
            wrong = c.firstWrongCell(0);
        }
    }
    MPI_Allreduce(MPI_IN_PLACE, times.data(), static_cast<int>(times.size()), MPI_DOUBLE, MPI_MAX,
                  cart);
    wrong = halo::agreedReport(wrong, cart);
    int failed = wrong.empty() ? 0 : 1;
    MPI_Bcast(&failed, 1, MPI_INT, 0, cart);
    if (failed != 0) {
        if (rankIn(cart) == 0) {
            std::cerr << "halo_bench: " << result.name() << " went wrong while timed: " << wrong
                      << std::endl;
        }
        throw WrongResult{};
    }
    std::vector<double> phase[3];
    for (int i = 0; i < iterations; ++i) {
        for (int k = 0; k < 3; ++k) {
            phase[k].push_back(times[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(k)]);
        }
    }
    result.samples.step.push_back(bench::summarise(phase[0], 0).median);
    result.samples.columns.push_back(bench::summarise(phase[1], 0).median);
    result.samples.rows.push_back(bench::summarise(phase[2], 0).median);
}

}  // namespace

BlockResult measureBlock(const Options& opt, const Block& block, const halo::Grid& grid,
                         MPI_Comm cart) {
    const halo::Layout layout{block.rows, block.cols, opt.ghost, halo::kMargin};
    Progress progress(block, cart);
    BlockResult result{block, opt.ghost, iterationsFor(opt, block), warmupFor(opt, block),
                       checkAll(opt, layout, grid, cart, progress)};
    std::size_t timed = 0;
    for (const CaseResult& c : result.cases) {
        timed += c.timed() ? 1 : 0;
    }
    std::size_t k = 0;
    for (int r = 0; r < opt.repetitions; ++r) {
        for (CaseResult& c : result.cases) {
            if (c.timed()) {
                timeCase(c, layout, grid, cart, result.iterations, result.warmup);
                progress.done("timed case", ++k, timed * static_cast<std::size_t>(opt.repetitions));
            }
        }
    }
    return result;
}

}  // namespace halobench
