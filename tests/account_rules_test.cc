// The user-name, e-mail and password rules, as tables of cases.
#include <random>
#include <string_view>

#include <gtest/gtest.h>

#include "account/password_hash.h"
#include "account/user_name.h"
#include "db/stored_password.h"

namespace tarvola::account {
namespace {

TEST(UserName, NormalisedByTrimmingAndLowerCasing) {
  EXPECT_EQ(normalizzaUtente("  Anna99 \t"), "anna99");
  EXPECT_EQ(normalizzaUtente("BRUNO"), "bruno");
  EXPECT_EQ(normalizzaUtente("   "), "");
  EXPECT_EQ(normalizzaUtente("a b"), "a b");  // inner blanks stay: the forbidden-character check refuses them
}

TEST(UserName, EachForbiddenCharacterIsRefusedAnywhere) {
  const std::vector<std::string> forbidden = {".", " ", "$", "!", "&", ",", ";", ":", "/", "\\", "<", ">", "?",
                                              "'", "^", "|", "\xE2\x80\x99", "*", "]", "[", "}", "{", "+", "-", "@"};
  ASSERT_EQ(forbidden.size(), 25u);
  for (const std::string& c : forbidden) {
    EXPECT_TRUE(haCaratteriVietati("anna" + c)) << c;
    EXPECT_TRUE(haCaratteriVietati(c + "anna")) << c;
  }
  EXPECT_FALSE(haCaratteriVietati("anna_99"));
  EXPECT_FALSE(haCaratteriVietati("caf\xC3\xA9"));  // other characters are the field's business
}

TEST(Email, SearchedNotMatchedWhole) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"anna@posta.it", true},
      {"ANNA@POSTA.IT", false},          // the pattern is case-sensitive
      {"scrivimi: anna@posta.it grazie", true},
      {"a.b_c-d@x-y.z.com", true},
      {"anna@posta.i", false},           // the ending needs two letters
      {"anna@posta.itala", true},        // the search may stop after four letters
      {"@posta.it", false},
      {"anna@.it", false},               // one domain character before the dot
      {"anna@posta", false},
      {"anna@@posta.it", false},
      {"x anna@p.it", true},
      {"", false},
      {"anna@posta.1t", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidEmail(c.text), c.valid) << c.text;
}

// The pattern read literally, by brute force over every placement of its three groups:
// local+ '@' domain+ '.' letter{2,4}, anywhere in the text.
bool patternBruteForce(std::string_view t) {
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto domain = [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; };
  auto local = [&](char c) { return domain(c) || c == '_'; };
  for (size_t s = 0; s < t.size(); ++s) {
    for (size_t at = s + 1; at < t.size() && local(t[at - 1]); ++at) {
      if (t[at] != '@') continue;
      for (size_t dot = at + 2; dot < t.size() && domain(t[dot - 1]); ++dot) {
        if (t[dot] == '.' && dot + 2 < t.size() && lower(t[dot + 1]) && lower(t[dot + 2])) return true;
      }
    }
  }
  return false;
}

TEST(Email, AgreesWithThePatternOnRandomTexts) {
  const std::string alphabet = "ab1._-@.A ";
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int n = int(random() % 12);
    for (int k = 0; k < n; ++k) text += alphabet[random() % alphabet.size()];
    ASSERT_EQ(isValidEmail(text), patternBruteForce(text)) << "'" << text << "'";
  }
}

TEST(Email, LongInputDoesNotCrash) {
  std::string text(200000, 'a');
  EXPECT_FALSE(isValidEmail(text));
  text += "@b.cd";
  EXPECT_TRUE(isValidEmail(text));
}

TEST(Password, HashCarriesSaltAndVerifies) {
  const auto cost = PasswordHashCost::minimum();
  auto a = hashPassword("segreto1", cost);
  auto b = hashPassword("segreto1", cost);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);  // a fresh salt each time
  EXPECT_TRUE(isPasswordHash(*a));
  EXPECT_EQ(a->find("segreto1"), std::string::npos);
  EXPECT_EQ(db::checkPassword(*a, "segreto1"), db::PasswordCheck::Match);
  EXPECT_NE(db::checkPassword(*a, "Segreto1"), db::PasswordCheck::Match);
  EXPECT_NE(db::checkPassword(*a, "segreto1 "), db::PasswordCheck::Match);  // used as typed
  EXPECT_NE(db::checkPassword(*a, *a), db::PasswordCheck::Match);           // the hash text is no password
}

TEST(Password, PlainRecordsMatchOnlyExactly) {
  struct Case {
    const char* stored;
    const char* typed;
    bool match;
  } cases[] = {
      {"ciao", "ciao", true},  {"ciao", "Ciao", false}, {"ciao", " ciao", false},
      {"ciao", "cia", false},  {"", "", false},         {"$argon2id$rotto", "$argon2id$rotto", false},
  };
  for (const Case& c : cases) EXPECT_EQ(db::checkPassword(c.stored, c.typed) == db::PasswordCheck::Match, c.match) << c.stored << "/" << c.typed;
}

}  // namespace
}  // namespace tarvola::account
