/*
 * Turns the outcomes of a run's cases into text for people and JSON for scripts. Each case's
 * report string is first sorted into a verdict by its prefix, and the summary's case list then
 * feeds the table, the verdict line and the JSON report, none of which change it. The verdict line
 * groups failing cases by mode, then by description, and adds the placement rules they followed
 * and what MPI_Topo_test said. The JSON report reuses that line and the same classification, so a
 * change of wording or prefix here shows up in several outputs.
 */
#include "summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "check.hpp"
#include "graphs.hpp"
#include "common/mpi_library.hpp"
#include "rules.hpp"

namespace halo {

namespace {

// The prefix that marks a report as not run. checked both matches it and cuts it off, so it must
// agree to the last space with what writes the reports.
const char* const kCouldNotRun = "could not run: ";

std::string gridText(const Summary& s) {
    const Grid& g = s.grid;
    // Copied to int so that the flags print as 1 and 0, as in "grid 2x2 periodic 1,1", and not as
    // true and false.
    const std::vector<int> wraps(g.periodic, g.periodic + g.n);
    return fmt::format("grid {} periodic {}", fmt::join(g.dims, g.dims + g.n, "x"),
                       fmt::join(wraps, ",")) +
           (s.layout.scheme == &kByPhases
                ? ""
                : std::string(" by the ") + s.layout.scheme->name + " scheme");
}

// "a", "a and b", "a, b and c"
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The first name is tested before the last, so a single name gets no "and" in front of it.
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    }
    return text;
}

// The modes (or descriptions) of the cases, each once, in the order run.
template <typename Entry>
std::vector<const Entry*> distinct(const Summary& s, const Entry* CaseVerdict::*field) {
    // Entries are compared by address, so two cases share a row or column only when they point to
    // the same object. The linear search keeps the order of first appearance, which a set of
    // pointers would not.
    std::vector<const Entry*> entries;
    for (const CaseVerdict& c : s.cases) {
        if (std::find(entries.begin(), entries.end(), c.*field) == entries.end()) {
            entries.push_back(c.*field);
        }
    }
    return entries;
}

std::vector<const Mode*> modesOf(const Summary& s) {
    return distinct(s, &CaseVerdict::mode);
}
std::vector<const Column*> columnsOf(const Summary& s) {
    return distinct(s, &CaseVerdict::column);
}

// The cases of one verdict, described as briefly as they allow: a mode
// that has it with every description it ran with two or more of is named
// once ("the fault is in the mode"), then a description that has it in
// every other mode it ran in, two or more of them, then single cases.
std::string described(const Summary& s, Verdict verdict) {
    // The pairs still to be named. Each pass below erases what it has named, so a later pass does
    // not name it again.
    std::set<std::pair<const Mode*, const Column*>> left;
    for (const CaseVerdict& c : s.cases) {
        if (c.verdict == verdict) {
            left.insert({c.mode, c.column});
        }
    }
    if (left.empty()) {
        return "";
    }
    // A pair that was left out, or that has no case at all, does not count as run. It therefore
    // cannot stop a mode or description from being named whole.
    auto ran = [&](const Mode* m, const Column* c) {
        for (const CaseVerdict& v : s.cases) {
            if (v.mode == m && v.column == c) {
                return v.verdict != Verdict::kLeftOut;
            }
        }
        return false;
    };
    std::vector<std::string> parts;
    std::vector<std::string> wholeModes;
    // Modes go first, so a pair that would fit both groupings is reported under its mode. With two
    // modes and two descriptions all wrong, both modes are named here and nothing is left for the
    // descriptions.
    for (const Mode* m : modesOf(s)) {
        int runs = 0;
        bool all = true;
        for (const Column* c : columnsOf(s)) {
            if (ran(m, c)) {
                ++runs;
                all = all && left.count({m, c}) == 1;
            }
        }
        // One run is too little to blame the mode. With three descriptions, one left out and two
        // wrong, runs is 2 and the mode is named; with two left out, runs is 1 and the case stays
        // for the later passes.
        if (runs >= 2 && all) {
            wholeModes.push_back(m->name);
            for (const Column* c : columnsOf(s)) {
                left.erase({m, c});
            }
        }
    }
    if (!wholeModes.empty()) {
        // Only wrong cells are put down to a fault in the mode; cases that could not run get the
        // grouping without that conclusion.
        parts.push_back(listed(wholeModes) + " with every description" +
                        (verdict != Verdict::kWrong ? ""
                         : wholeModes.size() > 1    ? " (the fault is in the modes)"
                                                    : " (the fault is in the mode)"));
    }
    std::vector<std::string> wholeColumns;
    for (const Column* c : columnsOf(s)) {
        int runs = 0;
        bool all = true;
        bool any = false;
        for (const Mode* m : modesOf(s)) {
            // Over the modes not already named whole.
            if (ran(m, c) &&
                std::find(wholeModes.begin(), wholeModes.end(), m->name) == wholeModes.end()) {
                ++runs;
                // Modes already named whole are passed over, as their pairs are gone from left and
                // would make all false. If one of three modes is named whole, a description wrong
                // in the other two is still grouped.
                const bool in = left.count({m, c}) == 1;
                any = any || in;
                all = all && in;
            }
        }
        if (runs >= 2 && all && any) {
            wholeColumns.push_back(c->name);
            for (const Mode* m : modesOf(s)) {
                left.erase({m, c});
            }
        }
    }
    if (!wholeColumns.empty()) {
        parts.push_back(listed(wholeColumns) + " in every mode" +
                        (verdict != Verdict::kWrong ? ""
                         : wholeColumns.size() > 1  ? " (the fault is in the descriptions)"
                                                    : " (the fault is in the description)"));
    }
    // What fits neither grouping is named pair by pair, in the order run.
    for (const CaseVerdict& c : s.cases) {
        if (left.count({c.mode, c.column}) == 1) {
            parts.push_back(std::string(c.mode->name) + " with " + c.column->name);
        }
    }
    return listed(parts);
}

