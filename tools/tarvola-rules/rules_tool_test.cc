// tarvola-rules' answers to bad lines: each gets {"error":...} naming what is wrong, where the
// rules would otherwise answer as if it were good (a settlement that does not sum to 0, a number
// wrapped, a card dropped or counted twice, a hand lost). Lines at the edge of each limit are
// answered normally.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/tarvola-rules/rules_tool.h"

namespace tarvola::tools {
namespace {

using Json = nlohmann::json;

// Two table-driven tests feed raw one-line requests to answerLine and parse what comes back as
// JSON, so the answers are checked through the same text interface a caller has. The first test
// wants an object holding nothing but an error with a given phrase; the second wants no error and,
// where a row lists them, particular result values. The rows share no state, so their order is
// free. This fragment has no outer braces or commas of its own: each row that splices it in
// supplies them.
const std::string kFivePlayers = R"("players":["a","b","c","d","e"])";

// Several numbers are picked so that a narrowing conversion would turn them into something
// plausible: the stake 4294967297 is 2^32 + 1 and would become 1 in 32 bits, the seed 4294967296
// would become 0, and 18446744073709551615 read as a signed 64-bit value is -1. Only a range check
// made before narrowing can tell them from good input.
TEST(RulesToolTest, BadLinesGetAnErrorNamingTheFault) {
  struct Case {
    const char* what;
    // Kept as raw text and not built from a Json value, because a Json object holds one value per
    // key and could not express the rows where "a" appears twice.
    std::string line;
    // Matched as a substring, so a row decides how much it pins down: the risp rows stop before
    // the bounds, while the seed rows fix both 0 and 4294967295.
    const char* error;  // part of the error text
  } cases[] = {
      // Names of the abandon that are not seated.
      {"Abb not seated", "{\"op\":\"abandon\"," + kFivePlayers + R"(,"tPt":"cl","Abb":"z","Off":""})",
       "field \"Abb\": \"z\" is not one of the players"},
      {"Abb empty", "{\"op\":\"abandon\"," + kFivePlayers + R"(,"tPt":"cl","Abb":"","Off":""})",
       "field \"Abb\": \"\" is not one of the players"},
      {"Off not seated", "{\"op\":\"abandon\"," + kFivePlayers + R"(,"tPt":"cl","Abb":"c","Off":"z"})",
       "field \"Off\": \"z\" is not one of the players"},
      {"cPrs of somebody not seated", R"({"op":"score","players":["a","b","c"],"cPrs":{"z":["9c"]},"Ch":"a"})",
       "field \"cPrs\": \"z\" is not one of the players"},
      // Integers beyond the int range, or beyond what the field takes.
      {"risp past int", R"({"op":"respect","risp":2147483648})", "field \"risp\" must be an integer from"},
      {"risp below int", R"({"op":"respect","risp":-2147483649})", "field \"risp\" must be an integer from"},
      {"value far past int", R"({"op":"objective","row":"_tot","value":18446744073709551615})",
       "field \"value\" must be an integer from"},
      {"stake past int", R"({"op":"score","players":["a","b","c"],"Ch":"a","me":"a","stake":4294967297})",
       "field \"stake\" must be an integer from"},
      {"seed past 32 bits", R"({"op":"wheel","seed":4294967296})", "field \"seed\" must be an integer from 0 to 4294967295"},
      {"negative seed", R"({"op":"wheel","seed":-1})", "field \"seed\" must be an integer from 0 to 4294967295"},
      {"n a fraction", R"({"op":"points","cards":["9c"],"n":4.5})", "field \"n\" must be an integer from 3 to 8"},
      // Card codes that are not a rank digit and a suit letter.
      {"hand with a letter rank", R"({"op":"playable","hand":["Kc","2c"],"table":{"l":"3c"},"leader":"l","trump":"s"})",
       "field \"hand\": \"Kc\" is not a card"},
      {"hand with an unknown suit", R"({"op":"playable","hand":["9x"],"table":{"l":"3c"},"leader":"l","trump":"s"})",
       "field \"hand\": \"9x\" is not a card"},
      {"table with three characters", R"({"op":"trick","table":{"a":"10c","b":"9s"},"leader":"a","trump":"s"})",
       "field \"table\": \"10c\" is not a card"},
      {"cards of order with a capital suit", R"({"op":"order","cards":["3D","9c"],"trump":"s"})",
       "field \"cards\": \"3D\" is not a card"},
      {"points with one character", R"({"op":"points","cards":["9"],"n":5})", "field \"cards\": \"9\" is not a card"},
      {"cPrs with a card and a space", R"({"op":"score","players":["a","b","c"],"cPrs":{"a":["9c "]},"Ch":"a"})",
       "field \"cPrs\": \"9c \" is not a card"},
      // Duplicate cards.
      {"a card twice in the hand", R"({"op":"playable","hand":["9c","9c"],"table":{"l":"3c"},"leader":"l","trump":"s"})",
       "the card \"9c\" appears twice"},
      {"a card in the hand and on the table", R"({"op":"playable","hand":["3c","2c"],"table":{"l":"3c"},"leader":"l","trump":"s"})",
       "the card \"3c\" appears twice"},
      {"a card twice on the table", R"({"op":"trick","table":{"a":"9s","b":"9s"},"leader":"a","trump":"s"})",
       "the card \"9s\" appears twice"},
      {"a card taken by two players", R"({"op":"score","players":["a","b","c"],"cPrs":{"a":["9c"],"b":["9c"]},"Ch":"a"})",
       "the card \"9c\" appears twice"},
      {"a card counted twice", R"({"op":"points","cards":["9c","9c"],"n":5})", "the card \"9c\" appears twice"},
      {"a card twice to order", R"({"op":"order","cards":["9c","9c"],"trump":"s"})", "the card \"9c\" appears twice"},
      // Duplicate player names.
      {"a player twice", R"({"op":"deal","players":["a","b","a"],"seed":1})", "field \"players\" names \"a\" twice"},
      {"a player twice in the score", R"({"op":"score","players":["a","b","c","b"],"Ch":"a"})",
       "field \"players\" names \"b\" twice"},
      {"a player's taken cards twice", R"({"op":"score","players":["a","b","c"],"cPrs":{"a":["9c"],"a":["8c"]},"Ch":"a"})",
       "the key \"a\" appears twice in one object"},
      {"a player twice on the table", R"({"op":"trick","table":{"a":"9s","a":"8s"},"leader":"a","trump":"s"})",
       "the key \"a\" appears twice in one object"},
      {"an empty player name", R"({"op":"deal","players":["a","","c"],"seed":1})", "field \"players\" holds an empty name"},
      // Player counts outside 3 to 8.
      {"two players", R"({"op":"deal","players":["a","b"],"seed":1})", "must name 3 to 8 players, not 2"},
      {"nine players", R"({"op":"abandon","players":["a","b","c","d","e","f","g","h","i"],"Abb":"a","Off":""})",
       "must name 3 to 8 players, not 9"},
      {"no players", R"({"op":"score","players":[],"Ch":"a"})", "must name 3 to 8 players, not 0"},
      {"points for two", R"({"op":"points","cards":["9c"],"n":2})", "field \"n\" must be an integer from 3 to 8"},
      {"points for nine", R"({"op":"points","cards":["9c"],"n":9})", "field \"n\" must be an integer from 3 to 8"},
      {"points without n", R"({"op":"points","cards":["9c"]})", "missing field \"n\""},
  };
  for (const auto& c : cases) {
    // All rows run through the same assertions, so without this label a failure would not say
    // which row it came from.
    SCOPED_TRACE(c.what);
    // Text that is not valid JSON makes parse throw, which also fails the test.
    Json answer = Json::parse(answerLine(c.line));
    // Fatal on purpose: without the key, the lookup below would insert a null and
    // get<std::string>() would throw on it. It also ends the whole test, so later rows do not run
    // after such a failure.
    ASSERT_TRUE(answer.contains("error")) << answer;
    // The error must stand alone, with no partial result beside it.
    EXPECT_EQ(answer.size(), 1u) << answer;
    EXPECT_NE(answer["error"].get<std::string>().find(c.error), std::string::npos) << answer;
  }
}

// Several rows are the accepted neighbours of lines refused above: risp 2147483647 against
// 2147483648, seed 4294967295 against 4294967296, n 8 against 9. When a limit moves, both tests
// need changing.
TEST(RulesToolTest, LinesAtTheLimitsAreAnswered) {
  struct Case {
    const char* what;
    std::string line;
    // A subset of the answer, not the whole of it. An empty object asks only that the line is not
    // refused. In the largest-stake row, -6 * 2147483647 = -12884901882, which needs the LL
    // suffix; wrapped to 32 bits it would come out as 6, a loss turned into a gain.
    Json expected;  // fields the answer holds
  } cases[] = {
      {"three players", R"({"op":"abandon","players":["a","b","c"],"tPt":"cl","Abb":"c","Off":""})",
       {{"settlement", {{"a", 4}, {"b", 4}, {"c", -8}}}, {"sum", 0}}},
      {"eight players, the one offline pays",
       R"({"op":"abandon","players":["a","b","c","d","e","f","g","h"],"tPt":"n","Abb":"a","Off":"h"})",
       {{"payer", "h"}, {"sum", 0}}},
      {"nobody pays on a failed start, whatever Abb says",
       "{\"op\":\"abandon\"," + kFivePlayers + R"(,"Abb":"","Off":"_err"})", {{"payer", ""}, {"sum", 0}}},
      {"the largest seed", R"({"op":"wheel","seed":4294967295})", Json::object()},
      {"seed 0", R"({"op":"wheel","seed":0})", Json::object()},
      {"risp at the int limit", R"({"op":"respect","risp":2147483647})", Json::object()},
      {"points for eight", R"({"op":"points","cards":["9c","8c"],"n":8})", Json::object()},
      {"placeholders are no cards and no duplicates",
       R"({"op":"score","players":["a","b","c"],"cPrs":{"a":[""],"b":["",""]},"Ch":"a"})", {{"sum", 0}}},
      // A stake at the int limit times a settlement of several units is beyond int: it is not wrapped.
      {"the largest stake",
       R"({"op":"score","players":["a","b","c","d"],"cPrs":{"b":["9c","8c","7c","6c"]},"sqA":["a"],"sqB":["b","c","d"],"Ch":"a","PrP":"a","me":"a","stake":2147483647})",
       {{"me", {{"coins", -12884901882LL}, {"respect", -12884901882LL}, {"settlement", -6}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json answer = Json::parse(answerLine(c.line));
    ASSERT_FALSE(answer.contains("error")) << answer;
    // Walks the expected keys only, so further fields in the answer pass unnoticed and do not
    // break a row.
    for (const auto& [key, value] : c.expected.items()) {
      // Nested objects are compared key by key, one level down, so "me" may hold more than the
      // three values listed. Anything deeper would be compared whole.
      if (value.is_object()) {
        // On a non-const Json, [] inserts null for a missing key, so an absent field shows up as a
        // mismatch with null, and the printed answer then contains that inserted null.
        for (const auto& [inner, v] : value.items()) EXPECT_EQ(answer[key][inner], v) << key << "." << inner << ": " << answer;
      } else {
        // Numbers compare by value whether they were stored as signed or unsigned, so the literal
        // 0 here matches a parsed 0.
        EXPECT_EQ(answer[key], value) << key << ": " << answer;
      }
    }
  }
}

}  // namespace
}  // namespace tarvola::tools
