// The answer a6_halo_exchange ends with: from a run's cases, the verdict
// line names a mode wrong with every description once (the fault is in the
// mode), a description wrong in every mode once, other cases one by one,
// and never counts a left-out case against "every"; the table's cells.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "halo/summary.hpp"

namespace {

using halo::Verdict;

// Cases over modes x descriptions, every one exact but those listed, and
// left out where the mode cannot move the description.
struct Run {
    // Becomes the name of the parameterised case through testcase::ByWhat. Runs that only feed
    // summaryOf leave it empty, as they do the verdict, since summaryOf reads neither.
    const char* what;
    // The order matters: summaryOf lays the cases out mode by mode in this order, and tests
    // further down pick cases by index.
    std::vector<const char*> modes;
    std::vector<const char*> columns;
    std::vector<std::pair<std::string, Verdict>> differing;  // "mode description"
    // The whole line halo::verdictLine must give, compared character for character, so a change of
    // its wording has to be made here as well.
    const char* verdict;
};

// The cases come out with the descriptions running fastest: case index = mode index x number of
// descriptions + description index. With modes {sendrecv, graph, igraph} and descriptions {vector,
// pack}, cases[2] is graph with vector and cases[5] is igraph with pack.
halo::Summary summaryOf(const Run& run) {
    // The fixed grid is what puts "grid 2x2 periodic 1,1" at the end of each expected verdict, and
    // the report test expects the version 9.9.9 from this library name.
    halo::Summary s{"Some MPI 9.9.9", 4, {{2, 2}, {true, true}}, {2, {5, 7}, 1, halo::kMargin}, {}};
    for (const char* m : run.modes) {
        for (const char* c : run.columns) {
            // Both pointers are dereferenced below without a check, so a Run may only use names
            // that findMode and findColumn know.
            const halo::Mode* mode = halo::findMode(m);
            const halo::Column* column = halo::findColumn(c);
            halo::CaseVerdict v{mode, column, Verdict::kExact, ""};
            // Set before the differing list is read, so an entry there would override a left-out
            // case. A Run should therefore list only cases its mode can move.
            if (halo::leftOut(*mode, *column) != nullptr) {
                v.verdict = Verdict::kLeftOut;
            }
            // An entry that matches no case is passed over silently. misnamedRun relies on this:
            // its "put-fence vector" entry takes effect only when put-fence is among the modes.
            // The cost is that a misspelled entry leaves its case exact without complaint.
            for (const auto& d : run.differing) {
                if (d.first == std::string(m) + " " + c) {
                    v.verdict = d.second;
                    // Any listed verdict but kWrong gets "no window", which is the reason the
                    // expected lines quote in brackets after "could not run".
                    v.detail =
                        d.second == Verdict::kWrong ? "iteration 0: rank 1, ..." : "no window";
                }
            }
            s.cases.push_back(v);
        }
    }
    return s;
}

class VerdictLine : public ::testing::TestWithParam<Run> {};

// A failure here shows both lines whole; the input that led to them is in the Run of that name.
TEST_P(VerdictLine, NamesWhatIsWrongAsBrieflyAsItCan) {
    EXPECT_EQ(halo::verdictLine(summaryOf(GetParam())), GetParam().verdict);
}

constexpr Verdict W = Verdict::kWrong;
constexpr Verdict N = Verdict::kCouldNotRun;
// put-fence leaves out pack, the last of these, which gives the tests below a case that is left
// out without being listed.
const std::vector<const char*> kThree = {"vector", "subarray", "pack"};

// Whole modes are named before single cases, whatever the order of the run: in "a mode and a case
// beside it" isend runs first, yet ineighbor leads. In "left out cases do not count", put-fence
// fails with vector and subarray while pack is left out, so two failures out of two cases run make
// "every description". With a single mode and a single description, one wrong case would satisfy
// both "every" wordings, so it is named plainly as a case. Wrong cases come before those that
// could not run.
INSTANTIATE_TEST_SUITE_P(
    Runs, VerdictLine,
    ::testing::Values(
        Run{"all exact",
            {"sendrecv", "neighbor"},
            kThree,
            {},
            "every case run was exact on this library, grid 2x2 periodic 1,1"},
        Run{"one mode with every description",
            {"sendrecv", "ineighbor"},
            kThree,
            {{"ineighbor vector", W}, {"ineighbor subarray", W}, {"ineighbor pack", W}},
            "wrong on this library: ineighbor with every description (the fault is in the "
            "mode); grid 2x2 periodic 1,1; see docs/library-faults.md"},
        Run{"two modes with every description",
            {"sendrecv", "ineighbor", "neighbor-init"},
            {"vector", "pack"},
            {{"ineighbor vector", W},
             {"ineighbor pack", W},
             {"neighbor-init vector", W},
             {"neighbor-init pack", W}},
            "wrong on this library: ineighbor and neighbor-init with every description (the "
            "fault is in the modes); grid 2x2 periodic 1,1; see docs/library-faults.md"},
        Run{"one description in every mode",
            {"sendrecv", "isend", "neighbor"},
            kThree,
            {{"sendrecv subarray", W}, {"isend subarray", W}, {"neighbor subarray", W}},
            "wrong on this library: subarray in every mode (the fault is in the description); "
            "grid 2x2 periodic 1,1; see docs/library-faults.md"},
        Run{"single cases",
            {"sendrecv", "isend"},
            kThree,
            {{"sendrecv vector", W}, {"isend pack", W}},
            "wrong on this library: sendrecv with vector and isend with pack; grid 2x2 periodic "
            "1,1; see docs/library-faults.md"},
        Run{"a mode and a case beside it",
            {"isend", "ineighbor"},
            kThree,
            {{"ineighbor vector", W},
             {"ineighbor subarray", W},
             {"ineighbor pack", W},
             {"isend pack", W}},
            "wrong on this library: ineighbor with every description (the fault is in the "
            "mode) and isend with pack; grid 2x2 periodic 1,1; see docs/library-faults.md"},
        Run{"one description run is not every description",
            {"sendrecv"},
            {"vector"},
            {{"sendrecv vector", W}},
            "wrong on this library: sendrecv with vector; grid 2x2 periodic 1,1; see "
            "docs/library-faults.md"},
        Run{"left out cases do not count",
            {"sendrecv", "put-fence"},
            kThree,
            {{"put-fence vector", N}, {"put-fence subarray", N}},
            "could not run on this library: put-fence with every description (no window); grid "
            "2x2 periodic 1,1; see docs/library-faults.md"},
        Run{"wrong and could not run",
            {"ineighbor", "put-pscw"},
            {"vector", "subarray"},
            {{"ineighbor vector", W},
             {"ineighbor subarray", W},
             {"put-pscw vector", N},
             {"put-pscw subarray", N}},
            "wrong on this library: ineighbor with every description (the fault is in the "
            "mode); could not run on this library: put-pscw with every description (no "
            "window); grid 2x2 periodic 1,1; see docs/library-faults.md"}),
    testcase::ByWhat());

// Covers the four cell texts in one small run: exact, WRONG, no run and the dash.
TEST(Table, OneRowPerModeOneCellPerDescription) {
    std::ostringstream out;
    halo::printTable(out, summaryOf({"",
                                     {"sendrecv", "put-fence"},
                                     kThree,
                                     {{"sendrecv subarray", W}, {"put-fence vector", N}},
                                     ""}));
    // The spacing is part of the expectation: each cell ends under the last letter of its
    // description's heading. The dash under pack comes from halo::leftOut, not from the list given
    // above.
    EXPECT_EQ(out.str(),
              "# summary, mode x description: exact; WRONG: some cell differs; no run: could not "
              "run; -: left out\n"
              "#                vector subarray   pack\n"
              "# sendrecv        exact    WRONG  exact\n"
              "# put-fence      no run    exact      -\n");
}

// The report's text alone decides the verdict: empty is exact, a leading "could not run: " is a
// case that did not run, and anything else is wrong.
TEST(Checked, ReadsTheCheckReport) {
    const halo::Mode& m = *halo::findMode("isend");
    const halo::Column& c = *halo::findColumn("vector");
    EXPECT_EQ(halo::checked(m, c, "").verdict, Verdict::kExact);
    // The prefix is cut off in the detail, because the verdict line puts its own "could not run"
    // in front and would otherwise say it twice.
    const halo::CaseVerdict notRun = halo::checked(m, c, "could not run: MPI_Win_create failed");
    EXPECT_EQ(notRun.verdict, Verdict::kCouldNotRun);
    EXPECT_EQ(notRun.detail, "MPI_Win_create failed");
    // A wrong case keeps its report whole, as there is no prefix to remove.
    const halo::CaseVerdict wrong = halo::checked(m, c, "iteration 1: rank 2, east ghost");
    EXPECT_EQ(wrong.verdict, Verdict::kWrong);
    EXPECT_EQ(wrong.detail, "iteration 1: rank 2, east ghost");
}

// The report reads back as JSON whatever the library's words hold: quotes,
// tabs, backslashes, a control character and bytes that are no UTF-8.
TEST(Report, EscapesTheLibrarysWords) {
    halo::Summary s = summaryOf({"", {"put-fence"}, {"vector"}, {{"put-fence vector", N}}, ""});
    // Each character here needs its own escape in JSON: the quotes and the backslash would end or
    // alter the string, and the tab and the byte 1 may not stand raw inside one.
    s.cases[0].detail = "said \"no\"\tthen\\left\x01";
    // Neither 0xff nor 0xfe can occur in UTF-8, so written through unchanged they would make the
    // report unreadable to a strict parser.
    s.cases[0].facts.error = "MPI_ERR_OTHER: \xff\xfe";
    std::ostringstream out;
    halo::writeReport(out, s);
    // The parse is a check in itself: nlohmann::json throws on malformed text or bad UTF-8, and
    // the exception fails the test.
    const nlohmann::json report = nlohmann::json::parse(out.str());
    EXPECT_EQ(report["cases"][0]["why"], "said \"no\"\tthen\\left\x01") << out.str();
    // One replacement character stands for each bad byte, so two bytes give two.
    EXPECT_EQ(report["cases"][0]["library_error"], "MPI_ERR_OTHER: \uFFFD\uFFFD") << out.str();
    EXPECT_EQ(report["version"], "9.9.9");
    // A case that could not run counts as failed, although no cell of it was found wrong.
    EXPECT_EQ(report["failed"], 1);
    EXPECT_EQ(report["complete"], true);
    EXPECT_EQ(report["grid"], nlohmann::json::parse("[2, 2]"));
    EXPECT_EQ(report["periodic"], nlohmann::json::parse("[true, true]"));
}

// A mode this library lacks is left out, as the run says it ("# neighbor-init
// vector: not in this library"), not a case that failed: the report's
// count is the summary's "Failed tests: 0".
TEST(Report, AModeNotInThisLibraryIsNotFailed) {
    // A copy, so that marking the mode as missing does not alter the entry findMode points to,
    // which other tests use.
    halo::Mode absent = *halo::findMode("neighbor-init");
    absent.missing = "not in this library";
    // The summary starts with sendrecv alone. It is declared after absent, so the mode outlives
    // the summary, whose cases refer to their modes by pointer.
    halo::Summary s = summaryOf({"", {"sendrecv"}, {"vector"}, {}, ""});
    s.cases.push_back(halo::notChecked(absent, *halo::findColumn("vector"), absent.missing));
    std::ostringstream out;
    halo::writeReport(out, s);
    const nlohmann::json report = nlohmann::json::parse(out.str());
    // Two cases are in the report, one exact and one left out, and neither is a failure.
    EXPECT_EQ(report["failed"], 0) << out.str();
    EXPECT_EQ(report["cases"][1]["verdict"], "left out");
    EXPECT_EQ(report["cases"][1]["why"], "not in this library");
    // The left-out case does not weaken the sentence, since "every case run" speaks only of those
    // that ran. The report must carry the same line as verdictLine gives below.
    EXPECT_EQ(report["verdict"], "every case run was exact on this library, grid 2x2 periodic 1,1");
    EXPECT_EQ(halo::verdictLine(s),
              "every case run was exact on this library, grid 2x2 periodic 1,1");
}

}  // namespace

