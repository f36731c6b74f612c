#include "summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "check.hpp"
#include "common/mpi_library.hpp"
#include "rules.hpp"

namespace halo {

namespace {

const char* const kCouldNotRun = "could not run: ";

std::string gridText(const Summary& s) {
    const Grid& g = s.grid;
    std::string shape;
    std::string wraps;
    for (int d = 0; d < g.n; ++d) {
        shape += (d == 0 ? "" : "x") + std::to_string(g.dims[d]);
        wraps += (d == 0 ? "" : ",") + std::string(g.periodic[d] ? "1" : "0");
    }
    return "grid " + shape + " periodic " + wraps +
           (s.layout.scheme == &kByPhases
                ? ""
                : std::string(" by the ") + s.layout.scheme->name + " scheme");
}

// "a", "a and b", "a, b and c"
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    }
    return text;
}

// The modes (or descriptions) of the cases, each once, in the order run.
template <typename Entry>
std::vector<const Entry*> distinct(const Summary& s, const Entry* CaseVerdict::*field) {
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
    std::set<std::pair<const Mode*, const Column*>> left;
    for (const CaseVerdict& c : s.cases) {
        if (c.verdict == verdict) {
            left.insert({c.mode, c.column});
        }
    }
    if (left.empty()) {
        return "";
    }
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
    for (const Mode* m : modesOf(s)) {
        int runs = 0;
        bool all = true;
        for (const Column* c : columnsOf(s)) {
            if (ran(m, c)) {
                ++runs;
                all = all && left.count({m, c}) == 1;
            }
        }
        if (runs >= 2 && all) {
            wholeModes.push_back(m->name);
            for (const Column* c : columnsOf(s)) {
                left.erase({m, c});
            }
        }
    }
    if (!wholeModes.empty()) {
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
        if ((f.followed & (1U << r)) == 0) {
            continue;
        }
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
            named += (k == 0 ? "" : k + 1 == rules.size() ? " or " : ", ") + rules[k];
        }
        const bool several = rules.size() > 1 || named.find(',') != std::string::npos;
        text += std::string(text.empty() ? ": they place blocks" : "; and") + " by rule" +
                (several ? "s " : " ") + named +
                (t == Topology::kCartesian
                     ? " on the Cartesian grid; the standard swaps each pair"
                     : " on the graph; the standard matches the edges in list order");
    }
    return text;
}

void jsonString(std::ostream& out, const std::string& text) {
    out << '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out << '\\' << ch;
        } else if (c == '\n') {
            out << "\\n";
        } else if (c == '\t') {
            out << "\\t";
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out << escaped;
        } else {
            out << ch;
        }
    }
    out << '"';
}

}  // namespace

const char* verdictName(Verdict v) {
    switch (v) {
        case Verdict::kExact: return "exact";
        case Verdict::kWrong: return "wrong";
        case Verdict::kCouldNotRun: return "could not run";
        case Verdict::kLeftOut: break;
    }
    return "left out";
}

CaseVerdict checked(const Mode& mode, const Column& column, const std::string& report,
                    const CaseFacts& facts) {
    if (report.empty()) {
        return {&mode, &column, Verdict::kExact, "", facts};
    }
    if (report.rfind(kCouldNotRun, 0) == 0) {
        return {&mode, &column, Verdict::kCouldNotRun, report.substr(std::strlen(kCouldNotRun)),
                facts};
    }
    return {&mode, &column, Verdict::kWrong, report, facts};
}

CaseVerdict notChecked(const Mode& mode, const Column& column, const char* why) {
    return {&mode, &column, Verdict::kLeftOut, why};
}