// The wrong rules a wrong case's blocks fit, "list-order" or, where two
// place them alike on this grid, "swapped, reversed"; empty when they fit
// the standard's or no known rule.
std::string wrongRules(const CaseFacts& f) {
    std::string names;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        // Bit r of followed stands for kRules[r], so followed = 5 means that the blocks fit rules
        // 0 and 2.
        if ((f.followed & (1U << r)) == 0) {
            continue;
        }
        // One fit with the standard's rule clears the case, even when names were collected from
        // earlier bits: the placement is then right on this grid, whatever else it resembles.
        if (kRules[r].rule == standardRule(f.topology)) {
            return "";
        }
        names += (names.empty() ? "" : ", ") + std::string(kRules[r].name);
    }
    return names;
}

// ": they place blocks by rule list-order on the Cartesian grid; the
// standard swaps each pair", per topology that the wrong cases' rules were
// named on, the rules in the order first seen; empty when none was.
std::string rulesOf(const Summary& s) {
    std::string text;
    for (const Topology t : {Topology::kCartesian, Topology::kGraph}) {
        std::vector<std::string> rules;
        for (const CaseVerdict& c : s.cases) {
            // The topologies are taken apart because the standard's rule depends on the topology,
            // so the same bit can be right on one and wrong on the other.
            const std::string r =
                c.verdict == Verdict::kWrong && c.facts.topology == t ? wrongRules(c.facts) : "";
            if (!r.empty() && std::find(rules.begin(), rules.end(), r) == rules.end()) {
                rules.push_back(r);
            }
        }
        if (rules.empty()) {
            continue;
        }
        std::string named;
        for (std::size_t k = 0; k < rules.size(); ++k) {
            // Joined with "or", since each entry comes from different cases, while the commas
            // inside one entry join rules that fit the same blocks.
            named += (k == 0 ? "" : k + 1 == rules.size() ? " or " : ", ") + rules[k];
        }
        // A single entry can itself hold two rules, such as "swapped, reversed", so its comma also
        // calls for the plural.
        const bool several = rules.size() > 1 || named.find(',') != std::string::npos;
        text += std::string(text.empty() ? ": they place blocks" : "; and") + " by rule" +
                (several ? "s " : " ") + named +
                (t == Topology::kCartesian
                     ? " on the Cartesian grid; the standard swaps each pair"
                     : " on the graph; the standard matches the edges in list order");
    }
    return text;
}

}  // namespace

const char* verdictName(Verdict v) {
    switch (v) {
        case Verdict::kExact: return "exact";
        case Verdict::kWrong: return "wrong";
        case Verdict::kCouldNotRun: return "could not run";
        // Leaves the switch for the return below it, which also gives the function a result on
        // every path.
        case Verdict::kLeftOut: break;
    }
    return "left out";
}

CaseVerdict checked(const Mode& mode, const Column& column, const std::string& report,
                    const CaseFacts& facts) {
    if (report.empty()) {
        return {&mode, &column, Verdict::kExact, "", facts};
    }
    // rfind from position 0 can match only at the start, so the same words further into a wrong
    // cell's report do not change its verdict.
    if (report.rfind(kCouldNotRun, 0) == 0) {
        return {&mode, &column, Verdict::kCouldNotRun, report.substr(std::strlen(kCouldNotRun)),
                facts};
    }
    return {&mode, &column, Verdict::kWrong, report, facts};
}

