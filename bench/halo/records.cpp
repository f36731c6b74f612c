/*
 * Flattens the results of one block, in each scheme it was timed in, into records that the
 * reporters can read by field name. A record is a vector as long as kFields, and a value sits at
 * the index its name has there, so writing through Filler and reading through operator[] share one
 * lookup. Values start out as none, and a figure that a case does not have simply stays so.
 */
#include "records.hpp"

#include <cstring>
#include <stdexcept>
#include <optional>

#include "analysis.hpp"
#include "options.hpp"
#include "stats.hpp"

namespace halobench {

// The order here is the order of the columns. Code finds a field by its text, so a renamed entry
// must be renamed in recordsOf and wherever a record is read too, or the lookup throws.
const char* const kFields[] = {
    "run",        "rows",           "cols",        "ghost",    "halo_bytes",    "case",
    "mode",       "description",    "status",      "step_us",  "step_min_us",   "step_max_us",
    "columns_us", "rows_us",        "vs_manual",   "vs_pack",  "vs_sendrecv",   "vs_limit",
    "vs_cart",    "iterations",     "repetitions", "planes",   "planes_us",     "scheme",
    "vs_phases",  "staged_vs_copy", "answer",      "stage_us", "stage_vs_copy", "block"};
const std::size_t kFieldCount = sizeof kFields / sizeof kFields[0];

namespace {

// A linear search by text. An unknown name is a programming error and throws std::logic_error, so
// a misspelt field cannot pass unnoticed as an empty one.
std::size_t fieldIndex(const char* field) {
    for (std::size_t k = 0; k < kFieldCount; ++k) {
        if (std::strcmp(kFields[k], field) == 0) {
            return k;
        }
    }
    throw std::logic_error(std::string("no field ") + field);
}

// The record's fields by name, each once.
struct Filler {
    // Refers to an element of the records vector, so a Filler must not outlive the next push_back,
    // which may move the elements; recordsOf makes a new one after each.
    Record& record;
    void set(const char* field, Value value) {
        record.values[fieldIndex(field)] = std::move(value);
    }
    // Leaves the field as none when there is no figure, which keeps "not available" apart from a
    // measured 0.
    void maybe(const char* field, const std::optional<bench::Figure>& figure) {
        if (figure) {
            set(field, figure->median);
        }
    }
    void maybe(const char* field, const std::optional<double>& figure) {
        if (figure) {
            set(field, *figure);
        }
    }
};

}  // namespace

const Value& Record::operator[](const char* field) const {
    return values[fieldIndex(field)];
}

// results must not be empty, as the block is taken from its first element. The answer is worked
// out once over all the schemes, so fastest and closest are picked for the block and not per
// scheme.
std::vector<Record> recordsOf(int run, int repetitions, const std::vector<BlockResult>& results) {
    std::vector<Record> records;
    const Answer answer = answerOf(results, results.front().block);
    // The phases as the CSV heads them: by phases columns, rows (and planes).
    const char* const phaseFields[] = {"columns_us", "rows_us", "planes_us"};
    for (const BlockResult& b : results) {
        const BlockResult* byPhases = byPhasesOf(results, b);
        // Numbers the timed cases only, starting again at 0 for each scheme: timed, wrong, timed
        // gives 0, -1, 1.
        long index = 0;
        for (const CaseResult& c : b.cases) {
            records.push_back({std::vector<Value>(kFieldCount)});
            Filler f{records.back()};
            f.set("run", static_cast<long>(run));
            const halo::Layout& l = b.block;
            // Counts from the last dimension, so rows and cols mean the same in 2-D and 3-D:
            // 8x16x32 gives planes 8, rows 16, cols 32, and a 2-D block gives planes 0.
            f.set("rows", static_cast<long>(l.extent[l.dims - 2]));
            f.set("cols", static_cast<long>(l.extent[l.dims - 1]));
            f.set("planes", static_cast<long>(l.dims == 3 ? l.extent[0] : 0));
            f.set("block", blockText(b.block));
            f.set("ghost", static_cast<long>(b.ghost));
            f.set("halo_bytes", b.haloBytes);
            f.set("case", c.timed() ? index++ : -1L);
            f.set("mode", std::string(c.mode->name));
            f.set("description", std::string(c.column->name));
            f.set("status", std::string(c.timed() ? "timed" : c.wrong ? "wrong" : "not-run"));
            f.set("iterations", static_cast<long>(b.iterations));
            f.set("repetitions", static_cast<long>(repetitions));
            f.set("scheme", std::string(b.scheme->name));
            // Compares addresses, not contents: the answer points at cases inside results, so the
            // loops must go over results itself by reference and not over copies.
            const bool fastest = answer.fastest.c == &c;
            const bool closest = answer.closest.c == &c;
            f.set("answer", std::string(fastest ? "fastest" : "") +
                                (fastest && closest ? "+" : "") + (closest ? "closest" : ""));
            // An untimed case keeps its identity and status fields; its figures stay none, and its
            // samples are not read.
            if (!c.timed()) {
                continue;
            }
            const bench::Figure step = bench::summarise(c.samples.step, bench::kNoisyFigure);
            f.set("step_us", step.median);
            f.set("step_min_us", step.min);
            f.set("step_max_us", step.max);
            // There are three phase fields, hence the bound of 3; a result without phase names
            // leaves them all none.
            for (std::size_t p = 0; p < b.phaseNames.size() && p < 3; ++p) {
                f.set(phaseFields[p], bench::summarise(c.samples.phases[p], 0).median);
            }
            // Paired with kReferences by index, so the two lists must keep the same order.
            const char* const ratioFields[kReferenceCount] = {"vs_manual", "vs_pack", "vs_sendrecv",
                                                              "vs_limit", "vs_cart"};
            for (std::size_t k = 0; k < kReferenceCount; ++k) {
                f.maybe(ratioFields[k], ratio(b, c, kReferences[k]));
            }
            if (byPhases != nullptr) {
                f.maybe("vs_phases", schemeRatio(*byPhases, c));
            }
            f.maybe("staged_vs_copy", stagedOverCopy(b, c));
            f.maybe("stage_us", stageTime(c));
            f.maybe("stage_vs_copy", stageOverCopy(b, c));
        }
    }
    return records;
}

}  // namespace halobench
