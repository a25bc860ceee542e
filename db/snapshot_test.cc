/*
 * Checks the conversions and navigation that handlers rely on, with snapshots built from JSON
 * literals. One table pairs each value with its expected text and integer; the other test walks a
 * small room by path and by enumeration.
 */
#include "db/snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvola::db {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;

TEST(SnapshotTest, ConversionsOfTheApp) {
  struct Case {
    Json value;
    std::string str;
    int64_t asInt;
  };
  // str() keeps a string as it is, spaces included, while asInt() ignores them: " -3 " reads as "
  // -3 " and -3. Text with anything left over after the number, such as "12abc", reads as 0.
  const Case cases[] = {
      {"12", "12", 12},       {" -3 ", " -3 ", -3},   {"2.9", "2.9", 2},   {"abc", "abc", 0},
      {"", "", 0},            {"12abc", "12abc", 0},  {"+7", "+7", 7},     {12, "12", 12},
      {-40, "-40", -40},      {3.0, "3", 3},          {2.5, "2.5", 2},     {-2.5, "-2.5", -2},
      {true, "true", 1},      {false, "false", 0},    {nullptr, "", 0},    {{{"a", 1}}, "", 0},
      {"9223372036854775807", "9223372036854775807", 9223372036854775807},
  };
  for (const auto& c : cases) {
    Snapshot s = Snapshot::fromJson(c.value);
    EXPECT_EQ(s.str(), c.str) << c.value.dump();
    EXPECT_EQ(s.asInt(), c.asInt) << c.value.dump();
  }
}

TEST(SnapshotTest, NavigatesChildrenInTheFixedOrder) {
  Snapshot room = Snapshot::fromJson({{"pls", {{"bruno", {{"cG", "9c"}}}, {"anna", {{"cG", ""}}}}},
                                      {"ord", {"bruno", "anna"}}, {"10", 1}, {"9", 1}},
                                     "anna");
  EXPECT_EQ(room.key(), "anna");
  // "9" precedes "10" because integer keys sort by value; as plain text the order would be
  // reversed.
  EXPECT_THAT(room.keys(), ElementsAre("9", "10", "ord", "pls"));
  EXPECT_EQ(room.child("pls/bruno/cG").str(), "9c");
  EXPECT_EQ(room.child("/pls/bruno/cG/").key(), "cG");
  EXPECT_FALSE(room.child("pls/carla").exists());
  EXPECT_FALSE(room.child("pls/a.b").exists()) << "an invalid relative path leads nowhere";
  EXPECT_FALSE(room.child("").exists());
  std::vector<std::string> names;
  for (const Snapshot& p : room.child("pls").children()) names.push_back(p.key());
  EXPECT_THAT(names, ElementsAre("anna", "bruno"));
  // The array is stored as a record keyed "0" and "1", hence two children, and reads back as an
  // array.
  EXPECT_EQ(room.child("ord").toJson(), Json({"bruno", "anna"}));
  EXPECT_EQ(room.child("ord").numChildren(), 2u);
  // The copy has an empty key and room has "anna", so this also shows that keys play no part in
  // equality.
  EXPECT_TRUE(room == Snapshot::fromJson(room.toJson())) << "equality is by value";
}

}  // namespace
}  // namespace tarvola::db
