// halo_bench's results as records, one per case of a block in one scheme of
// one run: every figure the CSV and the JSON carry, by field name, in the
// CSV's column order. Both reporters write these and nothing else, so that
// a field is named and worked out in one place (recordsOf, over analysis.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "measure.hpp"

namespace halobench {

// A field's value: none (an empty CSV field, JSON null), a count, a figure
// or a word.
using Value = std::variant<std::monostate, long, double, std::string>;

// The fields' names, the CSV's header: run, rows, cols, ghost, halo_bytes,
// case, mode, description, status, step_us ... stage_vs_copy, block.
extern const char* const kFields[];
extern const std::size_t kFieldCount;

struct Record {
    std::vector<Value> values;  // [field], kFieldCount of them
    // The value of the field of that name; it must exist.
    const Value& operator[](const char* field) const;
};

// The records of one block in every scheme it was timed in (results: one
// run's, one per scheme), cases in table order: a direct case's vs_phases
// against the same case by phases, and answer naming the block's fastest
// correct case ("fastest") and the one closest to its limit ("closest";
// "fastest+closest" when one case is both).
std::vector<Record> recordsOf(int run, int repetitions, const std::vector<BlockResult>& results);

}  // namespace halobench