CaseVerdict notChecked(const Mode& mode, const Column& column, const char* why) {
    // The facts keep their defaults, and why becomes a std::string, so it must not be null.
    return {&mode, &column, Verdict::kLeftOut, why};
}

void printTable(std::ostream& out, const Summary& s) {
    const std::vector<const Column*> columns = columnsOf(s);
    // The modes' names, padded alike: 13 wide, or the longest of them.
    std::size_t names = 13;
    for (const Mode* m : modesOf(s)) {
        names = std::max(names, std::strlen(m->name));
    }
    // The lone "#" and names + 2 spaces take as much room as a row's "# " and its name padded to
    // names + 1: 16 characters each when names is 13.
    out << "# summary, mode x description: exact; WRONG: some cell differs; no run: could not "
           "run; -: left out\n#"
        << std::string(names + 2, ' ');
    std::vector<std::size_t> widths;
    for (const Column* c : columns) {
        // At least 6 wide for "no run", the longest cell text, plus one space between columns: a
        // name of 8 letters gives 9, one of 4 gives 7.
        widths.push_back(std::max<std::size_t>(std::strlen(c->name), 6) + 1);
        out << fmt::format("{:>{}}", c->name, widths.back());
    }
    out << "\n";
    for (const Mode* m : modesOf(s)) {
        out << fmt::format("# {:<{}}", m->name, names + 1);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            // Stays blank when the mode has no case with this description, unlike "-", which marks
            // a case that was left out.
            std::string cell = "";
            for (const CaseVerdict& c : s.cases) {
                if (c.mode == m && c.column == columns[k]) {
                    cell = c.verdict == Verdict::kExact         ? "exact"
                           : c.verdict == Verdict::kWrong       ? "WRONG"
                           : c.verdict == Verdict::kCouldNotRun ? "no run"
                                                                : "-";
                }
            }
            out << fmt::format("{:>{}}", cell, widths[k]);
        }
        out << "\n";
    }
}

namespace {

// The finding of topologyFinding in three parts: what MPI_Topo_test said
// of the graphs made from the Cartesian communicator (empty when it named
// every one right), in which cases, and how the same cases went on the
// graph made from a communicator without topology.
struct TopologyParts {
    // Kept apart so that verdictLine can leave out the cases, and can drop said when its text
    // already holds it, while topologyFinding joins all three.
    std::string said, cases, beside;
};

TopologyParts topologyParts(const Summary& s) {
    std::vector<std::string> says;
    std::vector<std::string> besideSays;
    std::vector<std::string> modes;
    int misnamed = 0;
    int counts[3] = {};  // exact, wrong, could not run, on the graph made without topology
    auto once = [](std::vector<std::string>& names, const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    };
    for (const CaseVerdict& c : s.cases) {
        // Cases left out made no graph to judge, and those whose graph was named right have
        // nothing to report.
        if (c.verdict == Verdict::kLeftOut || c.facts.topoTest == MPI_DIST_GRAPH) {
            continue;
        }
        ++misnamed;
        once(says, topologyKindName(c.facts.topoTest));
        once(modes, c.mode->name);
        if (c.facts.besideRun) {
            once(besideSays, topologyKindName(c.facts.besideTopoTest));
            // The second run's report goes through the same classifier as the first, so both are
            // judged alike.
            const Verdict v = checked(*c.mode, *c.column, c.facts.beside).verdict;
            ++counts[v == Verdict::kExact ? 0 : v == Verdict::kWrong ? 1 : 2];
        }
    }
    if (misnamed == 0) {
        // An empty said is how both callers learn that there is nothing to tell.
        return {};
    }
    TopologyParts parts;
    parts.said = "the graph made from the Cartesian communicator: MPI_Topo_test says " +
                 listed(says) + ", not MPI_DIST_GRAPH";
    parts.cases = ", in " + std::to_string(misnamed) +
                  (misnamed == 1 ? " case of " : " cases of ") + listed(modes);
    parts.beside = "the same graph made from a communicator without topology: MPI_Topo_test says " +
                   listed(besideSays);
    const int besides = counts[0] + counts[1] + counts[2];
    if (counts[0] == besides) {
        parts.beside +=
            besides == 1 ? ", and the case is exact there" : ", and every case is exact there";
        return parts;
    }
    std::vector<std::string> ways;
    const char* const names[3] = {" exact", " wrong", " could not run"};
    for (int k = 0; k < 3; ++k) {
        // Outcomes that did not occur are not mentioned: counts of 2, 1 and 0 read "2 exact and 1
        // wrong".
        if (counts[k] > 0) {
            ways.push_back(std::to_string(counts[k]) + names[k]);
        }
    }
    parts.beside += ", and there " + listed(ways) + " (the line after each case)";
    return parts;
}

}  // namespace

