// halo_bench's CSV (--csv): after the benchmarks' preamble, what each mode
// and description is, the header line of the records' field names, then one
// line per record.
#pragma once

#include <ostream>
#include <vector>

#include "records.hpp"

namespace halobench {

// Before the header line, one line per mode, "# mode: NAME, topology
// cart|graph[, one-sided][, twin CART]" (twin: the same form on the
// Cartesian communicator, the reference of /cart), and one per description,
// "# description: NAME, datatype|packed|copied".
void printCsvHeader(std::ostream& csv);
// One line per record, each figure to 17 digits (as the table rounds it, a
// program reads it back), nothing where it has none.
void printCsvRows(std::ostream& csv, const std::vector<Record>& records);

}  // namespace halobench
