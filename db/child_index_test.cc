/*
 * Checks that a limited window cut from a maintained index gives the same rows and events as a
 * window that orders the children itself. Each write replaces the tree's root and yields the
 * changed paths; the index takes both first, then the windows. One test drives both windows
 * through random writes, the other checks exact orders and when the generation moves.
 */
#include "db/child_index.h"

#include <random>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/update.h"

namespace tarvola::db {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;

std::vector<std::string> windowKeys(const std::vector<QueryWindow::Child>& children) {
  std::vector<std::string> out;
  for (const auto& c : children) out.push_back(c.key);
  return out;
}
// Drops the order, so two event lists match when they name the same children in whatever sequence.
std::set<std::string> keySet(const std::vector<QueryWindow::Child>& c) {
  std::vector<std::string> k = windowKeys(c);
  return {k.begin(), k.end()};
}

struct Tree {
  NodePtr root;
  explicit Tree(const Json& value) { nodeFromJson(value, kMaxDepth, &root, nullptr); }
  // Replaces root with the updated tree; the returned changed paths must reach the index before
  // the next write, or it would miss a change.
  UpdateResult write(const std::string& base, std::vector<std::pair<std::string, Json>> values) {
    WriteBatch b;
    EXPECT_TRUE(makeWriteBatch(*parsePath(base, nullptr, true), values, &b, nullptr));
    UpdateResult r = applyUpdate(root, b);
    root = r.root;
    return r;
  }
};

// Whatever the writes (a child added, moved, removed, another node written, the indexed node
// replaced whole or removed), a window over the index reports what a window that orders the
// children itself reports, and holds the same rows.
TEST(ChildIndexTest, AnIndexedWindowFollowsTheWindowThatScans) {
  std::mt19937 rng(7);
  Tree tree(Json{{"classifica", Json::object()}, {"altro", 1}});
  ChildIndex index({"classifica"}, {"v"});
  index.reset(tree.root);
  ChildWindow scan({"classifica"}, {"v"}, 5);
  scan.reset(tree.root);
  // Limit 5 against up to 12 random keys makes rows enter and leave the window as others move.
  IndexedWindow indexed(index, 5);
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    const std::string key = "u" + std::to_string(rng() % 12);
    const int kind = static_cast<int>(rng() % 10);
    UpdateResult r;
    // Nine values, -4 to 4, over twelve keys make ties likely, which exercises the ordering by
    // key.
    if (kind < 6) r = tree.write("classifica", {{key + "/v", Json(int(rng() % 9) - 4)}});
    else if (kind == 6) r = tree.write("classifica", {{key, nullptr}});
    else if (kind == 7) r = tree.write("classifica", {{key + "/v", "testo"}, {key + "/w", 1}});
    else if (kind == 8) r = tree.write("altro", {{"", Json(step)}});
    else r = tree.write("", {{"classifica", step % 5 == 0 ? Json() : Json{{"a", {{"v", 1}}}, {"b", {{"v", 0}}}}}});
    // The indexed window reads its rows from the index, so the index has to move to the new root
    // first.
    index.update(tree.root, r.changed);
    const QueryWindow::Events a = scan.update(tree.root, r.changed);
    const QueryWindow::Events b = indexed.update(tree.root, r.changed);
    EXPECT_EQ(keySet(a.added), keySet(b.added));
    EXPECT_EQ(std::set<std::string>(a.removed.begin(), a.removed.end()),
              std::set<std::string>(b.removed.begin(), b.removed.end()));
    // Order is compared here, since the event checks ignore it; a mismatch ends the test at the
    // first diverging step.
    ASSERT_EQ(windowKeys(scan.window()), windowKeys(indexed.window()));
    // Compares node pointers, so a row still holding a node from an earlier root fails even if its
    // value is equal.
    for (const auto& row : indexed.window()) EXPECT_EQ(row.node, tree.root->child("classifica")->child(row.key));
  }
}

TEST(ChildIndexTest, ANewWindowTakesTheFirstRowsOfTheIndex) {
  Tree tree(Json{{"classifica", {{"anna", {{"v", -10}}}, {"bruno", {{"v", -30}}}, {"carla", {{"v", -20}}}, {"dario", {{"v", -5}}}}}});
  ChildIndex index({"classifica"}, {"v"});
  index.reset(tree.root);
  EXPECT_THAT(windowKeys(IndexedWindow(index, 3).window()), ElementsAre("bruno", "carla", "anna"));
  // A limit above the four children yields them all.
  EXPECT_THAT(windowKeys(IndexedWindow(index, 10).window()), ElementsAre("bruno", "carla", "anna", "dario"));
  // A write elsewhere leaves the index's generation, and so every window, as it was.
  const uint64_t generation = index.generation();
  UpdateResult r = tree.write("users", {{"anna/mnt", 3}});
  EXPECT_FALSE(index.update(tree.root, r.changed));
  EXPECT_EQ(index.generation(), generation);
  // Going from -5 to -40 takes dario from last to first, ahead of bruno at -30.
  r = tree.write("classifica", {{"dario/v", -40}});
  EXPECT_TRUE(index.update(tree.root, r.changed));
  EXPECT_THAT(windowKeys(IndexedWindow(index, 2).window()), ElementsAre("dario", "bruno"));
}

}  // namespace
}  // namespace tarvola::db
