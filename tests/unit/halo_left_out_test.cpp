// What --list says is left out, grouped by reason: every pair the modes'
// leftOut refuses is in exactly one group, under its own reason; each reason
// comes once; and the modes of one reason that leave out the same scheme or
// the same descriptions share one group.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "halo/modes.hpp"

namespace {

// "mode scheme" or "mode description" -> the reason, as leftOut gives it
// pair by pair.
std::map<std::string, std::string> refusedPairs() {
    std::map<std::string, std::string> pairs;
    for (std::size_t i = 0; i < halo::kModeCount; ++i) {
        const halo::Mode& m = halo::kModes[i];
        for (std::size_t k = 0; k < halo::kSchemeCount; ++k) {
            if (const char* why = halo::leftOut(m, *halo::kSchemes[k])) {
                pairs[std::string(m.name) + " " + halo::kSchemes[k]->name] = why;
            }
        }
        for (std::size_t j = 0; j < halo::kColumnCount; ++j) {
            if (const char* why = halo::leftOut(m, halo::kColumns[j])) {
                pairs[std::string(m.name) + " " + halo::kColumns[j].name] = why;
            }
        }
    }
    return pairs;
}

TEST(LeftOutByReason, CoversEveryRefusedPairOnceUnderItsReason) {
    const std::map<std::string, std::string> want = refusedPairs();
    ASSERT_FALSE(want.empty());
    std::map<std::string, std::string> got;
    for (const halo::LeftOutReason& r : halo::leftOutByReason()) {
        for (const halo::LeftOutPairs& p : r.pairs) {
            EXPECT_FALSE(p.modes.empty()) << r.why;
            EXPECT_NE(p.scheme == nullptr, p.columns.empty()) << r.why;
            std::vector<std::string> others;
            if (p.scheme != nullptr) {
                others.push_back(p.scheme->name);
            }
            for (const halo::Column* c : p.columns) {
                others.push_back(c->name);
            }
            for (const halo::Mode* m : p.modes) {
                for (const std::string& other : others) {
                    const std::string pair = std::string(m->name) + " " + other;
                    EXPECT_TRUE(got.emplace(pair, r.why).second) << pair << " listed twice";
                }
            }
        }
    }
    EXPECT_EQ(got, want);
}

TEST(LeftOutByReason, SaysEachReasonOnceAndGroupsItsModes) {
    std::set<std::string> reasons;
    for (const halo::LeftOutReason& r : halo::leftOutByReason()) {
        EXPECT_TRUE(reasons.insert(r.why).second) << r.why << " said twice";
        for (std::size_t a = 0; a < r.pairs.size(); ++a) {
            for (std::size_t b = a + 1; b < r.pairs.size(); ++b) {
                EXPECT_FALSE(r.pairs[a].scheme == r.pairs[b].scheme &&
                             r.pairs[a].columns == r.pairs[b].columns)
                    << r.why << ": groups " << a << " and " << b << " leave out the same";
            }
        }
    }
    // Every reason the tables give, none made up: as many as the distinct
    // reasons of the refused pairs.
    std::set<std::string> distinct;
    for (const auto& pair : refusedPairs()) {
        distinct.insert(pair.second);
    }
    EXPECT_EQ(reasons, distinct);
}

}  // namespace
