/*
 * Turns halo_bench's command line into an Options value and works out the figures that depend on a
 * block: its text, the bytes a rank sends, and the default iterations and warm-up. parseOptions
 * registers the options, parses, and then checks shape, blocks, names and schemes in that order,
 * handing back the first error as text in Parsed. The blocks it stores carry no choice of scheme
 * from the command line; layoutOf gives a copy of one its scheme. iterationsFor and warmupFor then
 * size the measurement from haloBytes of that layout, unless the user gave a number.
 */
#include "options.hpp"

#include <CLI/CLI.hpp>

#include "common/command_line.hpp"
#include "halo/columns.hpp"
#include "halo/modes.hpp"
#include "halo/options.hpp"
#include "halo/schemes.hpp"

namespace halobench {

namespace {

const char* const kDescription =
    "Run as an MPI job of P x Q (or P x Q x R) processes: mpiexec -n N halo_bench [options]\n\n"
    "Measures what one halo exchange step costs on a P x Q or P x Q x R grid of\n"
    "ranks, for every exchange mode and every way to describe the strided\n"
    "regions that a6_halo_exchange's check finds right on this library: the\n"
    "slowest rank's time of the step (a synchronised start, then the maximum\n"
    "over the ranks), by phases each phase apart (the columns, the rows, in\n"
    "3-D the planes), in microseconds. Cases the check finds wrong are not\n"
    "timed. Modes and descriptions:\n";

const char* const kFooter =
    "Each repetition measures every case in turn; a figure is the median over\n"
    "the repetitions of each repetition's median step, and each ratio is taken\n"
    "repetition by repetition from cases measured side by side, then its\n"
    "median. * marks a spread (max - min) / median above 25% (10% for a ratio).\n"
    "After its timed steps every case is checked again: a wrong result is an\n"
    "error, not a figure. A block that would not fit the memory available is\n"
    "refused before anything is allocated.\n"
    "The CSV is written whole at the end, beside the file and then renamed\n"
    "over it: a run cut short (SIGINT, SIGTERM: \"interrupted\", status 130 or\n"
    "143) leaves a previous one as it was.\n"
    "Exit status: 0 on success, 1 for a CSV file that cannot be written or\n"
    "ranks sharing one core, 2 for a bad command line or a block that does not\n"
    "fit, 3 for a wrong result.";

}  // namespace

// Joins the first dims extents with "x", so a 2-D block of 16 rows and 128 columns gives "16x128"
// and its unused third extent never shows.
std::string blockText(const halo::Layout& b) {
    std::string text;
    for (int d = 0; d < b.dims; ++d) {
        text += (d == 0 ? "" : "x") + std::to_string(b.extent[d]);
    }
    return text;
}

// Works on a copy: b keeps its own scheme, so one block can be laid out in both schemes side by
// side.
halo::Layout layoutOf(const halo::Layout& b, const std::string& scheme) {
    halo::Layout layout = b;
    layout.scheme = halo::findScheme(scheme.c_str());
    return layout;
}

// Adds up the cells of the send region in every direction of the layout's order, at 8 bytes a
// double. A 16x16 block with ghost width 1 by phases has 2 x 16 cells in the columns and 2 x 18 in
// the rows, 68 cells or 544 bytes.
long haloBytes(const halo::Layout& layout) {
    long cells = 0;
    for (int k = 0; k < layout.order().directionCount; ++k) {
        cells += halo::size(halo::sendRegion(layout, k));
    }
    return 8L * cells;
}

// The same sum as haloBytes less the directions where the grid has no neighbour for rank, so it
// equals haloBytes for a rank with a neighbour on every side and is smaller at a non-periodic
// edge.
long sentBytes(const halo::Layout& layout, const halo::Grid& grid, int rank) {
    long cells = 0;
    for (int k = 0; k < layout.order().directionCount; ++k) {
        if (grid.neighbour(rank, k) != halo::kNoNeighbour) {
            cells += halo::size(halo::sendRegion(layout, k));
        }
    }
    return 8L * cells;
}

// An iteration count above 0 wins; 0 stands for the choice by block. With ghost width 1 by phases,
// 128x128 sends 516 cells or 4128 bytes and gets 100 steps, while 1024x1024 sends 4100 cells or
// 32800 bytes, above the 16384 of kLargeHalo, and gets 20.
int iterationsFor(const Options& opt, const halo::Layout& layout) {
    if (opt.iterations > 0) {
        return opt.iterations;
    }
    return haloBytes(layout) > kLargeHalo ? 20 : 100;
}

// Tests >= 0 where iterationsFor tests > 0, because no warm-up at all is a valid request; only a
// negative value leaves the choice to the block's size.
int warmupFor(const Options& opt, const halo::Layout& layout) {
    if (opt.warmup >= 0) {
        return opt.warmup;
    }
    return haloBytes(layout) > kLargeHalo ? 2 : 10;
}

// Problems come back in parsed.error. The checks after parsing run only while that is empty, so
// the first one found is the one reported, and the options are fit for use only when both help and
// error are empty.
Parsed parseOptions(int argc, char** argv, int processes, const std::string& cases) {
    Parsed parsed;
    Options& opt = parsed.options;
    halo::RunText run;
    std::vector<std::string> blocks;

    CLI::App app{kDescription + cases, "halo_bench"};
    app.footer(kFooter);
    halo::addRunOptions(app, opt, run, "--blocks");
    app.add_option("--blocks", blocks,
                   "comma-separated interiors of each rank's block, RxC (default 16x16,128x128,"
                   "1024x1024: latency-bound to 8 MiB per rank) or AxBxC planes x rows x columns "
                   "(default 8x8x8,32x32x32,128x128x128: to 16 MiB per rank)")
        ->delimiter(',')
        ->type_name("RxC|AxBxC,...");
    // The membership check applies to each name between the commas, so it lets through a name
    // given twice or a list of three; the two checks at the end of the function refuse those.
    app.add_option("--scheme", opt.schemes,
                   "the order of the messages of one exchange (default phases); " +
                       halo::schemesText() +
                       "; phases,direct: both side by side, and each direct case's step against "
                       "the same case by phases (/phases)")
        ->delimiter(',')
        ->type_name("phases|direct|phases,direct")
        ->check(CLI::IsMember({halo::kByPhases.name, halo::kDirect.name}));
    bench::addSweepOptions(
        app, opt,
        {"timed steps per case and repetition (default 100, or 20 above 16 KiB of halo per step)",
         "untimed steps before them (default 10, or 2 above 16 KiB)", "block",
         "how far each figure moved and the verdicts they agree on", "ranks of one machine",
         10000000});
    app.add_option("--json", opt.json, "also write the CSV's records to FILE as JSON, for scripts")
        ->type_name("FILE");
    app.add_flag("--staging-detail", opt.stagingDetail,
                 "after each block, the staging copies of every pack and manual case and "
                 "copy-only per phase, into the send buffers (pack) and out of the receive buffers "
                 "(unpack) apart, the slowest rank's and each rank's own, against copy-only's");
    app.add_option("--copy-only-after", opt.copyOnlyAfter,
                   "an experiment: before each timed step of copy-only, MODE's messages of the "
                   "step exchanged untimed with no staging copy, so that its copies start on the "
                   "memory an exchange leaves (send buffers read and receive buffers written by "
                   "the library); stage/copy is then against that")
        ->option_text("MODE");

    // A false result ends the work here, with help or error as the parser left them, before any
    // default block is filled in.
    if (!a6::parseCommandLine(app, argc, argv, parsed.help, parsed.error)) {
        return parsed;
    }
    // May assign error outright, since the parse has just succeeded. It is given the first block's
    // text, or an empty string when --blocks was not used, and opt.dims is read only after it.
    parsed.error =
        halo::checkRunShape(opt, run, blocks.empty() ? std::string() : blocks[0], processes);
    if (blocks.empty()) {
        blocks = opt.dims == 3 ? std::vector<std::string>{"8x8x8", "32x32x32", "128x128x128"}
                               : std::vector<std::string>{"16x16", "128x128", "1024x1024"};
    }
    // After an error the loop still adds the remaining blocks, with extents of 0, without checking
    // them; opt.blocks therefore means something only when error is empty.
    for (const std::string& text : blocks) {
        int block[halo::kMaxDims] = {0, 0, 0};
        if (parsed.error.empty()) {
            parsed.error = halo::checkBlock(text, opt.dims, opt.ghost, opt.grid, block, "--blocks");
        }
        opt.blocks.push_back({opt.dims, {block[0], block[1], block[2]}, opt.ghost, halo::kMargin});
    }
    if (parsed.error.empty()) {
        parsed.error = halo::checkRunNames(opt, run);
    }
    // copy-only works on manual's staging buffers, so a mode can prepare the memory for it only if
    // its messages use those same buffers region by region; one-sided and one-buffer modes are
    // refused for that reason.
    if (parsed.error.empty() && !opt.copyOnlyAfter.empty()) {
        const halo::Mode* after = halo::findMode(opt.copyOnlyAfter.c_str());
        if (after == nullptr) {
            parsed.error = "--copy-only-after: no mode " + opt.copyOnlyAfter;
        } else if (after->oneSided() || after->oneBuffer()) {
            parsed.error = "--copy-only-after: " + opt.copyOnlyAfter +
                           " does not move manual's staging buffers region by region";
        }
    }
    // Comparing the first two is enough: a longer list such as direct,phases,direct passes here
    // and is refused by the size check that follows.
    if (parsed.error.empty() && opt.schemes.size() > 1 && opt.schemes[0] == opt.schemes[1]) {
        parsed.error = "--scheme: " + opt.schemes[0] + " given twice";
    }
    if (parsed.error.empty() && opt.schemes.size() > 2) {
        parsed.error = "--scheme: at most the two schemes";
    }
    return parsed;
}

}  // namespace halobench