namespace {

// The wrong rule of each topology's cases, once each, in the verdict; the
// standard's and no rule say nothing there; the first could-not-run reason
// is quoted, not a later one.
TEST(VerdictRules, NamesTheRulePerTopologyAndTheFirstReason) {
    // With one description the case index is the mode index: 0 neighbor, 1 ineighbor, 2 graph, 3
    // sendrecv, 4 put-fence, 5 put-pscw. The assignments below depend on that order.
    halo::Summary s =
        summaryOf({"",
                   {"neighbor", "ineighbor", "graph", "sendrecv", "put-fence", "put-pscw"},
                   {"vector"},
                   {{"neighbor vector", W},
                    {"ineighbor vector", W},
                    {"graph vector", W},
                    {"sendrecv vector", W},
                    {"put-fence vector", N},
                    {"put-pscw vector", N}},
                   ""});
    // Gives the bit a rule has in facts.followed: bit r for halo::kRules[r], the same numbering
    // halo::rulesFollowed uses. Looking the rule up keeps the test independent of the table's
    // order; a rule missing from the table gives 0, which means no rule.
    auto fits = [](halo::Rule rule) {
        for (std::size_t r = 0; r < halo::kRuleCount; ++r) {
            if (halo::kRules[r].rule == rule) {
                return 1U << r;
            }
        }
        return 0U;
    };
    // Two cases with the same rule on the same topology, to show that the verdict names list-order
    // once and not per case.
    s.cases[0].facts.followed = fits(halo::Rule::kListOrder);
    s.cases[1].facts.followed = fits(halo::Rule::kListOrder);
    // The topology has to be set along with the rule: what counts as the standard differs between
    // the two, so this case must be grouped under the graph and not with the Cartesian ones.
    s.cases[2].facts = {"", true, fits(halo::Rule::kReversed), halo::Topology::kGraph, ""};
    s.cases[3].facts.followed = fits(halo::Rule::kSwapped);  // the standard's: a fault within
    // put-fence, at index 4, keeps "no window" and comes first, so that is the reason the line
    // must quote.
    s.cases[5].detail = "a later reason";
    // sendrecv is listed among the wrong cases but adds no rule to the sentence, as it follows the
    // standard's own.
    EXPECT_EQ(halo::verdictLine(s),
              "wrong on this library: neighbor with vector, ineighbor with vector, graph with "
              "vector and sendrecv with vector: they place blocks by rule list-order on the "
              "Cartesian grid; the standard swaps each pair; and by rule reversed on the graph; "
              "the standard matches the edges in list order; could not run on this library: "
              "put-fence with vector and put-pscw with vector (no window); grid 2x2 periodic "
              "1,1; see docs/library-faults.md");
}

}  // namespace

