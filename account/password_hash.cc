/*
 * Turns a password into a storable Argon2id string and recognises such strings by their prefix;
 * hashing first makes sure libsodium is initialised, and a failure at either step gives nullopt.
 */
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
  // Naming the algorithm fixes the prefix that isPasswordHash compares, whatever libsodium's
  // default is.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opsLimit, cost.memLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  // out is zero-terminated, so the copy ends there, not at STRBYTES.
  return std::string(out);
}

bool isPasswordHash(std::string_view stored) {
  return stored.starts_with(crypto_pwhash_argon2id_STRPREFIX);
}

}  // namespace tarvola::account
