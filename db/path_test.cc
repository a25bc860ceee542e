/*
 * Pins down which keys and path texts are accepted and how keys sort. Valid and invalid inputs sit
 * in tables that include the edges of each limit: 768 bytes for a key, 32 names for a path and the
 * 32-bit range for an integer key.
 */
#include "db/path.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvola::db {
namespace {

using ::testing::ElementsAre;

TEST(KeyTest, ValidAndInvalidKeys) {
  struct Case {
    std::string key;
    bool valid;
  };
  // "a\0b" is given its length because a plain literal would end at the zero byte and leave the
  // valid key "a".
  const Case cases[] = {
      {"anna", true}, {"0", true}, {"-1", true}, {"già", true}, {"a b", true}, {"stat2026", true},
      {"", false}, {"a.b", false}, {"#", false}, {"$x", false}, {"[", false}, {"]", false},
      {"a/b", false}, {std::string("a\0b", 3), false}, {"a\tb", false}, {"\x7f", false},
      {"\xff", false}, {"\xc3", false} /* truncated UTF-8 */, {"\xed\xa0\x80", false} /* surrogate */,
      {std::string(768, 'k'), true}, {std::string(769, 'k'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidKey(c.key), c.valid) << "key \"" << c.key << "\"";
}

TEST(PathTest, ParsesAndRefuses) {
  EXPECT_THAT(*parsePath("stanza/anna/pls"), ElementsAre("stanza", "anna", "pls"));
  EXPECT_THAT(*parsePath("/anna/v"), ElementsAre("anna", "v"));
  EXPECT_THAT(*parsePath("anna/"), ElementsAre("anna"));
  EXPECT_TRUE(parsePath("", nullptr, /*allowEmpty=*/true)->empty());
  EXPECT_TRUE(parsePath("/", nullptr, /*allowEmpty=*/true)->empty());
  for (const char* bad : {"", "/", "//", "a//b", "a/./b", "a/b.c", "//a"}) {
    std::string why;
    EXPECT_FALSE(parsePath(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  std::string deep = "k";
  // Makes 32 names, the most a path may have, so adding one more must fail.
  for (int i = 1; i < 32; ++i) deep += "/k";
  EXPECT_TRUE(parsePath(deep));
  EXPECT_FALSE(parsePath(deep + "/k"));
  EXPECT_EQ(joinPath(*parsePath("/a/b/")), "a/b");
}

TEST(KeyOrderTest, IntegersFirstByValueThenBytes) {
  std::vector<std::string> keys = {"b", "10", "2", "a", "-1", "01", "B", "2147483647", "2147483648",
                                   "-2147483648", "-0", "+1", "ä", "Z"};
  std::sort(keys.begin(), keys.end(), KeyLess());
  // "2147483648" is one above the 32-bit range and "01" is not canonical, so both sort as text.
  // "ä" starts with byte 0xC3 and comes last only if bytes compare as unsigned.
  EXPECT_THAT(keys, ElementsAre("-2147483648", "-1", "2", "10", "2147483647", "+1", "-0", "01",
                                "2147483648", "B", "Z", "a", "b", "ä"));
}

TEST(KeyOrderTest, IntegerKeyIsCanonicalThirtyTwoBit) {
  EXPECT_EQ(integerKey("0"), 0);
  EXPECT_EQ(integerKey("-7"), -7);
  EXPECT_EQ(integerKey("2147483647"), 2147483647);
  // "-2147483649" has 11 characters, so it passes the length test and is refused by its range.
  for (const char* no : {"", "-", "00", "07", "-0", "+3", "1e3", " 1", "2147483648", "-2147483649", "1a"})
    EXPECT_FALSE(integerKey(no)) << no;
}

}  // namespace
}  // namespace tarvola::db
