// A member's course against the service's: skipping values is allowed, a value the service never
// took or two out of order are not, a member's own value ahead of the service waits for it, and
// a member gone for good is asked nothing.
#include "tools/tarvola-sim/course_check.h"

#include <gtest/gtest.h>

namespace tarvola::sim {
namespace {

TEST(CourseCheck, AMemberMaySkipValuesButNotInventOrReorderThem) {
  struct Caso {
    const char* nome;
    std::string servizio;          // one letter a value
    std::vector<std::string> membri;
    std::optional<char> fuori;     // the first value left unmatched
  };
  const Caso casi[] = {
      {"every member saw every value", "abcde", {"abcde", "abcde"}, std::nullopt},
      {"a slow member saw the latest only", "abcde", {"abcde", "ace"}, std::nullopt},
      {"a repeat folds", "abcde", {"aabbcde", "e"}, std::nullopt},
      {"the course goes back to a value it took before", "abab", {"abab", "ab"}, std::nullopt},
      {"a value the service never took", "abcde", {"abcde", "abxde"}, 'x'},
      {"two values out of order", "abcde", {"acbde", "abcde"}, 'b'},
      {"back to a value the service did not take again", "abc", {"abca"}, 'a'},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    CourseCheck k(c.membri.size());
    for (char v : c.servizio) k.service(std::string(1, v));
    for (size_t j = 0; j < c.membri.size(); ++j) {
      for (char v : c.membri[j]) k.member(j, std::string(1, v));
    }
    const auto u = k.unmatched();
    ASSERT_EQ(u.has_value(), c.fuori.has_value());
    if (u) {
      EXPECT_EQ(u->course, std::string(1, *c.fuori));
    }
  }
}

TEST(CourseCheck, AnOwnValueAheadOfTheServiceWaitsForItAndTheGoneAreAskedNothing) {
  CourseCheck k(3);
  k.service("a");
  for (size_t j = 0; j < 3; ++j) k.member(j, "a");
  k.member(1, "b");  // member 1's own write, shown to it at once
  k.member(2, "z");  // and member 2's, never applied: it is killed
  EXPECT_TRUE(k.unmatched());
  k.leave(2);
  k.service("b");
  k.member(0, "b");
  EXPECT_FALSE(k.unmatched());
  // What is matched is let go, and the course goes on from there.
  k.service("c");
  k.member(1, "c");
  k.member(0, "b");
  k.member(0, "c");
  EXPECT_FALSE(k.unmatched());
}

TEST(CourseCheck, TheCourseIsThePhaseTheTurnAndTheCardsOnTheTable) {
  const Json a = {{"stato", "stPt"}, {"dM", "anna"}, {"pst", 1}, {"pls", {{"anna", {{"cG", "9c"}, {"mnt", 100}}}}}};
  Json b = a;
  b["pst"] = 2;
  b["pls"]["anna"]["mnt"] = 99;
  b["pls"]["anna"]["cMan"] = {"1c"};
  EXPECT_EQ(courseOf(a), courseOf(b));
  for (const char* chiave : {"/stato", "/dM", "/pls/anna/cG"}) {
    Json c = a;
    c[Json::json_pointer(chiave)] = "x";
    EXPECT_NE(courseOf(c), courseOf(a)) << chiave;
  }
}

}  // namespace
}  // namespace tarvola::sim
