/*
 * Formats a sweep's results as fixed-width tables for people and as CSV for programs. Both go
 * through kMethods and kRatios by index, so a figure's place in a ShapeResult decides its column,
 * and a new method gets one without a change here. Headings and rows are printed by separate
 * functions that share the width helpers, so a change of padding in one must be matched in the
 * other. In the tables, headings and notes start with # and result rows do not.
 */
#include "report.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "methods.hpp"

namespace bench {

namespace {

// The mark comes on top of the width: 1.234 at width 8 and precision 2 with "*" takes nine
// characters, "    1.23*". The width is held at 0 or more because fmt refuses a negative one.
std::string fixed(double value, int width, int precision, const char* mark = "") {
    return fmt::format("{:{}.{}f}{}", value, std::max(width, 0), precision, mark);
}

// Aligns to the right; text longer than the width is printed whole and pushes the rest of the line
// along.
std::string padded(const std::string& text, std::size_t width) {
    return fmt::format("{:>{}}", text, width);
}

std::string shapeText(const Shape& s) {
    return std::to_string(s.rows) + "x" + std::to_string(s.cols);
}

// A method's figure: as wide as its name, or a latency up to 9999999.9,
// and a space before it.
std::size_t methodWidth(std::size_t m) {
    // "vector" has 6 letters, so the 9 of the latency decides and the width is 10. The mark
    // printed after a figure takes one more, which callers add for headings and dashes.
    return std::max<std::size_t>(std::strlen(kMethods[m].name), 9) + 1;
}

// A ratio's column: as wide as its label, and a ratio up to 999.99.
std::size_t ratioWidth(std::size_t k) {
    return std::max<std::size_t>(std::strlen(kRatios[k].label), 6);
}

// The longest shape, 32768x32768, has 11 characters, which leaves one for the heading's #.
constexpr std::size_t kShapeWidth = 12;
constexpr std::size_t kBytesWidth = 9;

}  // namespace

std::string methodList() {
    std::string text;
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        // Names are filled to 17 characters, so one must stay shorter than that to keep a space
        // before its description.
        text += fmt::format("  {:<17}{}\n", kMethods[m].name, kMethods[m].description);
    }
    return text;
}

std::string hugePageMode(const std::string& enabled) {
    // In "always [madvise] never" the brackets are at 7 and 15, which gives the 7 characters from
    // 8, "madvise". With no opening bracket the second search starts at npos and finds nothing
    // either, so the test below covers both.
    const auto open = enabled.find('[');
    const auto close = enabled.find(']', open);
    if (open == std::string::npos || close == std::string::npos) {
        return "unknown";
    }
    return enabled.substr(open + 1, close - open - 1);
}

void printHeader(std::ostream& out, const Setting& setting, const Options& opt) {
    out << "# MPI library: " << setting.library << "\n"
        << "# column_bench: column " << opt.column
        << " of a row-major matrix of doubles, rank 0 -> rank 1 -> rank 0, each side sending "
           "from one matrix or buffer and receiving into another\n";
    for (int r = 0; r < 2; ++r) {
        out << a6::placementLine(static_cast<std::size_t>(r), setting.ranks[r]) << "\n";
    }
    if (!setting.sharedCore.empty()) {
        out << "# WARNING: " << setting.sharedCore
            << ": a waiting rank spins and the other runs only at the scheduler's tick; these "
               "figures measure that, not the methods\n";
    }
    out << "# memory: page size " << setting.pageSize << " bytes, transparent huge pages "
        << setting.hugePages << "\n"
        << "# latency: half the round trip in microseconds, median of " << opt.repetitions
        << " repetitions, each measuring every method in turn over ";
    // 0 means that the count goes by payload, so the header states the rule instead of a number.
    if (opt.iterations > 0) {
        out << opt.iterations << " round trips";
    } else {
        out << "10000 round trips (1000 above " << kLargePayload << " bytes)";
    }
    out << " shared by the repetitions, after ";
    // Unlike the iterations, 0 is a real choice here, no warm-up; a negative value stands for the
    // default.
    if (opt.warmup >= 0) {
        out << opt.warmup;
    } else {
        out << "100 (10)";
    }
    out << " untimed; * = spread (max - min) / median above "
        << static_cast<int>(kNoisyFigure * 100) << "%\n"
        << "# ratios: per repetition, of methods measured side by side, then the median; * = "
           "spread above "
        << static_cast<int>(kNoisyRatio * 100) << "%; a noisy shape is measured again, " << kRetries
        << " times at most\n"
        << "# fastest: of ";
    out << fmt::format("{}", fmt::join(kCandidates, ", "))
        << "; a ~ b: b beat a in some repetition, a tie within the noise\n";
    if (!opt.methods.empty()) {
        out << "# methods: timed only " << fmt::format("{}", fmt::join(opt.methods, ", "))
            << " (--methods); the others, and the ratios of them, show as -\n";
    }
    // The # uses up one character of the shape's width, and the extra one for bytes matches the
    // space printRow puts between the two columns.
    out << "#" << padded("shape", kShapeWidth - 1) << padded("bytes", kBytesWidth + 1);
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        out << padded(kMethods[m].name, methodWidth(m) + 1);
    }
    for (std::size_t k = 0; k < kRatioCount; ++k) {
        out << padded(kRatios[k].label, ratioWidth(k) + 2);
    }
    // endl flushes, so the header can be seen before the first shape has been measured.
    out << "  fastest" << std::endl;
}

