#pragma once
// What the service's account tests share: the built-in access rules, parsed, and password hashes made
// as the clients make them, at the cheapest cost (the check is the same at any cost, and tests
// stay fast).
#include <sodium.h>

#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "db/access_rules.h"
#include "db/default_access_rules.h"

namespace tarvola::server::testing {

inline db::AccessRules defaultRules() {
  std::string error;
  auto rules = db::AccessRules::parseText(db::kDefaultAccessRules, &error);
  EXPECT_TRUE(rules) << error;
  return std::move(*rules);
}

inline std::string hashOf(const std::string& password) {
  if (sodium_init() < 0) std::abort();
  char out[crypto_pwhash_STRBYTES];
  EXPECT_EQ(crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                              crypto_pwhash_MEMLIMIT_MIN),
            0);
  return out;
}

}  // namespace tarvola::server::testing