std::string topologyFinding(const Summary& s) {
    const TopologyParts parts = topologyParts(s);
    return parts.said.empty() ? "" : parts.said + parts.cases + "; " + parts.beside;
}

std::string besideLine(const CaseVerdict& c) {
    // Needed because an empty beside means exact; without this test a case that was not run again
    // would be reported as exact.
    if (!c.facts.besideRun) {
        return "";
    }
    return std::string(c.mode->name) + " " + c.column->name +
           ", on the same graph made from a communicator without topology: " +
           (c.facts.beside.empty() ? "exact" : c.facts.beside);
}

std::string verdictLine(const Summary& s) {
    const std::string wrong = described(s, Verdict::kWrong);
    const std::string notRun = described(s, Verdict::kCouldNotRun);
    if (wrong.empty() && notRun.empty()) {
        // Nothing failed, but that may be because every case was left out, so at least one exact
        // case is needed before the library is called exact.
        bool any = false;
        for (const CaseVerdict& c : s.cases) {
            any = any || c.verdict == Verdict::kExact;
        }
        return std::string(any ? "every case run was exact on this library" : "no case was run") +
               ", " + gridText(s);
    }
    std::string text;
    if (!wrong.empty()) {
        text = "wrong on this library: " + wrong + rulesOf(s);
    }
    if (!notRun.empty()) {
        std::string why;
        for (const CaseVerdict& c : s.cases) {
            // Only the first reason is quoted, though notRun may name several cases with different
            // ones.
            if (c.verdict == Verdict::kCouldNotRun && why.empty()) {
                why = c.detail;
            }
        }
        text += (text.empty() ? "" : "; ") + std::string("could not run on this library: ") +
                notRun + " (" + why + ")";
    }
    // What MPI_Topo_test said, unless the reason quoted says it already;
    // and how the same cases went without topology.
    const TopologyParts topology = topologyParts(s);
    if (!topology.said.empty()) {
        text +=
            "; " +
            (text.find("(the graph made from the Cartesian communicator: MPI_Topo_test says ") !=
                     std::string::npos
                 ? ""
                 : topology.said + "; ") +
            topology.beside;
    }
    return text + "; " + gridText(s) + "; see docs/library-faults.md";
}

namespace {

using Json = nlohmann::ordered_json;

// A value as the line gives it: a JSON number when it is a finite one, an
// integer when the line writes one.
Json valueOf(const std::string& value) {
    char* end = nullptr;
    const long long whole = std::strtoll(value.c_str(), &end, 10);
    // Counts as an integer only if the whole text was read: "12" does, while "12.5" stops at the
    // point and goes on to strtod. The empty string needs its own test, as its end is also its
    // start.
    if (!value.empty() && end == value.c_str() + value.size()) {
        return whole;
    }
    const double v = std::strtod(value.c_str(), &end);
    // Infinities and NaN stay strings, because JSON has no numbers for them and the library would
    // write null. Hexadecimal text such as "0x10", which strtod accepts, also stays as written.
    if (!value.empty() && end == value.c_str() + value.size() && std::isfinite(v) &&
        value.find_first_of("xX") == std::string::npos) {
        return v;
    }
    return value;
}

Json wrongCellOf(const std::string& line) {
    WrongCell w;
    if (!readWrongCell(line, w)) {
        // A line that cannot be parsed gives null; the report still carries it whole as
        // first_wrong_cell.
        return nullptr;
    }
    Json cell;
    cell["iteration"] = w.iteration;
    cell["rank"] = w.rank;
    cell["place"] = w.place;
    cell["direction"] = w.direction.empty() ? Json(nullptr) : Json(w.direction);
    cell["local"] = w.local;
    cell["global"] = w.global;
    // A braced list of pairs that each begin with a string becomes a JSON object, not an array of
    // arrays.
    cell["expected"] = {{"value", valueOf(w.expected)}, {"names", w.expectedNames}};
    cell["actual"] = {{"value", valueOf(w.actual)}, {"names", w.actualNames}};
    return cell;
}

// The rule a wrong case's blocks fit: the standard's, wrong ones (two where
// they place them alike), or none known; and the first block misplaced.
Json ruleOf(const CaseFacts& f) {
    bool standard = false;
    std::vector<std::string> rules;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        if ((f.followed & (1U << r)) != 0) {
            // Once true it stays true, whichever bit the standard's rule has, and the wrong rules
            // that fit as well are then dropped below.
            standard = standard || kRules[r].rule == standardRule(f.topology);
            rules.push_back(kRules[r].name);
        }
    }
    Json rule;
    rule["placed"] = standard        ? "as the standard says"
                     : rules.empty() ? "by no known rule"
                                     : "by rule";
    rule["rules"] = standard ? std::vector<std::string>{} : rules;
    // A first misplaced block makes sense only when the placement departs from the standard;
    // otherwise the wrong cell has some other cause.
    rule["misplaced"] = standard ? Json(nullptr) : Json(f.misplaced);
    return rule;
}

}  // namespace