void printRow(std::ostream& out, const ShapeResult& r) {
    out << padded(shapeText(r.shape), kShapeWidth) << " "
        << padded(std::to_string(r.bytes), kBytesWidth);
    for (std::size_t m = 0; m < r.figures.size(); ++m) {
        const Figure& f = r.figures[m];
        // Three decimals below 100 and one from there on: 12.3456 shows as 12.346 and 1234.56 as
        // 1234.6. A quiet figure gets a space for its mark, and a method not timed a dash one
        // wider, so the columns stay in line.
        out << (r.timed[m] ? fixed(f.median, static_cast<int>(methodWidth(m)),
                                   f.median < 100 ? 3 : 1, f.noisy ? "*" : " ")
                           : padded("-", methodWidth(m) + 1));
    }
    for (std::size_t k = 0; k < kRatioCount; ++k) {
        // One more than ratioWidth for the number and one for the mark make the + 2 used in the
        // heading.
        out << (r.hasRatio(k) ? fixed(r.ratios[k].median, static_cast<int>(ratioWidth(k)) + 1, 2,
                                      r.ratios[k].noisy ? "*" : " ")
                              : padded("-", ratioWidth(k) + 2));
    }
    out << "  " << text(r.fastest) << std::endl;
}

void printViolations(std::ostream& out, const std::vector<ShapeResult>& run) {
    // Counted over the whole run first, because the total is printed ahead of the details.
    std::size_t count = 0;
    for (const ShapeResult& r : run) {
        count += r.violations.size();
    }
    out << "# datatype guidelines (a derived datatype no slower than "
        << fmt::format("{}", fmt::join(kGuidelineReferences, " nor than ")) << "): ";
    if (count == 0) {
        out << "no violation" << std::endl;
        return;
    }
    out << count << " violation" << (count == 1 ? "" : "s")
        << ", slower in every repetition (the median of the paired ratio):\n";
    for (const ShapeResult& r : run) {
        // One line per shape and reference collects the methods that were slower, such as "vector
        // 1.25x", joined by commas; a reference with no violation gets no line.
        for (const std::string& reference : kGuidelineReferences) {
            std::string line;
            for (const Violation& v : r.violations) {
                if (v.reference == reference) {
                    line += (line.empty() ? "" : ", ") + v.method + " " +
                            fixed(v.ratio.median, 0, 2) + "x";
                }
            }
            if (!line.empty()) {
                out << "#" << padded(shapeText(r.shape), kShapeWidth - 1) << "  slower than "
                    << reference << ": " << line << "\n";
            }
        }
    }
    out.flush();
}

void printCsvHeader(std::ostream& csv) {
    // What each quantity is, so that a reader takes it from the file, not
    // from a list of its own.
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        const Method& method = kMethods[m];
        const bool reference = std::find(kGuidelineReferences.begin(), kGuidelineReferences.end(),
                                         method.name) != kGuidelineReferences.end();
        csv << "# method: " << method.name << (method.candidate() ? ", candidate" : "")
            << (method.datatype() ? ", datatype" : "") << (reference ? ", reference" : "") << "\n";
    }
    for (std::size_t k = 0; k < kRatioCount; ++k) {
        csv << "# ratio: " << kRatios[k].label << " = " << kRatios[k].numerator << " / "
            << kRatios[k].denominator << "\n";
    }
    // The order of these names must match the order in which printCsvRows writes its values.
    csv << "run,rows,cols,bytes,quantity,median,min,max,noisy,iterations,repetitions,shared_core,"
           "block\n";
}