namespace {

// A graph MPI_Topo_test misnames (halo/graphs.hpp): its cases could not
// run, and the finding says what it said, in how many cases of which modes,
// and how the same cases went on the graph made without topology, as its
// own line, in the verdict (once, where the quoted reason says it already)
// and in the report; a run whose graphs were all named right has none.
halo::Summary misnamedRun(const char* firstMode) {
    // Gives six cases: 0 and 1 of firstMode, 2 and 3 of graph, 4 and 5 of igraph. The choice of
    // firstMode decides which reason is met first: sendrecv is exact, so the graph's reason is
    // quoted, while put-fence brings "no window" ahead of it.
    halo::Summary s = summaryOf({"",
                                 {firstMode, "graph", "igraph"},
                                 {"vector", "pack"},
                                 {{"put-fence vector", N},
                                  {"graph vector", N},
                                  {"graph pack", N},
                                  {"igraph vector", N},
                                  {"igraph pack", N}},
                                 ""});
    // Picks the cases by their mode's topology, so those of firstMode keep the detail and facts
    // summaryOf gave them.
    for (halo::CaseVerdict& c : s.cases) {
        if (c.mode->topology == halo::Topology::kGraph) {
            c.detail =
                "the graph made from the Cartesian communicator: MPI_Topo_test says MPI_CART";
            c.facts.topoTest = MPI_CART;
            // Says the second run, on the graph made without topology, took place. An empty beside
            // then means that run was exact, which a case without a second run must not be taken
            // for.
            c.facts.besideRun = true;
        }
    }
    // Only the last case, igraph with pack, went wrong beside, hence "3 exact and 1 wrong" out of
    // four.
    s.cases.back().facts.beside = "iteration 0: rank 1, ...; blocks placed by rule reversed";
    return s;
}

TEST(Topology, AMisnamedGraphIsAFindingOfItsOwn) {
    const halo::Summary s = misnamedRun("sendrecv");
    const std::string finding =
        "the graph made from the Cartesian communicator: MPI_Topo_test says MPI_CART, not "
        "MPI_DIST_GRAPH, in 4 cases of graph and igraph; the same graph made from a "
        "communicator without topology: MPI_Topo_test says MPI_DIST_GRAPH, and there 3 exact and "
        "1 wrong (the line after each case)";
    EXPECT_EQ(halo::topologyFinding(s), finding);
    EXPECT_EQ(halo::besideLine(s.cases[2]),
              "graph vector, on the same graph made from a communicator without topology: exact");
    EXPECT_EQ(halo::besideLine(s.cases.back()),
              "igraph pack, on the same graph made from a communicator without topology: "
              "iteration 0: rank 1, ...; blocks placed by rule reversed");
    // sendrecv had no second run, so there is no line to print for it.
    EXPECT_EQ(halo::besideLine(s.cases[0]), "");
    // The quoted reason already says what MPI_Topo_test answered, so the finding is cut to its
    // second half here, though topologyFinding gives it in full.
    EXPECT_EQ(halo::verdictLine(s),
              "could not run on this library: graph and igraph with every description (the "
              "graph made from the Cartesian communicator: MPI_Topo_test says MPI_CART); the "
              "same graph made from a communicator without topology: MPI_Topo_test says "
              "MPI_DIST_GRAPH, and there 3 exact and 1 wrong (the line after each case); grid "
              "2x2 periodic 1,1; see docs/library-faults.md");
    std::ostringstream out;
    halo::writeReport(out, s);
    const nlohmann::json report = nlohmann::json::parse(out.str());
    EXPECT_EQ(report["topology_finding"], finding);
    // For a case without a graph the key is absent, not null, so readers of the report have to
    // test for it.
    EXPECT_FALSE(report["cases"][0].contains("topo_test"));
    EXPECT_EQ(report["cases"][2]["topo_test"], "MPI_CART");
    // An exact second run has null for its detail, where the wrong one below carries its text.
    EXPECT_EQ(report["cases"][2]["without_topology"],
              nlohmann::json::parse(R"({"topo_test": "MPI_DIST_GRAPH", "verdict": "exact", )"
                                    R"("detail": null})"));
    EXPECT_EQ(report["cases"][5]["without_topology"],
              nlohmann::json::parse(R"({"topo_test": "MPI_DIST_GRAPH", "verdict": "wrong", )"
                                    R"("detail": "iteration 0: rank 1, ...; blocks placed by )"
                                    R"(rule reversed"})"));
}

