#include "account/password_hash.h"

#include <sodium.h>

#include <vector>

namespace tarvola::account {

namespace {
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;  // idempotent and thread-safe in libsodium
  return ready;
}
}  // namespace

PasswordHashCost PasswordHashCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashCost PasswordHashCost::minimum() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

std::optional<std::string> hashPassword(std::string_view password, const PasswordHashCost& cost) {
  if (!sodiumReady()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opsLimit, cost.memLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool isPasswordHash(std::string_view stored) {
  return stored.starts_with(crypto_pwhash_argon2id_STRPREFIX);
}

bool passwordMatches(std::string_view stored, std::string_view typed) {
  if (isPasswordHash(stored)) {
    // A stored string that merely starts like a hash is judged as a hash only: the hash text
    // itself is never accepted as a password.
    if (!sodiumReady() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    std::string terminated(stored);  // crypto_pwhash_str_verify reads a C string
    return crypto_pwhash_str_verify(terminated.c_str(), typed.data(), typed.size()) == 0;
  }
  if (stored.size() != typed.size()) return false;
  if (stored.empty()) return false;  // an empty credential never matches (the field is checked)
  return sodiumReady() && sodium_memcmp(stored.data(), typed.data(), stored.size()) == 0;
}

}  // namespace tarvola::account
