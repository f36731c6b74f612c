/*
 * Turns column_bench's command line into the shapes, the column and the methods to measure, or
 * into help text or a one-line error. CLI11 judges what an option shows by itself, its syntax and
 * range, and which options exclude one another; what depends on the method table or on column and
 * shape together is checked after the parse. Shapes are taken from --shapes, or built as squares
 * from --orders or the default sweep. A caller must look at help and error before using options,
 * which may be partly filled when either is set.
 */
#include "options.hpp"

#include <CLI/CLI.hpp>
#include <sstream>

#include "common/command_line.hpp"
#include "methods.hpp"

namespace bench {

namespace {

// "ROWSxCOLS", each from 1 to kMaxOrder.
bool parseShape(const std::string& text, Shape& shape) {
    // Extraction stops at the first character that cannot belong to the number, so 1000x3 splits
    // into 1000, 'x' and 3. A number too large for an int fails the stream and is refused like
    // malformed text.
    std::istringstream in(text);
    char x = 0;
    std::string rest;
    // The read into rest must fail: without it 3x4x5 would pass as 3x4, with "x5" left over.
    return static_cast<bool>(in >> shape.rows >> x >> shape.cols) && x == 'x' && !(in >> rest) &&
           shape.rows >= 1 && shape.rows <= kMaxOrder && shape.cols >= 1 && shape.cols <= kMaxOrder;
}

// It ends with an open list, to which parseOptions appends the methods' lines.
const char* const kDescription =
    "Run as a 2-process job: mpiexec -n 2 column_bench [options]\n\n"
    "Measures, side by side in one run, the latency of moving one column of a\n"
    "row-major matrix of doubles from rank 0 to rank 1 and back (half the round\n"
    "trip, in microseconds). Each side sends from one matrix or buffer and\n"
    "receives into another. Methods:\n";

// The limits and exit statuses here are plain text: "up to twice" does not follow kRetries when
// that changes.
const char* const kFooter =
    "Each repetition measures every method in turn; a figure is the median over\n"
    "the repetitions, and each ratio is taken repetition by repetition from\n"
    "methods measured side by side, then its median. Figures and ratios whose\n"
    "spread (max - min) / median is too wide are marked *, after the whole\n"
    "shape was measured again up to twice. Every timed block is validated in\n"
    "both directions: a wrong result is an error, not a figure. A shape whose\n"
    "matrices would not fit the memory available is refused before anything\n"
    "is allocated.\n"
    "The header names each rank's host and the CPUs it may run on. The CSV is\n"
    "written whole at the end, beside the file and then renamed over it: a run\n"
    "cut short (SIGINT, SIGTERM: \"interrupted\", status 130 or 143) leaves a\n"
    "previous one as it was. Exit status: 0 on success, 1 for a wrong process\n"
    "count, a CSV file that cannot be written or both ranks on one core, 2 for\n"
    "a bad command line or a shape that does not fit, 3 for a wrong result.";

}  // namespace

Parsed parseOptions(int argc, char** argv, const std::string& methods) {
    Parsed parsed;
    // An alias into the returned value, so that options bound to opt land there directly. The
    // orders and shape texts stay local, since just the shapes built from them are passed on.
    Options& opt = parsed.options;
    std::vector<int> orders;
    int maxOrder = 8192;
    std::vector<std::string> shapes;

    CLI::App app{kDescription + methods, "column_bench"};
    app.footer(kFooter);
    auto* ordersOption = app.add_option("--orders", orders,
                                        "comma-separated orders n of n x n matrices (default: 3, "
                                        "then powers of two from 4 to the max order)")
                             ->delimiter(',')
                             ->check(CLI::Range(1, kMaxOrder));
    auto* maxOrderOption =
        app.add_option("--max-order", maxOrder, "largest order of the default sweep (default 8192)")
            ->check(CLI::Range(4, kMaxOrder));
    app.add_option("--shapes", shapes, "comma-separated ROWSxCOLS shapes, such as 1000x3,3x1000")
        ->delimiter(',')
        ->check(CLI::Validator(
            [](std::string& text) {
                // Parsed here only to be judged: an empty string tells CLI11 that the text is
                // accepted.
                Shape shape{};
                return parseShape(text, shape)
                           ? std::string()
                           : "'" + text + "' is no shape ROWSxCOLS, each 1 to " +
                                 std::to_string(kMaxOrder);
            },
            "ROWSxCOLS"))
        ->excludes(ordersOption)
        ->excludes(maxOrderOption);
    // With the two exclusions above, at most one of --shapes, --orders and --max-order can be
    // given.
    ordersOption->excludes(maxOrderOption);
    // The range covers the widest matrix possible; the width of each shape is compared once the
    // shapes are known.
    app.add_option("--column", opt.column, "the column to move, from 0 (default 1)")
        ->check(CLI::Range(0, kMaxOrder - 1));
    addSweepOptions(app, opt,
                    {"timed round trips per figure, split over its repetitions (default, as the "
                     "OSU benchmarks: 10000 for payloads up to 8192 bytes, 1000 above)",
                     "untimed round trips before each block (default 100, or 10 above 8192 bytes)",
                     "shape", "the range of each ratio over them", "both ranks", 100000000});
    app.add_option("--methods", opt.methods,
                   "comma-separated methods to time (default all); the others, and the ratios "
                   "of them, show as -")
        ->delimiter(',');

    if (!a6::parseCommandLine(app, argc, argv, parsed.help, parsed.error)) {
        return parsed;
    }

    // The validator has accepted these texts, so the result of parseShape needs no test.
    for (const std::string& text : shapes) {
        Shape shape{};
        parseShape(text, shape);
        opt.shapes.push_back(shape);
    }
    if (opt.shapes.empty()) {
        if (orders.empty()) {
            // 3 is added apart because the doubling starts at 4. With --max-order 100 the sweep is
            // 3, 4, 8, 16, 32, 64: the limit itself is measured only if it is a power of two.
            orders.push_back(3);
            for (int n = 4; n <= maxOrder; n *= 2) {
                orders.push_back(n);
            }
        }
        for (int n : orders) {
            opt.shapes.push_back({n, n});
        }
    }
    for (const std::string& name : opt.methods) {
        // The names are gathered during the search, ready for the message if it fails.
        std::string all;
        bool known = false;
        for (std::size_t m = 0; m < kMethodCount; ++m) {
            all += (m == 0 ? "" : ", ") + std::string(kMethods[m].name);
            known = known || name == kMethods[m].name;
        }
        if (!known) {
            parsed.error = "--methods: no method '" + name + "', the methods are " + all;
            return parsed;
        }
    }
    // One shape too narrow refuses the whole command line: the default column 1 does not exist in
    // 1000x1, whose single column is 0.
    for (const Shape& s : opt.shapes) {
        if (opt.column >= s.cols) {
            parsed.error = "a " + std::to_string(s.rows) + " x " + std::to_string(s.cols) +
                           " matrix has no column " + std::to_string(opt.column);
            return parsed;
        }
    }
    return parsed;
}

}  // namespace bench