// put-fence with vector is cases[0], so "no window" is quoted and the finding must state
// MPI_Topo_test's answer itself. put-fence is still named after the two whole modes, and as a
// single case: its pack is left out, so only one description ran.
TEST(Topology, TheVerdictSaysWhatMpiTopoTestSaidWhenTheQuotedReasonIsAnother) {
    EXPECT_EQ(halo::verdictLine(misnamedRun("put-fence")),
              "could not run on this library: graph and igraph with every description and "
              "put-fence with vector (no window); the graph made from the Cartesian "
              "communicator: MPI_Topo_test says MPI_CART, not MPI_DIST_GRAPH; the same graph made "
              "from a communicator without topology: MPI_Topo_test says MPI_DIST_GRAPH, and there "
              "3 exact and 1 wrong (the line after each case); grid 2x2 periodic 1,1; see "
              "docs/library-faults.md");
}

// "No finding" takes three forms: an empty string from topologyFinding, null for the report's own
// key, and no key at all in the cases.
TEST(Topology, NoFindingWhenEveryGraphIsNamedRight) {
    const halo::Summary s = summaryOf({"", {"graph"}, {"vector"}, {}, ""});
    EXPECT_EQ(halo::topologyFinding(s), "");
    EXPECT_EQ(halo::verdictLine(s),
              "every case run was exact on this library, grid 2x2 periodic 1,1");
    std::ostringstream out;
    halo::writeReport(out, s);
    const nlohmann::json report = nlohmann::json::parse(out.str());
    EXPECT_TRUE(report["topology_finding"].is_null());
    EXPECT_FALSE(report["cases"][0].contains("topo_test"));
    EXPECT_FALSE(report["cases"][0].contains("without_topology"));
}

}  // namespace
