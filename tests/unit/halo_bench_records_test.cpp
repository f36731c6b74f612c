// halo_bench's analysis and its reporters on made-up blocks, no MPI: each
// paired ratio against its reference repetition by repetition, staged/copy
// and stage/copy against copy-only, the block's answer over its schemes,
// the guidelines broken; the records the CSV and the JSON write, field by
// field, and both reporters writing the same records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "analysis.hpp"
#include "csv_report.hpp"
#include "json_report.hpp"
#include "records.hpp"

namespace {

using halobench::BlockResult;
using halobench::CaseResult;
using halobench::Record;
using halobench::Value;

// A timed case of mode and description (by name; contiguous is the lower
// bound) with one step per repetition.
CaseResult timed(const char* mode, const char* column, std::vector<double> steps,
                 std::vector<double> staging = {}) {
    CaseResult c{mode == std::string("copy-only") ? &halo::kCopyOnly : halo::findMode(mode),
                 column == std::string("contiguous") ? &halo::kContiguous
                                                     : halo::findColumn(column),
                 "",
                 false,
                 {},
                 ""};
    c.samples.step = steps;
    c.samples.phases[0] = steps;
    c.samples.phases[1] = std::vector<double>(steps.size(), 0.5);
    c.samples.staging = staging;
    return c;
}

CaseResult notTimed(const char* mode, const char* column, bool wrong) {
    CaseResult c{
        halo::findMode(mode), halo::findColumn(column), "left out: a reason", false, {}, ""};
    c.wrong = wrong;
    return c;
}

BlockResult blockOf(const halo::Scheme& scheme, std::vector<CaseResult> cases) {
    BlockResult b{
        {2, {6, 6}, 1, halo::kMargin}, &scheme, 224, 224, 224, {}, 1, 5, 1, std::move(cases)};
    if (&scheme == &halo::kByPhases) {
        b.phaseNames = {"columns", "rows"};
    }
    return b;
}

// sendrecv and graph with vector, pack and manual, each mode's lower bound,
// neighbor (graph's Cartesian twin) with vector, struct left out and
// subarray found wrong, and copy-only: three repetitions each.
BlockResult byPhases() {
    return blockOf(
        halo::kByPhases,
        {timed("sendrecv", "vector", {2, 4, 6}), timed("sendrecv", "pack", {1, 2, 3}, {0.5, 1, 1}),
         timed("sendrecv", "manual", {4, 4, 4}, {1, 1, 2}), notTimed("sendrecv", "struct", false),
         notTimed("sendrecv", "subarray", true), timed("sendrecv", "contiguous", {1, 1, 1}),
         timed("neighbor", "vector", {0.5, 1, 1.5}), timed("graph", "vector", {2, 2, 6}),
         timed("copy-only", "manual", {1.5, 1.5, 3}, {1, 1, 2})});
}

double number(const Value& v) {
    return std::holds_alternative<long>(v) ? static_cast<double>(std::get<long>(v))
                                           : std::get<double>(v);
}

const Record& recordOf(const std::vector<Record>& records, const char* mode, const char* column,
                       const char* scheme = "phases") {
    for (const Record& r : records) {
        if (std::get<std::string>(r["mode"]) == mode &&
            std::get<std::string>(r["description"]) == column &&
            std::get<std::string>(r["scheme"]) == scheme) {
            return r;
        }
    }
    throw std::runtime_error(std::string("no record of ") + mode + " " + column);
}

TEST(Analysis, PairsEachRatioRepetitionByRepetition) {
    const BlockResult b = byPhases();
    const CaseResult& vector = b.cases[0];
    // vector over manual: 2/4, 4/4, 6/4; over pack 2, 2, 2; over the lower
    // bound 2, 4, 6; the medians.
    EXPECT_DOUBLE_EQ(halobench::ratio(b, vector, halobench::kReferences[0])->median, 1);
    EXPECT_DOUBLE_EQ(halobench::ratio(b, vector, halobench::kReferences[1])->median, 2);
    EXPECT_DOUBLE_EQ(halobench::ratio(b, vector, halobench::kLimit)->median, 4);
    // sendrecv is its own /sendrecv reference; no twin, no /cart.
    EXPECT_FALSE(halobench::ratio(b, vector, halobench::kReferences[2]));
    EXPECT_FALSE(halobench::ratio(b, vector, halobench::kCart));
    // graph against its twin neighbor: 2/0.5, 2/1, 6/1.5.
    EXPECT_DOUBLE_EQ(halobench::ratio(b, b.cases[7], halobench::kCart)->median, 4);
    // A case not timed has no ratio, nor one against it.
    EXPECT_FALSE(halobench::ratio(b, b.cases[3], halobench::kLimit));
    // staged/copy: (manual - limit) / copy-only per repetition: 2, 2, 1.
    EXPECT_DOUBLE_EQ(halobench::stagedOverCopy(b, b.cases[2])->median, 2);
    EXPECT_FALSE(halobench::stagedOverCopy(b, vector));
    // stage/copy: the staging over copy-only's step: 1/3, 2/3, 1/3 for pack.
    EXPECT_DOUBLE_EQ(halobench::stageOverCopy(b, b.cases[1])->median, 1.0 / 3);
    EXPECT_DOUBLE_EQ(*halobench::stageTime(b.cases[1]), 1);
    EXPECT_FALSE(halobench::stageTime(vector));
}

TEST(Analysis, AnswersTheFastestAndTheClosestOverTheSchemes) {
    const std::vector<BlockResult> results = {
        byPhases(), blockOf(halo::kDirect, {timed("sendrecv", "vector", {0.5, 0.6, 0.7}),
                                            timed("sendrecv", "contiguous", {0.1, 0.1, 0.1})})};
    const halobench::Answer a = halobench::answerOf(results, results[0].block);
    ASSERT_NE(a.fastest.c, nullptr);
    // Neither the lower bound nor copy-only is an exchange to be fastest.
    EXPECT_EQ(a.fastest.c->name(), "sendrecv vector");
    EXPECT_EQ(a.fastest.in->scheme, &halo::kDirect);
    // Closest: the smallest x/limit, neighbor vector has none (no lower bound).
    EXPECT_EQ(a.closest.c->name(), "sendrecv pack");
    EXPECT_EQ(halobench::byPhasesOf(results, results[1]), &results[0]);
    EXPECT_EQ(halobench::byPhasesOf(results, results[0]), nullptr);
    // direct over by phases, per repetition: 0.25, 0.15, 0.7/6.
    EXPECT_DOUBLE_EQ(halobench::schemeRatio(results[0], results[1].cases[0])->median, 0.15);
}

TEST(Analysis, ListsTheGuidelinesBrokenInEveryRepetition) {
    // vector is slower than pack in every repetition (2x), no slower than
    // manual in every one; pack costs less than 4 manual copies.
    const std::vector<halobench::Violation> broken = halobench::violations(byPhases());
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].method, "sendrecv vector");
    EXPECT_EQ(broken[0].reference, "pack");
    EXPECT_EQ(broken[0].ratio.median, 2);
    EXPECT_EQ(broken[0].limit, 1);
}

