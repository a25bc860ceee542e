/*
 * Checks the conversion between JSON and nodes in both directions, the inputs that must be
 * refused, and comparison and lookup of nodes. The round-trip table goes through fromJson() and
 * back to JSON, so its cases do not depend on how a node is laid out. Refusals call nodeFromJson()
 * directly, because the helper expects success.
 */
#include "db/node.h"

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvola::db {
namespace {

using Json = nlohmann::json;

// A failed conversion is reported but does not stop the test: the caller then gets a null node,
// the same result as for a value that stores nothing.
NodePtr fromJson(const Json& j) {
  NodePtr n;
  std::string why;
  EXPECT_TRUE(nodeFromJson(j, kMaxDepth, &n, &why)) << why;
  return n;
}

TEST(NodeJsonTest, RoundTripsWithTheArrayConvention) {
  struct Case {
    Json in;
    Json out;
  };
  const Case cases[] = {
      {"text", "text"},
      {12, 12},
      {-3, -3},
      {2.5, 2.5},
      {true, true},
      {"", ""},
      {nullptr, nullptr},
      {Json::object(), nullptr},
      {Json::array(), nullptr},
      {Json::parse(R"({"a": {}, "b": []})"), nullptr},
      {{"a", 1, "b"}, {"a", 1, "b"}},
      {{""}, {""}},
      {{1, nullptr, 3}, {{"0", 1}, {"2", 3}}},  // a hole: no longer 0..n-1
      {{{"1", "b"}, {"0", "a"}}, {"a", "b"}},
      {{{"x", {{"0", "p"}}}}, {{"x", {"p"}}}},
      {Json::parse(R"({"k": [null, null], "v": 1})"), Json::parse(R"({"v": 1})")},
      {Json(18446744073709551615ull), Json(18446744073709551615.0)},
  };
  // nlohmann compares numbers by value across integer and floating types, so 1 and 1.0 are equal
  // here; deepEqual() below tells them apart.
  for (const auto& c : cases) EXPECT_EQ(nodeToJson(fromJson(c.in)), c.out) << c.in.dump();
}

TEST(NodeJsonTest, RefusesInvalidValues) {
  struct Case {
    const char* name;
    Json value;
  };
  Json deep = 1;
  // 33 records around the leaf give depth 33, one more than kMaxDepth.
  for (int i = 0; i < 33; ++i) deep = Json{{"k", deep}};
  const Case cases[] = {
      {"bad key", {{"ok", {{"a.b", 1}}}}},
      {"bad key in array record", {{"list", {{{"$", 1}}}}}},
      {"NaN", std::nan("")},
      {"infinity", INFINITY},
      {"bad UTF-8 string", std::string("\xc3\x28")},
      {"too deep", deep},
  };
  for (const auto& c : cases) {
    NodePtr n = Node::makeInt(7);
    std::string why;
    EXPECT_FALSE(nodeFromJson(c.value, kMaxDepth, &n, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_EQ(n->intValue(), 7) << "output untouched on failure";
  }
}

TEST(NodeJsonTest, DepthLimitCountsRecordLevels) {
  NodePtr n;
  EXPECT_TRUE(nodeFromJson(Json{{"a", {{"b", 1}}}}, 2, &n, nullptr));
  EXPECT_EQ(nodeDepth(n), 2u);
  // The same value has depth 2, so a limit of 1 refuses it. Passing no error string is allowed.
  EXPECT_FALSE(nodeFromJson(Json{{"a", {{"b", 1}}}}, 1, &n, nullptr));
  EXPECT_TRUE(nodeFromJson(Json(1), 0, &n, nullptr));
}

TEST(NodeTest, DeepEqualComparesValuesNotIdentity) {
  Json room = {{"stato", "stPt"}, {"pls", {{"anna", {{"cG", "9c"}}}}}};
  // Each side is converted separately, so the two roots are not one pointer passed twice.
  EXPECT_TRUE(deepEqual(fromJson(room), fromJson(room)));
  Json other = room;
  other["pls"]["anna"]["cG"] = "8c";
  EXPECT_FALSE(deepEqual(fromJson(room), fromJson(other)));
  EXPECT_FALSE(deepEqual(fromJson(1), fromJson(1.0))) << "an integer and a double differ";
  EXPECT_FALSE(deepEqual(fromJson(room), nullptr));
  EXPECT_TRUE(deepEqual(nullptr, nullptr));
  EXPECT_EQ(nodeAt(fromJson(room), {"pls", "anna", "cG"})->stringValue(), "9c");
  EXPECT_EQ(nodeAt(fromJson(room), {"stato", "x"}), nullptr) << "a leaf has no children";
}

}  // namespace
}  // namespace tarvola::db
