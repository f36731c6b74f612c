// The directions, their tags and the regions of each scheme, held to what
// tests/halo_regions.hpp works out from a direction and the block alone.
// The check takes the regions from the layout as the exchange does, so a
// region too small or misplaced there would pass the check too: only an
// expectation made without the layout tells. Each direction's tag is its
// own, and the same on both sides: tags shared by a face and an edge still
// match when both sides post them in the same order, so no exchange shows
// it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "case_name.hpp"
#include "halo/layout.hpp"
#include "halo/schemes.hpp"
#include "halo_regions.hpp"

namespace {

TEST(Directions, AreTheOffsetsInTheirOrder) {
    for (int n : {2, 3}) {
        ASSERT_EQ(halo::directionCount(n), expected::directions(n, true));
        for (int k = 0; k < halo::directionCount(n); ++k) {
            for (int d = 0; d < n; ++d) {
                EXPECT_EQ(halo::offset(n, k, d), expected::offsetOf(n, k, d))
                    << n << "-D direction " << k << ", dimension " << d;
                EXPECT_EQ(halo::offset(n, halo::opposite(k), d), -expected::offsetOf(n, k, d))
                    << n << "-D direction " << k << "'s opposite, dimension " << d;
            }
        }
    }
}

// The delay shims and the tests pick a direction's messages by its tag: the
// tag is the direction's number, one per direction of the direct scheme.
TEST(Tags, OneForEachDirectionBothWays) {
    for (int n : {2, 3}) {
        std::set<int> towards;
        for (int k = 0; k < halo::directionCount(n); ++k) {
            EXPECT_EQ(halo::tagTowards(k), k)
                << n << "-D direction " << k << " " << halo::offsetName(n, k);
            EXPECT_EQ(halo::tagFrom(k), halo::tagTowards(halo::opposite(k)))
                << "what arrives from " << halo::offsetName(n, k)
                << " was sent towards its opposite";
            towards.insert(halo::tagTowards(k));
        }
        EXPECT_EQ(towards.size(), static_cast<std::size_t>(halo::directionCount(n)))
            << n << "-D: tags shared by directions";
    }
}

struct Block {
    const char* what;
    int extent[3];  // planes (3-D), rows, columns; 2-D leaves the last at 0
    int ghost;
};

const Block kBlocks[] = {
    {"2-D 5x7, ghost 1", {5, 7, 0}, 1},   {"2-D 4x9, ghost 2", {4, 9, 0}, 2},
    {"2-D 1x1, ghost 1", {1, 1, 0}, 1},   {"3-D 4x5x6, ghost 1", {4, 5, 6}, 1},
    {"3-D 3x4x7, ghost 2", {3, 4, 7}, 2},
};

halo::Layout layoutOf(const Block& b, const halo::Scheme& scheme) {
    const bool three = b.extent[2] > 0;
    return {
        three ? 3 : 2, {b.extent[0], b.extent[1], b.extent[2]}, b.ghost, halo::kMargin, &scheme};
}

class Regions : public ::testing::TestWithParam<Block> {};

TEST_P(Regions, OfEachDirectionFollowFromItAndTheBlock) {
    const Block& b = GetParam();
    ASSERT_EQ(halo::kMargin, expected::kMargin);
    for (const halo::Scheme* scheme : {&halo::kByPhases, &halo::kDirect}) {
        const halo::Layout l = layoutOf(b, *scheme);
        const int n = l.dims;
        const bool direct = scheme->direct;
        const halo::Order& order = l.order();
        ASSERT_EQ(order.directionCount, expected::directions(n, direct)) << scheme->name;
        int extents[3] = {};
        for (int d = 0; d < n; ++d) {
            extents[d] = b.extent[d];
        }
        for (int k = 0; k < order.directionCount; ++k) {
            const std::string where =
                std::string(scheme->name) + ", towards " + halo::offsetName(n, k);
            EXPECT_EQ(order.phaseOf(k), expected::phaseOf(n, direct, k)) << where;
            const halo::Box sent = halo::sendRegion(l, k);
            const halo::Box received = halo::receiveRegion(l, k);
            for (int d = 0; d < n; ++d) {
                int start = 0, count = 0;
                expected::span(extents, b.ghost, n, direct, k, d, true, start, count);
                EXPECT_EQ(sent.start[d], start) << where << ", sent, dimension " << d;
                EXPECT_EQ(sent.count[d], count) << where << ", sent, dimension " << d;
                expected::span(extents, b.ghost, n, direct, k, d, false, start, count);
                EXPECT_EQ(received.start[d], start) << where << ", received, dimension " << d;
                EXPECT_EQ(received.count[d], count) << where << ", received, dimension " << d;
            }
            EXPECT_EQ(halo::size(sent), expected::cells(extents, b.ghost, n, direct, k)) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Regions, ::testing::ValuesIn(kBlocks), testcase::ByWhat());

}  // namespace