void printCsvRows(std::ostream& csv, int run, int repetitions, bool sharedCore,
                  const ShapeResult& r) {
    // The iterations column holds the round trips really timed, not those asked for: 10000 shared
    // by 3 repetitions run as 3333 each and are written as 9999.
    auto row = [&](const char* quantity, const Figure& f) {
        csv << run << "," << r.shape.rows << "," << r.shape.cols << "," << r.bytes << ","
            << quantity << "," << f.median << "," << f.min << "," << f.max << ","
            << (f.noisy ? 1 : 0) << "," << r.iterations * repetitions << "," << repetitions << ","
            << (sharedCore ? 1 : 0) << "," << shapeText(r.shape) << "\n";
    };
    // What was not timed has no row at all, where the table shows a dash.
    for (std::size_t m = 0; m < kMethodCount; ++m) {
        if (r.timed[m]) {
            row(kMethods[m].name, r.figures[m]);
        }
    }
    for (std::size_t k = 0; k < kRatioCount; ++k) {
        if (r.hasRatio(k)) {
            row(kRatios[k].label, r.ratios[k]);
        }
    }
    // Hands the shape's rows to the stream's destination before the next shape is measured.
    csv.flush();
}

void printReproducibility(std::ostream& out, const std::vector<std::vector<ShapeResult>>& runs,
                          bool sharedCore) {
    out << "# reproducibility over " << runs.size()
        << " runs: per shape, the smallest and largest median of each ratio; * = largest above "
           "smallest by more than "
        << static_cast<int>(kNoisyRatio * 100) << "%; fastest: the method that led every run, ~ "
        << "those that tied with it in any, or differs\n";
    out << "#" << padded("shape", kShapeWidth - 1);
    for (std::size_t k = 0; k < kRatioCount; ++k) {
        out << padded(kRatios[k].label,
                      std::max<std::size_t>(std::strlen(kRatios[k].label), 12) + 2);
    }
    out << "  fastest in every run" << std::endl;
    // There must be at least one run, and each run must hold the same shapes in the same order
    // with the same methods timed: the first run supplies the shape names and decides which ratios
    // exist.
    for (std::size_t s = 0; s < runs.front().size(); ++s) {
        out << padded(shapeText(runs.front()[s].shape), kShapeWidth);
        for (std::size_t k = 0; k < kRatioCount; ++k) {
            if (!runs.front()[s].hasRatio(k)) {
                out << padded("-", std::max<std::size_t>(std::strlen(kRatios[k].label), 12) + 2);
                continue;
            }
            // Low and high start from the first run's median and widen over the runs, so a single
            // run gives a range of one value.
            double low = runs.front()[s].ratios[k].median;
            double high = low;
            for (const auto& run : runs) {
                low = std::min(low, run[s].ratios[k].median);
                high = std::max(high, run[s].ratios[k].median);
            }
            // The 6 taken off are the dash, a high of four characters such as 1.02, and the mark.
            // With a label of up to 12 characters, low gets 8, and 8 + 1 + 4 + 1 = 14 fills the
            // heading's column.
            const int width =
                static_cast<int>(std::max<std::size_t>(std::strlen(kRatios[k].label), 12) + 2) - 6;
            out << fixed(low, width, 2) << "-"
                << fixed(high, 0, 2, high > low * (1 + kNoisyRatio) ? "*" : " ");
        }
        std::vector<Verdict> verdicts;
        for (const auto& run : runs) {
            verdicts.push_back(run[s].fastest);
        }
        // An empty result means that the runs have no common verdict, and prints as "differs".
        const std::optional<Verdict> agreed = agreedFastest(verdicts);
        out << "  " << (agreed ? text(*agreed) : "differs")
            << (sharedCore ? "  (both ranks on one CPU)" : "") << std::endl;
    }
}

}  // namespace bench
