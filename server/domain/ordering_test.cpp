/*
 * Checks place_at on three siblings, once with room between them and once without, covering both
 * the single-change result and the renumbering.
 */
#include "domain/ordering.h"

#include <gtest/gtest.h>

#include <map>

namespace orvella {
namespace {

TEST(Ordering, MovesChangeOnlyTheMovedItemWhileThereIsRoom) {
    std::vector<Positioned> sibs{{1, 0}, {2, 1024}, {3, 2048}};
    struct Case {
        std::int64_t target;
        std::int64_t position;
    };
    // Index 1 lands halfway between 0 and 1024, at 512. Targets 99 and -5 are clamped to the last
    // and first place.
    for (auto c : {Case{0, -1024}, Case{1, 512}, Case{2, 1536}, Case{3, 3072}, Case{99, 3072},
                   Case{-5, -1024}}) {
        auto p = place_at(sibs, 9, c.target);
        ASSERT_EQ(p.changes.size(), 1u) << c.target;
        EXPECT_EQ(p.changes[0].position, c.position) << c.target;
        EXPECT_FALSE(p.rebalanced);
    }
}

TEST(Ordering, RenumbersEveryoneWhenNeighboursAreAdjacent) {
    std::vector<Positioned> sibs{{1, 0}, {2, 1}, {3, 5}};
    // Nothing fits between 0 and 1, so the order 1, 9, 2, 3 is renumbered as 0, 1024, 2048, 3072.
    auto p = place_at(sibs, 9, 1);
    EXPECT_TRUE(p.rebalanced);
    std::map<std::int64_t, std::int64_t> pos;
    for (auto& c : p.changes) pos[c.id] = c.position;
    EXPECT_EQ(pos[9], 1024);
    EXPECT_EQ(pos[2], 2048);
    EXPECT_EQ(pos[3], 3072);
    EXPECT_FALSE(pos.count(1));  // already at 0
}

}  // namespace
}  // namespace orvella