void printTable(std::ostream& out, const Summary& s) {
    const std::vector<const Column*> columns = columnsOf(s);
    // The modes' names, padded alike: 13 wide, or the longest of them.
    std::size_t names = 13;
    for (const Mode* m : modesOf(s)) {
        names = std::max(names, std::strlen(m->name));
    }
    out << "# summary, mode x description: exact; WRONG: some cell differs; no run: could not "
           "run; -: left out\n#"
        << std::string(names + 2, ' ');
    std::vector<std::size_t> widths;
    for (const Column* c : columns) {
        widths.push_back(std::max<std::size_t>(std::strlen(c->name), 6) + 1);
        out << std::string(widths.back() - std::strlen(c->name), ' ') << c->name;
    }
    out << "\n";
    for (const Mode* m : modesOf(s)) {
        out << "# " << m->name << std::string(names + 1 - std::strlen(m->name), ' ');
        for (std::size_t k = 0; k < columns.size(); ++k) {
            std::string cell = "";
            for (const CaseVerdict& c : s.cases) {
                if (c.mode == m && c.column == columns[k]) {
                    cell = c.verdict == Verdict::kExact         ? "exact"
                           : c.verdict == Verdict::kWrong       ? "WRONG"
                           : c.verdict == Verdict::kCouldNotRun ? "no run"
                                                                : "-";
                }
            }
            out << std::string(widths[k] - cell.size(), ' ') << cell;
        }
        out << "\n";
    }
}

std::string verdictLine(const Summary& s) {
    const std::string wrong = described(s, Verdict::kWrong);
    const std::string notRun = described(s, Verdict::kCouldNotRun);
    if (wrong.empty() && notRun.empty()) {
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
            if (c.verdict == Verdict::kCouldNotRun && why.empty()) {
                why = c.detail;
            }
        }
        text += (text.empty() ? "" : "; ") + std::string("could not run on this library: ") +
                notRun + " (" + why + ")";
    }
    return text + "; " + gridText(s) + "; see docs/library-faults.md";
}

namespace {

void jsonInts(std::ostream& out, const std::vector<int>& values) {
    out << "[";
    for (std::size_t k = 0; k < values.size(); ++k) {
        out << (k == 0 ? "" : ", ") << values[k];
    }
    out << "]";
}

// A value as the line gives it: a JSON number when it is a finite one.
void jsonValue(std::ostream& out, const std::string& value) {
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (!value.empty() && end == value.c_str() + value.size() && std::isfinite(v) &&
        value.find_first_of("xX") == std::string::npos) {
        out << value;
    } else {
        jsonString(out, value);
    }
}

void jsonWrongCell(std::ostream& out, const std::string& line) {
    WrongCell w;
    if (!readWrongCell(line, w)) {
        out << "null";
        return;
    }
    out << "{\"iteration\": " << w.iteration << ", \"rank\": " << w.rank << ", \"place\": ";
    jsonString(out, w.place);
    out << ", \"direction\": ";
    if (w.direction.empty()) {
        out << "null";
    } else {
        jsonInts(out, w.direction);
    }
    out << ", \"local\": ";
    jsonInts(out, w.local);
    out << ", \"global\": ";
    jsonInts(out, w.global);
    out << ", \"expected\": {\"value\": ";
    jsonValue(out, w.expected);
    out << ", \"names\": ";
    jsonString(out, w.expectedNames);
    out << "}, \"actual\": {\"value\": ";
    jsonValue(out, w.actual);
    out << ", \"names\": ";
    jsonString(out, w.actualNames);
    out << "}}";
}

// The rule a wrong case's blocks fit: the standard's, wrong ones (two where
// they place them alike), or none known; and the first block misplaced.
void jsonRule(std::ostream& out, const CaseFacts& f) {
    bool standard = false;
    std::vector<std::string> rules;
    for (std::size_t r = 0; r < kRuleCount; ++r) {
        if ((f.followed & (1U << r)) != 0) {
            standard = standard || kRules[r].rule == standardRule(f.topology);
            rules.push_back(kRules[r].name);
        }
    }
    out << "{\"placed\": \""
        << (standard        ? "as the standard says"
            : rules.empty() ? "by no known rule"
                            : "by rule")
        << "\", \"rules\": [";
    for (std::size_t k = 0; !standard && k < rules.size(); ++k) {
        out << (k == 0 ? "" : ", ");
        jsonString(out, rules[k]);
    }
    out << "], \"misplaced\": ";
    if (standard) {
        out << "null";
    } else {
        jsonString(out, f.misplaced);
    }
    out << "}";
}

}  // namespace

