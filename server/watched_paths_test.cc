#include "server/watched_paths.h"

#include <gtest/gtest.h>

namespace tarvola::server {
namespace {

// Whether a commit that changed `changed` may concern subscriptions at `watched`: never "no" for
// one that does (a change above, at or below a subscription), and "no" for other partitions.
TEST(WatchedPathsTest, TellsWhetherACommitMayConcernASubscription) {
  struct Case {
    std::vector<db::Path> watched;
    std::vector<db::Path> changed;
    bool touches;
  };
  const std::vector<Case> cases = {
      {{}, {{"stanza", "a"}}, false},                                     // nothing watched
      {{{"stanza", "a"}}, {{"stanza", "a", "c", "p1"}}, true},            // below the subscription
      {{{"stanza", "a", "c"}}, {{"stanza", "a"}}, true},                  // above it, same room
      {{{"stanza", "a"}}, {{"stanza", "b", "c"}}, false},                 // another room
      {{{"stanza", "a"}}, {{"users", "a"}}, false},                       // another first name
      {{{"stanza", "a"}}, {{"stanza"}}, true},                            // the whole of stanza replaced
      {{{"stanza", "a"}}, {{}}, true},                                    // the root replaced
      {{{"pub"}}, {{"pub", "r9", "n"}}, true},                            // a first-level subscription
      {{{"pub"}}, {{"pubs", "r9"}}, false},
      {{{}}, {{"anything", "at", "all"}}, true},                          // a subscription at the root
      {{{"stanza", "a"}, {"users", "u"}}, {{"x", "y"}, {"users", "u", "oL"}}, true},  // any changed path
  };
  for (const Case& c : cases) {
    WatchedPaths watched;
    for (const db::Path& path : c.watched) watched.add(path);
    EXPECT_EQ(watched.touches(c.changed), c.touches)
        << (c.watched.empty() ? std::string("-") : db::joinPath(c.watched[0])) << " / " << db::joinPath(c.changed[0]);
  }
}

TEST(WatchedPathsTest, ASubscriptionStopsWatchingWhenItsLastCountGoes) {
  WatchedPaths watched;
  watched.add({"stanza", "a"});
  watched.add({"stanza", "a"});
  watched.remove({"stanza", "a"});
  EXPECT_TRUE(watched.touches({{"stanza", "a", "x"}}));
  watched.remove({"stanza", "a"});
  EXPECT_TRUE(watched.empty());
  EXPECT_FALSE(watched.touches({{"stanza", "a", "x"}}));
  EXPECT_FALSE(watched.touches({{}}));
}

}  // namespace
}  // namespace tarvola::server
