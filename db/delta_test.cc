/*
 * Checks computeDelta() by the number of writes it returns and, in the table test, by applying
 * them to the old value and comparing the result with the new one.
 */
#include "db/delta.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/test_tree.h"

namespace tarvola::db {
namespace {

using Json = nlohmann::json;

// Removing "b" and adding "c" with its subtree are two writes; a leaf that becomes a record is
// one, as is a change five levels down.
TEST(DeltaTest, AppliedToTheOldValueGivesTheNewOne) {
  struct Case {
    const char* name;
    Json from, to;
    size_t writes;
  };
  const Case cases[] = {
      {"same", {{"a", 1}}, {{"a", 1}}, 0},
      {"leaf changed", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 3}}, 1},
      {"added and removed", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"c", {{"d", 1}}}}, 2},
      {"to nothing", {{"a", 1}}, nullptr, 1},
      {"from nothing", nullptr, {{"a", 1}}, 1},
      {"leaf to record", {{"a", "x"}}, {{"a", {{"b", 1}}}}, 1},
      {"deep", {{"s", {{"anna", {{"pls", {{"b", {{"cG", ""}}}}}}}}}}, {{"s", {{"anna", {{"pls", {{"b", {{"cG", "9c"}}}}}}}}}}, 1},
  };
  for (const auto& c : cases) {
    NodePtr from = tree(c.from), to = tree(c.to);
    WriteBatch delta = computeDelta(from, to, {"base"});
    EXPECT_EQ(delta.size(), c.writes) << c.name;
    // The old value sits under "base" to match the delta's paths; a null old value means an empty
    // tree.
    NodePtr root = from ? Node::makeRecord(ChildMap().set("base", from)) : nullptr;
    UpdateResult r = applyUpdate(root, delta);
    EXPECT_EQ(nodeToJson(nodeAt(r.root, {"base"})), c.to) << c.name;
  }
}

TEST(DeltaTest, TooManyWritesBecomeOneWholeValue) {
  Json from = Json::object(), to = Json::object();
  for (int i = 0; i < 10; ++i) {
    from["k" + std::to_string(i)] = i;
    to["k" + std::to_string(i)] = i + 1;
  }
  // Ten leaves differ and four writes are allowed, so the result is one write at the base path.
  WriteBatch delta = computeDelta(tree(from), tree(to), {"r"}, 4);
  ASSERT_EQ(delta.size(), 1u);
  EXPECT_EQ(delta[0].path, Path{"r"});
  EXPECT_EQ(nodeToJson(delta[0].node), to);
}

TEST(DeltaTest, SkipsWhatTwoVersionsShare) {
  ChildMap rooms;
  for (int i = 0; i < 5000; ++i) rooms = rooms.set("r" + std::to_string(i), Node::makeInt(i));
  NodePtr before = Node::makeRecord(rooms);
  // set() leaves `rooms` as it was, and the other 4999 entries hold the same nodes in both
  // versions, so "r77" alone may appear.
  NodePtr after = Node::makeRecord(rooms.set("r77", Node::makeInt(-1)));
  WriteBatch delta = computeDelta(before, after);
  ASSERT_EQ(delta.size(), 1u);
  EXPECT_EQ(delta[0].path, Path{"r77"});
}

}  // namespace
}  // namespace tarvola::db
