/*
 * Writes the benchmark's mode and description tables and its records as comma-separated text to a
 * stream the caller owns. The header goes first, because the rows carry their values by position
 * alone. Rows can then be appended in several calls, as run() does once per measured block.
 */
#include "csv_report.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <iomanip>
#include <sstream>

#include "analysis.hpp"
#include "halo/columns.hpp"
#include "halo/modes.hpp"
#include "halo/rules.hpp"

namespace halobench {

namespace {

struct CsvField {
    std::ostream& out;
    void operator()(std::monostate) const {}
    void operator()(long v) const { out << v; }
    // 17 significant digits are enough for a double to be read back to the same value. The
    // precision stays set on the stream afterwards.
    void operator()(double v) const { out << std::setprecision(17) << v; }
    void operator()(const std::string& v) const { out << v; }
};

}  // namespace

void printCsvHeader(std::ostream& csv) {
    for (std::size_t i = 0; i < halo::kModeCount; ++i) {
        const halo::Mode& m = halo::kModes[i];
        const char* twin = cartesianForm(m);
        csv << "# mode: " << m.name << ", topology " << halo::topologyName(m.topology)
            << (m.oneSided() ? ", one-sided" : "") << (twin != nullptr ? ", twin " : "")
            << (twin != nullptr ? twin : "") << "\n";
    }
    for (std::size_t i = 0; i < halo::kColumnCount; ++i) {
        const halo::Column& c = halo::kColumns[i];
        csv << "# description: " << c.name << ", "
            << (c.staging == halo::Staging::kPack   ? "packed"
                : c.staging == halo::Staging::kCopy ? "copied"
                                                    : "datatype")
            << "\n";
    }
    csv << fmt::format("{}\n", fmt::join(kFields, kFields + kFieldCount, ","));
}

void printCsvRows(std::ostream& csv, const std::vector<Record>& records) {
    for (const Record& r : records) {
        for (std::size_t k = 0; k < r.values.size(); ++k) {
            // The comma goes before each value but the first, so three values give two commas and
            // an empty value still keeps its column.
            csv << (k == 0 ? "" : ",");
            std::visit(CsvField{csv}, r.values[k]);
        }
        csv << "\n";
    }
    csv.flush();
}

}  // namespace halobench
