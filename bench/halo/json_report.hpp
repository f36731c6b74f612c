// halo_bench's JSON (--json): the records the CSV has, each an object of
// its fields (null where the CSV field is empty), beside what the CSV's
// preamble says, so that a script reads the figures without parsing either
// table:
// {"program": "halo_bench", "schema": 1, "library": ..., "version": ...,
//  "grid": "2x2", "ranks": 4, "warning": null, "records": [{"run": 1, ...}]}
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "records.hpp"

namespace halobench {

// The JSON report's schema: what its fields are, raised when one changes.
constexpr int kJsonSchema = 1;

struct JsonSetting {
    std::string library;  // the first line of MPI_Get_library_version
    std::string grid;     // PxQ or PxQxR
    int ranks = 0;
    std::string warning;  // ranks crowded onto too few CPUs, or empty
};

void writeJson(std::ostream& out, const JsonSetting& setting, const std::vector<Record>& records);

}  // namespace halobench
