// The table of modes by its attributes: each graph mode paired with the
// Cartesian mode of its family, form and arguments; the names of the table
// in the error for an unknown mode or description; --except taking modes
// out of those asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "halo/modes.hpp"
#include "halo/options.hpp"

namespace {

// Names come back in table order, which the tests below rely on: the error texts and the lists
// left by --except are compared in that order.
std::vector<std::string> allModes() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < halo::kModeCount; ++i) {
        names.emplace_back(halo::kModes[i].name);
    }
    return names;
}

TEST(Modes, NamesAreUnique) {
    const std::vector<std::string> names = allModes();
    // A set drops duplicates, so its size falls short of the vector's as soon as two modes share a
    // name.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Copy-only has a name and a mode object, but a lookup by that name must find nothing.
    EXPECT_EQ(halo::findMode(halo::kCopyOnly.name), nullptr);
}

struct Pair {
    const char* mode;
    const char* twin;  // nullptr: none
};

TEST(Modes, GraphModesPairWithTheirCartesianForm) {
    const Pair pairs[] = {
        {"graph", "neighbor"},     {"igraph", "ineighbor"},     {"graph-init", "neighbor-init"},
        {"graph-v", "neighbor-v"}, {"igraph-v", "ineighbor-v"}, {"graph-v-init", "neighbor-v-init"},
        {"neighbor", nullptr},     {"sendrecv", nullptr},       {"put-fence", nullptr}};
    for (const Pair& p : pairs) {
        const halo::Mode* mode = halo::findMode(p.mode);
        ASSERT_NE(mode, nullptr) << p.mode;
        const halo::Mode* twin = halo::twin(*mode);
        // EXPECT_STREQ takes two null pointers as equal and a null against a string as different,
        // so the rows without a twin need no branch of their own.
        EXPECT_STREQ(twin != nullptr ? twin->name : nullptr, p.twin) << p.mode;
    }
    EXPECT_EQ(halo::twin(halo::kCopyOnly), nullptr);
}

// A graph mode without its Cartesian form would lose its /cart ratio.
TEST(Modes, EveryGraphModeHasACartesianTwinOfTheSameCalls) {
    for (std::size_t i = 0; i < halo::kModeCount; ++i) {
        const halo::Mode& m = halo::kModes[i];
        if (m.topology == halo::Topology::kCartesian) {
            continue;
        }
        const halo::Mode* twin = halo::twin(m);
        // The lines below dereference the twin, so a missing one has to end the test here.
        ASSERT_NE(twin, nullptr) << m.name;
        EXPECT_EQ(twin->topology, halo::Topology::kCartesian) << m.name;
        EXPECT_EQ(twin->family, m.family) << m.name;
        EXPECT_EQ(twin->form, m.form) << m.name;
        EXPECT_EQ(twin->oneBuffer(), m.oneBuffer()) << m.name;
        // Only whether each is null is compared; two that are both set may still differ.
        EXPECT_EQ(twin->missing == nullptr, m.missing == nullptr) << m.name;
    }
}

TEST(Modes, AnUnknownNameIsRefusedWithEveryNameOfItsTable) {
    std::string all;
    for (const std::string& name : allModes()) {
        all += (all.empty() ? "" : ", ") + name;
    }
    // The known name ahead of the unknown one must not show up in the error, which quotes just
    // 'bogus'.
    EXPECT_EQ(halo::checkNames({"sendrecv", "bogus"}, {}),
              "--modes: no mode 'bogus', the modes are " + all);
    // No mode is asked for here, yet the unknown name in --except must still be refused.
    std::vector<std::string> modes;
    EXPECT_EQ(halo::leaveOut(modes, {"bogus"}), "--except: no mode 'bogus', the modes are " + all);
    std::string columns;
    for (std::size_t j = 0; j < halo::kColumnCount; ++j) {
        columns += (columns.empty() ? "" : ", ") + std::string(halo::kColumns[j].name);
    }
    EXPECT_EQ(halo::checkNames({}, {"vector", "bogus"}),
              "--types: no description 'bogus', the descriptions are " + columns);
}

struct Except {
    std::vector<std::string> modes;
    std::vector<std::string> except;
    std::vector<std::string> left;  // empty: every mode but except's
    const char* error;
};

TEST(Modes, ExceptLeavesOutOfThoseAsked) {
    // leaveOut edits the list in place and returns the error, empty on success. With nothing asked
    // and nothing excepted the list stays empty; with exceptions alone it becomes the table
    // without them. Excepting a mode that was not asked for is no error, as {graph} less
    // {sendrecv} shows.
    const Except cases[] = {
        {{}, {}, {}, ""},
        {{"graph", "sendrecv"}, {}, {"graph", "sendrecv"}, ""},
        {{"graph", "sendrecv", "isend"}, {"sendrecv"}, {"graph", "isend"}, ""},
        {{"graph"}, {"sendrecv"}, {"graph"}, ""},
        {{}, {"sendrecv", "put-pscw"}, {}, ""},
        {{"graph"}, {"graph"}, {}, "--except leaves no mode to run"},
    };
    for (const Except& c : cases) {
        std::vector<std::string> modes = c.modes;
        EXPECT_EQ(halo::leaveOut(modes, c.except), c.error);
        // After an error just the message is held to, not what is left in the list.
        if (*c.error != '\0') {
            continue;
        }
        std::vector<std::string> want = c.left;
        if (c.modes.empty()) {
            for (const std::string& name : allModes()) {
                // The test for an empty except belongs to the first row: without it find would
                // miss every name, and the whole table would be expected where leaveOut leaves the
                // list empty.
                if (std::find(c.except.begin(), c.except.end(), name) == c.except.end() &&
                    !c.except.empty()) {
                    want.push_back(name);
                }
            }
        }
        EXPECT_EQ(modes, want) << c.except.size();
    }
}

}  // namespace
