/*
 * Drives ChildWindow through resets and updates and checks which keys enter and leave, and in what
 * order. Ranking holds a tree and a window of three on it; its helpers build the tree from JSON,
 * apply a write batch and hand the window the new root with the changed paths. The row view test
 * builds its own tree and window instead.
 */
#include "db/child_query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/update.h"

namespace tarvola::db {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> keys(const std::vector<ChildWindow::Child>& children) {
  std::vector<std::string> out;
  for (const auto& c : children) out.push_back(c.key);
  return out;
}

// A tree under "classifica" that moves on by updates, with a window kept on it.
struct Ranking {
  NodePtr root;
  ChildWindow window{{"classifica"}, {"v"}, 3};

  ChildWindow::Events start(const Json& entries) {
    nodeFromJson(Json{{"classifica", entries}}, kMaxDepth, &root, nullptr);
    return window.reset(root);
  }
  // Keys in values are paths relative to base; an empty base writes from the root. Each call
  // starts from the root the previous one left, so steps in a test build on each other.
  ChildWindow::Events update(std::vector<std::pair<std::string, Json>> values, std::string base = "classifica") {
    WriteBatch b;
    EXPECT_TRUE(makeWriteBatch(*parsePath(base, nullptr, true), values, &b, nullptr));
    UpdateResult r = applyUpdate(root, b);
    root = r.root;
    return window.update(root, r.changed);
  }
};

// The limit of 10 fits all ten children, so the whole order shows. "leaf" is a plain number with
// no child "v", hence absent like "none", and the key puts it first; "b2" and "two" tie at 2 in
// the same way, and 2.5 falls between the integers 2 and 10.
TEST(ChildWindowTest, OrdersByTypeThenValueThenKey) {
  Ranking r;
  r.window = ChildWindow({"classifica"}, {"v"}, 10);
  auto events = r.start({{"str", {{"v", "a"}}}, {"rec", {{"v", {{"x", 1}}}}}, {"none", {{"w", 1}}},
                         {"f", {{"v", false}}}, {"t", {{"v", true}}}, {"big", {{"v", 10}}}, {"half", {{"v", 2.5}}},
                         {"two", {{"v", 2}}}, {"b2", {{"v", 2}}}, {"leaf", 7}});
  EXPECT_THAT(keys(events.added),
              ElementsAre("leaf", "none", "f", "t", "b2", "two", "half", "big", "str", "rec"));
}

TEST(ChildWindowTest, ChildrenEnterAndLeaveTheWindow) {
  struct Step {
    const char* name;
    std::vector<std::pair<std::string, Json>> values;
    std::vector<std::string> added;
    std::vector<std::string> removed;
  };
  Ranking r;
  auto first = r.start({{"a", {{"v", -50}}}, {"b", {{"v", -70}}}, {"c", {{"v", -10}}}, {"d", {{"v", -30}}}});
  EXPECT_THAT(keys(first.added), ElementsAre("b", "a", "d"));
  // The order matters. After "e" takes -90 the window is e, b, a; with "b" at -95 it is b, e, a;
  // "e" at 5 falls behind "c" and "f", so "d" (-30) returns. Deleting "b" lets in "c" (-10), and
  // "x" and "y" then push out "d" and "c", listed in their old window order.
  const Step steps[] = {
      {"enters at the top", {{"e/v", -90}}, {"e"}, {"d"}},
      {"outside stays out", {{"f/v", 0}}, {}, {}},
      {"moves inside the window", {{"b/v", -95}}, {}, {}},
      {"leaves: the next moves up", {{"e/v", 5}}, {"d"}, {"e"}},
      {"deleted", {{"b", nullptr}}, {"c"}, {"b"}},
      {"two at once", {{"x/v", -200}, {"y/v", -199}}, {"x", "y"}, {"d", "c"}},
      {"a change below the sort key only", {{"x/name", "X"}}, {}, {}},
  };
  for (const auto& s : steps) {
    auto events = r.update(s.values);
    EXPECT_EQ(keys(events.added), s.added) << s.name;
    EXPECT_EQ(events.removed, s.removed) << s.name;
  }
  EXPECT_THAT(keys(r.window.window()), ElementsAre("x", "y", "a"));
}

TEST(ChildWindowTest, ReplacingTheWholeParentDiffsIt) {
  Ranking r;
  r.start({{"a", {{"v", 1}}}, {"b", {{"v", 2}}}});
  // "a" is written again with the same value, so it raises no event although its node is new.
  auto events = r.update({{"classifica", {{"a", {{"v", 1}}}, {"z", {{"v", 0}}}}}}, "");
  EXPECT_THAT(keys(events.added), ElementsAre("z"));
  EXPECT_THAT(events.removed, ElementsAre("b"));
  events = r.update({{"classifica", nullptr}}, "");
  EXPECT_THAT(events.added, IsEmpty());
  EXPECT_THAT(events.removed, ElementsAre("z", "a"));
}

TEST(ChildWindowTest, ARowViewOrdersAndCutsOnlyWhatItShows) {
  // The reader may not see "segreto" values nor the child "nascosto".
  ChildWindow::RowView view = [](const std::string& key, const NodePtr& child) -> NodePtr {
    if (key == "nascosto") return nullptr;
    Json seen = nodeToJson(child);
    seen.erase("segreto");
    NodePtr out;
    nodeFromJson(seen, kMaxDepth, &out, nullptr);
    return out;
  };
  // Sorted by the hidden values, "anna" would lead in the first run and "carla" in the second; the
  // same result in both shows that they play no part.
  for (const Json& hidden : {Json::array({1, 2, 3}), Json::array({3, 2, 1})}) {
    SCOPED_TRACE(hidden.dump());
    NodePtr root;
    nodeFromJson(Json{{"t", {{"anna", {{"segreto", hidden[0]}, {"v", 1}}},
                              {"bruno", {{"segreto", hidden[1]}}},
                              {"carla", {{"segreto", hidden[2]}, {"v", 1}}},
                              {"nascosto", {{"v", 0}}}}}},
                 kMaxDepth, &root, nullptr);
    ChildWindow window({"t"}, {"segreto"}, 2, view);
    // Ordered as if every "segreto" were absent: by key; bruno shows nothing and is no row.
    EXPECT_THAT(keys(window.reset(root).added), ElementsAre("anna", "carla"));
    WriteBatch b;
    // The empty key addresses the base path itself. The write touches "anna", but her visible sort
    // value stays absent.
    ASSERT_TRUE(makeWriteBatch({"t", "anna", "segreto"}, {{"", Json(99)}}, &b, nullptr));
    UpdateResult r = applyUpdate(root, b);
    ChildWindow::Events events = window.update(r.root, r.changed);
    EXPECT_THAT(events.added, IsEmpty());
    EXPECT_THAT(events.removed, IsEmpty());
  }
}

}  // namespace
}  // namespace tarvola::db
