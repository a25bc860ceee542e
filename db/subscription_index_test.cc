/*
 * Registers ids at fixed paths and checks which of them a changed path returns, then that a
 * removed id is gone from the results, the path lookup and the count.
 */
#include "db/subscription_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvola::db {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SubscriptionIndexTest, FindsSubscriptionsAtAboveAndBelowAChange) {
  SubscriptionIndex index;
  index.add(1, {"stanza", "anna"});
  index.add(2, {"stanza", "anna", "pls", "bruno"});
  index.add(3, {"stanza", "bruno"});
  index.add(4, {"stanza"});
  index.add(5, {"stanza", "anna"});  // two on one path
  index.add(6, {"stanza", "annabella"});
  std::vector<Path> change = {{"stanza", "anna", "stato"}};
  // Id 2 lies under pls, a different branch from stato, and id 6 stays out because names are
  // compared whole: annabella is not below anna.
  EXPECT_THAT(index.affected(change), ElementsAre(1, 4, 5));
  change = {{"stanza", "anna"}};
  EXPECT_THAT(index.affected(change), ElementsAre(1, 2, 4, 5));
  change = {{"users", "anna"}};
  EXPECT_THAT(index.affected(change), IsEmpty());
  std::vector<Path> two = {{"stanza", "anna", "stato"}, {"stanza", "bruno", "stato"}};
  // Both changes pass through stanza and collect id 4, which must come out once.
  EXPECT_THAT(index.affected(two), ElementsAre(1, 3, 4, 5)) << "each once";
}

TEST(SubscriptionIndexTest, RemovePrunesAndForgets) {
  SubscriptionIndex index;
  index.add(1, {"a", "b", "c"});
  index.add(2, {"a"});
  EXPECT_TRUE(index.remove(1));
  EXPECT_FALSE(index.remove(1));
  std::vector<Path> change = {{"a", "b"}};
  // The change at a/b passes a, which keeps its node because id 2 is still registered there.
  EXPECT_THAT(index.affected(change), ElementsAre(2));
  EXPECT_EQ(index.pathOf(1), nullptr);
  EXPECT_EQ(*index.pathOf(2), Path{"a"});
  EXPECT_EQ(index.size(), 1u);
}

}  // namespace
}  // namespace tarvola::db
