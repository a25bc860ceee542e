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

// A text repeated in one value is stored once; a value of more distinct texts than are looked
// among still reads back whole.
TEST(NodeJsonTest, RepeatedTextsOfOneValueShareANode) {
  Json room = {{"ord", {"annamaria1977", "brunettorossi"}}, {"dM", "annamaria1977"}, {"Pr", "brunettorossi"}};
  NodePtr n = fromJson(room);
  EXPECT_EQ(nodeAt(n, {"ord", "0"}), nodeAt(n, {"dM"}));
  EXPECT_EQ(nodeAt(n, {"ord", "1"}), nodeAt(n, {"Pr"}));
  EXPECT_EQ(nodeToJson(n), room);
  Json many = Json::object();
  for (int i = 0; i < 200; ++i) many["k" + std::to_string(i)] = "testo-" + std::to_string(i % 150);
  EXPECT_EQ(nodeToJson(fromJson(many)), many);
}

// A record's node is the root chunk of its map: a wide record (chunks of chunks) and the record
// left when erasing shrinks its map to one of the old map's own chunks are records like any other,
// and the old one is untouched.
TEST(NodeTest, RecordsOfWideMapsAndTheirShrunkVersions) {
  ChildMap wide;
  Json expected = Json::object();
  for (int i = 0; i < 3 * static_cast<int>(ChildMap::kChunk) + 5; ++i) {
    std::string key = "stanza-" + std::to_string(i);
    wide = wide.set(key, Node::makeInt(i));
    expected[key] = i;
  }
  NodePtr before = Node::makeRecord(wide);
  ChildMap shrunk = wide;
  Json kept = Json::object();
  for (const auto& e : wide) {
    if (e.key.view() < std::string_view("stanza-2")) kept[e.key.str()] = e.node->intValue();
    else shrunk = shrunk.erase(e.key);
  }
  ASSERT_LE(shrunk.size(), ChildMap::kChunk) << "the case needs a map that shrinks to one chunk";
  NodePtr after = Node::makeRecord(shrunk);
  wide = ChildMap();
  shrunk = ChildMap();
  ASSERT_TRUE(before->isRecord() && after->isRecord());
  EXPECT_EQ(before->children().size(), expected.size());
  EXPECT_EQ(after->children().size(), kept.size());
  EXPECT_EQ(nodeToJson(before), expected);
  EXPECT_EQ(nodeToJson(after), kept);
  EXPECT_EQ(after->child("stanza-1")->intValue(), 1);
  EXPECT_EQ(after->child("stanza-20"), nullptr);
  EXPECT_EQ(before->child("stanza-20")->intValue(), 20);
  EXPECT_FALSE(deepEqual(before, after));
  EXPECT_TRUE(deepEqual(after, fromJson(kept)));
  EXPECT_EQ(Node::makeRecord(ChildMap()), nullptr) << "no children, no record";
}

}  // namespace
}  // namespace tarvola::db