TEST(Records, CarryEveryFieldOfEveryCase) {
    const std::vector<Record> records = halobench::recordsOf(2, 3, {byPhases()});
    ASSERT_EQ(records.size(), 9u);
    const Record& vector = recordOf(records, "sendrecv", "vector");
    EXPECT_EQ(std::get<long>(vector["run"]), 2);
    EXPECT_EQ(std::get<std::string>(vector["block"]), "6x6");
    EXPECT_EQ(std::get<std::string>(vector["status"]), "timed");
    EXPECT_EQ(number(vector["step_us"]), 4);
    EXPECT_EQ(number(vector["step_min_us"]), 2);
    EXPECT_EQ(number(vector["step_max_us"]), 6);
    EXPECT_EQ(number(vector["columns_us"]), 4);
    EXPECT_EQ(number(vector["rows_us"]), 0.5);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(vector["planes_us"]));
    EXPECT_EQ(number(vector["vs_manual"]), 1);
    EXPECT_EQ(number(vector["vs_pack"]), 2);
    EXPECT_EQ(number(vector["vs_limit"]), 4);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(vector["vs_sendrecv"]));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(vector["vs_phases"]));
    EXPECT_EQ(std::get<long>(vector["case"]), 0);
    EXPECT_EQ(std::get<long>(vector["repetitions"]), 3);
    EXPECT_EQ(std::get<std::string>(recordOf(records, "sendrecv", "pack")["answer"]), "closest");
    EXPECT_EQ(std::get<std::string>(recordOf(records, "neighbor", "vector")["answer"]), "fastest");
    // Cases not timed: numbered -1, no figure, wrong apart from left out.
    const Record& wrong = recordOf(records, "sendrecv", "subarray");
    EXPECT_EQ(std::get<std::string>(wrong["status"]), "wrong");
    EXPECT_EQ(std::get<long>(wrong["case"]), -1);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(wrong["step_us"]));
    EXPECT_EQ(std::get<std::string>(recordOf(records, "sendrecv", "struct")["status"]), "not-run");
    // The timed cases numbered in table order, past the ones not timed.
    EXPECT_EQ(std::get<long>(recordOf(records, "sendrecv", "contiguous")["case"]), 3);
}