void writeReport(std::ostream& out, const Summary& s) {
    out << "{\n  \"program\": \"a6_halo_exchange\",\n  \"schema\": " << kReportSchema
        << ",\n  \"complete\": " << (s.running.empty() ? "true" : "false") << ",\n  \"running\": ";
    if (s.running.empty()) {
        out << "null";
    } else {
        jsonString(out, s.running);
    }
    out << ",\n  \"library\": ";
    jsonString(out, s.library);
    out << ",\n  \"version\": ";
    jsonString(out, a6::versionNumber(s.library));
    out << ",\n  \"ranks\": " << s.ranks << ",\n  \"grid\": [";
    for (int d = 0; d < s.grid.n; ++d) {
        out << (d == 0 ? "" : ", ") << s.grid.dims[d];
    }
    out << "],\n  \"periodic\": [";
    for (int d = 0; d < s.grid.n; ++d) {
        out << (d == 0 ? "" : ", ") << (s.grid.periodic[d] ? "true" : "false");
    }
    out << "],\n  \"block\": [";
    for (int d = 0; d < s.layout.dims(); ++d) {
        out << (d == 0 ? "" : ", ") << s.layout.extent(d);
    }
    out << "],\n  \"ghost\": " << s.layout.ghost << ",\n  \"scheme\": \"" << s.layout.scheme->name
        << "\",\n  \"rules_on_this_grid\": [";
    // As the header says them: each rule but a topology's own.
    bool first = true;
    for (const Topology t : {Topology::kCartesian, Topology::kGraph}) {
        for (std::size_t r = 0; r < kRuleCount; ++r) {
            if (kRules[r].rule != standardRule(t)) {
                out << (first ? "\n" : ",\n") << "    {\"rule\": \"" << kRules[r].name
                    << "\", \"topology\": \"" << topologyName(t) << "\", \"wrong\": "
                    << (agreesWithStandard(kRules[r].rule, t, s.layout, s.grid) ? "false" : "true")
                    << "}";
                first = false;
            }
        }
    }
    out << "\n  ],\n  \"cases\": [";
    int failed = 0;
    for (std::size_t k = 0; k < s.cases.size(); ++k) {
        const CaseVerdict& c = s.cases[k];
        failed += c.verdict == Verdict::kWrong || c.verdict == Verdict::kCouldNotRun ? 1 : 0;
        out << (k == 0 ? "\n" : ",\n") << "    {\"mode\": ";
        jsonString(out, c.mode->name);
        out << ", \"description\": ";
        jsonString(out, c.column->name);
        out << ", \"topology\": \"" << topologyName(c.mode->topology) << "\", \"verdict\": ";
        jsonString(out, verdictName(c.verdict));
        if (c.verdict == Verdict::kWrong) {
            out << ", \"first_wrong_cell\": ";
            jsonString(out, c.detail);
            out << ", \"wrong_cell\": ";
            jsonWrongCell(out, c.detail.substr(0, c.detail.find("; blocks placed ")));
            out << ", \"rule\": ";
            jsonRule(out, c.facts);
        } else if (!c.detail.empty()) {
            out << ", \"why\": ";
            jsonString(out, c.detail);
        }
        if (!c.facts.error.empty()) {
            out << ", \"library_error\": ";
            jsonString(out, c.facts.error);
        }
        out << "}";
    }
    out << "\n  ],\n  \"failed\": " << failed << ",\n  \"verdict\": ";
    if (s.running.empty()) {
        jsonString(out, verdictLine(s));
    } else {
        out << "null";
    }
    out << "\n}\n";
}

}  // namespace halo