void writeReport(std::ostream& out, const Summary& s) {
    Json report;
    report["program"] = "a6_halo_exchange";
    report["schema"] = kReportSchema;
    // A non-empty running marks a report written midway; the same test makes the verdict null at
    // the end, since the line would speak for cases not yet run.
    report["complete"] = s.running.empty();
    report["running"] = s.running.empty() ? Json(nullptr) : Json(s.running);
    report["library"] = s.library;
    report["version"] = a6::versionNumber(s.library);
    report["ranks"] = s.ranks;
    report["grid"] = std::vector<int>(s.grid.dims, s.grid.dims + s.grid.n);
    report["periodic"] = std::vector<bool>(s.grid.periodic, s.grid.periodic + s.grid.n);
    // Made an array from the start, as a default Json is null; for cases below, this gives an
    // empty list when there are none.
    Json block = Json::array();
    for (int d = 0; d < s.layout.dims; ++d) {
        block.push_back(s.layout.extent[d]);
    }
    report["block"] = block;
    report["ghost"] = s.layout.ghost;
    report["scheme"] = s.layout.scheme->name;
    // As the header says them: each rule but a topology's own.
    Json rules = Json::array();
    for (const Topology t : {Topology::kCartesian, Topology::kGraph}) {
        for (std::size_t r = 0; r < kRuleCount; ++r) {
            // The standard's rule differs by topology, so a rule skipped for one can still be
            // listed for the other.
            if (kRules[r].rule != standardRule(t)) {
                rules.push_back(
                    {{"rule", kRules[r].name},
                     {"topology", topologyName(t)},
                     {"wrong", !agreesWithStandard(kRules[r].rule, t, s.layout, s.grid)}});
            }
        }
    }
    report["rules_on_this_grid"] = rules;
    Json cases = Json::array();
    int failed = 0;
    for (const CaseVerdict& c : s.cases) {
        // Cases left out are not failures, so they do not add to the count.
        failed += c.verdict == Verdict::kWrong || c.verdict == Verdict::kCouldNotRun ? 1 : 0;
        Json one;
        one["mode"] = c.mode->name;
        one["description"] = c.column->name;
        one["topology"] = topologyName(c.mode->topology);
        one["verdict"] = verdictName(c.verdict);
        if (c.verdict == Verdict::kWrong) {
            one["first_wrong_cell"] = c.detail;
            // The text from "; blocks placed " on is not part of the cell and is cut off before
            // parsing. Without it, find returns npos and substr keeps the whole line.
            one["wrong_cell"] = wrongCellOf(c.detail.substr(0, c.detail.find("; blocks placed ")));
            one["rule"] = ruleOf(c.facts);
        } else if (!c.detail.empty()) {
            one["why"] = c.detail;
        }
        if (!c.facts.error.empty()) {
            one["library_error"] = c.facts.error;
        }
        if (c.facts.topoTest != MPI_DIST_GRAPH) {
            one["topo_test"] = topologyKindName(c.facts.topoTest);
        }
        if (c.facts.besideRun) {
            // Classified again from the stored report, so that the detail comes without the prefix
            // too.
            const CaseVerdict beside = checked(*c.mode, *c.column, c.facts.beside);
            one["without_topology"] = {
                {"topo_test", topologyKindName(c.facts.besideTopoTest)},
                {"verdict", verdictName(beside.verdict)},
                {"detail", beside.detail.empty() ? Json(nullptr) : Json(beside.detail)}};
        }
        cases.push_back(one);
    }
    report["cases"] = cases;
    const std::string topology = topologyFinding(s);
    report["topology_finding"] = topology.empty() ? Json(nullptr) : Json(topology);
    report["failed"] = failed;
    report["verdict"] = s.running.empty() ? Json(verdictLine(s)) : Json(nullptr);
    // A library's words need not be UTF-8: their bytes replaced, never thrown on.
    out << report.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace halo
