#include "http/body_budget.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(BodyBudget, TakesUpToTheTotalAndCountsWhatIsGivenBack) {
    BodyBudget budget(100);
    EXPECT_TRUE(budget.take(60));
    EXPECT_FALSE(budget.take(41));
    EXPECT_TRUE(budget.take(40));
    EXPECT_FALSE(budget.take(1));
    EXPECT_EQ(budget.give(60), 1u);
    EXPECT_TRUE(budget.take(60));
    // Giving back more than is held empties the budget without wrapping round.
    EXPECT_EQ(budget.give(500), 2u);
    EXPECT_EQ(budget.given(), 2u);
    EXPECT_TRUE(budget.take(100));
}

}  // namespace
}  // namespace orvella