TEST(Reporters, WriteTheSameRecordsAsCsvAndJson) {
    const std::vector<Record> records = halobench::recordsOf(1, 3, {byPhases()});
    std::ostringstream csv;
    halobench::printCsvHeader(csv);
    halobench::printCsvRows(csv, records);
    std::istringstream lines(csv.str());
    std::string line;
    std::vector<std::string> body;
    while (std::getline(lines, line)) {
        if (line.rfind("#", 0) != 0) {
            body.push_back(line);
        }
    }
    ASSERT_EQ(body.size(), records.size() + 1);
    EXPECT_EQ(body[0].substr(0, 40), "run,rows,cols,ghost,halo_bytes,case,mode");
    EXPECT_EQ(body[0].substr(body[0].size() - 20), ",stage_vs_copy,block");
    // Empty where there is no figure; a figure to 17 digits.
    EXPECT_EQ(body[1],
              "1,6,6,1,224,0,sendrecv,vector,timed,4,2,6,4,0.5,1,2,,4,,5,3,0,,phases,,,,,,6x6");
    EXPECT_NE(csv.str().find("# mode: graph, topology graph, twin neighbor\n"), std::string::npos);
    EXPECT_NE(csv.str().find("# description: manual, copied\n"), std::string::npos);

    std::ostringstream json;
    halobench::writeJson(json, {"Some MPI 9.9.9", "2x2", 4, ""}, records);
    const nlohmann::json report = nlohmann::json::parse(json.str());
    EXPECT_EQ(report["program"], "halo_bench");
    EXPECT_EQ(report["version"], "9.9.9");
    EXPECT_TRUE(report["warning"].is_null());
    ASSERT_EQ(report["records"].size(), records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        const nlohmann::json& one = report["records"][r];
        ASSERT_EQ(one.size(), halobench::kFieldCount);
        for (std::size_t k = 0; k < halobench::kFieldCount; ++k) {
            const Value& v = records[r].values[k];
            const nlohmann::json& field = one[halobench::kFields[k]];
            if (std::holds_alternative<std::monostate>(v)) {
                EXPECT_TRUE(field.is_null()) << halobench::kFields[k];
            } else if (std::holds_alternative<std::string>(v)) {
                EXPECT_EQ(field, std::get<std::string>(v)) << halobench::kFields[k];
            } else {
                EXPECT_EQ(field.get<double>(), number(v)) << halobench::kFields[k];
            }
        }
    }
}

}  // namespace
