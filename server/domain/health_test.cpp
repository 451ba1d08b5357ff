// Readiness over a real store: ready at the version it was migrated to, and not at any other.
#include "domain/health.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace orvella::test {
namespace {

TEST(Readiness, NamesTheSchemaMismatchAndIsReadyAtTheMigratedVersion) {
    DbFixture f;
    int version = store_schema_version(*f.db);
    EXPECT_GT(version, 0);
    EXPECT_EQ(readiness_problem(*f.db, version), std::nullopt);
    // An older binary beside a database another instance migrated further, and the reverse.
    for (int expected : {version - 1, version + 1}) {
        auto problem = readiness_problem(*f.db, expected);
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, "schema version " + std::to_string(version) +
                                ", this service expects " + std::to_string(expected));
    }
}

}  // namespace
}  // namespace orvella::test
