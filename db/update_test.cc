/*
 * Builds batches from JSON, applies them to small trees and checks the result as JSON, as the list
 * of changed paths and, where sharing matters, by comparing the nodes themselves. The last test
 * stops at the builder and checks which sets of paths it refuses.
 */
#include "db/update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/test_tree.h"

namespace tarvola::db {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;

// The base text must parse, since the result is dereferenced unchecked. A refused batch fails the
// expectation but does not stop the test: b stays empty, and applyUpdate then returns the old
// root.
WriteBatch batch(const std::string& base, std::vector<std::pair<std::string, Json>> values) {
  WriteBatch b;
  std::string why;
  EXPECT_TRUE(makeWriteBatch(*parsePath(base), values, &b, &why)) << why;
  return b;
}

std::vector<std::string> texts(const std::vector<Path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(joinPath(p));
  return out;
}

TEST(UpdateTest, AppliesAllPathsAndReportsThoseThatChanged) {
  NodePtr root = tree({{"stanza", {{"anna", {{"stato", "stDl"}, {"dM", "anna"}, {"pls", {{"anna", {{"cG", ""}}}}}}},
                                   {"bruno", {{"stato", "x"}}}}}});
  UpdateResult r = applyUpdate(root, batch("stanza/anna", {{"stato", "stPt"}, {"dM", "anna"}, {"pls/anna/cG", "9c"}}));
  EXPECT_EQ(nodeToJson(nodeAt(r.root, {"stanza", "anna"})),
            Json({{"stato", "stPt"}, {"dM", "anna"}, {"pls", {{"anna", {{"cG", "9c"}}}}}}));
  // The changed paths come in sorted order, not in the order listed above: pls comes before stato.
  EXPECT_THAT(texts(r.changed), ElementsAre("stanza/anna/pls/anna/cG", "stanza/anna/stato")) << "dM was unchanged";
  EXPECT_EQ(nodeAt(r.root, {"stanza", "bruno"}), nodeAt(root, {"stanza", "bruno"})) << "siblings are shared";
  EXPECT_EQ(nodeAt(root, {"stanza", "anna", "stato"})->stringValue(), "stDl") << "the old root is untouched";
}

TEST(UpdateTest, NoOpKeepsTheSameRoot) {
  NodePtr root = tree({{"a", {{"b", 1}, {"c", {1, 2}}}}});
  // The equal values keep their old nodes, and removing the absent name gone finds null on both
  // sides. No level then has a child to replace, so applyAt hands back the node it was given, up
  // to the root.
  UpdateResult r = applyUpdate(root, batch("a", {{"b", 1}, {"c", {1, 2}}, {"gone", nullptr}}));
  EXPECT_EQ(r.root, root);
  EXPECT_TRUE(r.changed.empty());
}

TEST(UpdateTest, LeavesAndEmptyRecords) {
  struct Case {
    const char* name;
    Json before;
    std::string base;
    std::vector<std::pair<std::string, Json>> values;
    Json after;
  };
  // Each after value is the whole tree, not just the part under base. In the case that removes
  // x/y/z, y is left without children and disappears, then x for the same reason, and only k
  // remains. Removing below a leaf leaves it alone, because a leaf counts as having no children
  // and there is nothing to replace.
  const Case cases[] = {
      {"write below a leaf replaces it", {{"a", "leaf"}}, "a", {{"b", 1}}, {{"a", {{"b", 1}}}}},
      {"removing below a leaf changes nothing", {{"a", "leaf"}}, "a", {{"b", nullptr}}, {{"a", "leaf"}}},
      {"last child removed removes the parents", {{"x", {{"y", {{"z", 1}}}}}, {"k", 1}}, "x/y", {{"z", nullptr}},
       {{"k", 1}}},
      {"base itself", {{"a", {{"b", 1}}}}, "a", {{"", {{"c", 2}}}}, {{"a", {{"c", 2}}}}},
      {"leading slash", {{"classifica", {{"anna", {{"v", -1}}}}}}, "classifica", {{"/anna/v", -5}},
       {{"classifica", {{"anna", {{"v", -5}}}}}}},
  };
  for (const auto& c : cases) {
    UpdateResult r = applyUpdate(tree(c.before), batch(c.base, c.values));
    EXPECT_EQ(nodeToJson(r.root), c.after) << c.name;
  }
}

TEST(UpdateTest, RefusesBadBatches) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Json>> values;
  };
  // The names a and /a parse to the same path, and equal paths count as overlapping. An empty
  // relative path stands for base itself, so it overlaps with base/x.
  const Case cases[] = {
      {"no paths", {}},
      {"same path twice", {{"a", 1}, {"/a", 2}}},
      {"one below another", {{"a", 1}, {"a/b", 2}}},
      {"base and a child", {{"", {{"x", 1}}}, {"x", 1}}},
      {"bad key", {{"a.b", 1}}},
      {"empty name", {{"a//b", 1}}},
  };
  for (const auto& c : cases) {
    WriteBatch b;
    std::string why;
    EXPECT_FALSE(makeWriteBatch(*parsePath("base"), c.values, &b, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  WriteBatch b;
  // Overlap is judged by whole names, so a is no prefix of ab or a0 although the text begins
  // alike. The null error pointer is allowed, as a reason is written only when there is somewhere
  // to put it.
  const std::vector<std::pair<std::string, Json>> siblings = {{"ab", 1}, {"a", 2}, {"a0", 3}};
  EXPECT_TRUE(makeWriteBatch(*parsePath("base"), siblings, &b, nullptr))
      << "siblings that share a prefix of text are not nested";
}

}  // namespace
}  // namespace tarvola::db
