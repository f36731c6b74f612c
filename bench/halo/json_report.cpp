/*
 * Builds the whole report as one JSON object in memory, then writes it to the stream at once. The
 * object type keeps keys in insertion order, so the assignments' order is the order in the output.
 */
#include "json_report.hpp"

#include <nlohmann/json.hpp>

#include "common/mpi_library.hpp"

namespace halobench {

namespace {

using Json = nlohmann::ordered_json;

struct JsonField {
    Json operator()(std::monostate) const { return nullptr; }
    Json operator()(long v) const { return v; }
    Json operator()(double v) const { return v; }
    Json operator()(const std::string& v) const { return v; }
};

}  // namespace

void writeJson(std::ostream& out, const JsonSetting& setting, const std::vector<Record>& records) {
    Json report;
    report["program"] = "halo_bench";
    report["schema"] = kJsonSchema;
    report["library"] = setting.library;
    report["version"] = a6::versionNumber(setting.library);
    report["grid"] = setting.grid;
    report["ranks"] = setting.ranks;
    report["warning"] = setting.warning.empty() ? Json(nullptr) : Json(setting.warning);
    Json all = Json::array();
    for (const Record& r : records) {
        Json one = Json::object();
        // Names and values are paired by index, so each record must hold at least kFieldCount
        // values, in the order of kFields.
        for (std::size_t k = 0; k < kFieldCount; ++k) {
            one[kFields[k]] = std::visit(JsonField{}, r.values[k]);
        }
        all.push_back(std::move(one));
    }
    report["records"] = std::move(all);
    // Indents by one space and leaves non-ASCII text unescaped. Invalid UTF-8 is replaced, where
    // the default handler would throw.
    out << report.dump(1, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace halobench
