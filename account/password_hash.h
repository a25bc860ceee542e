#pragma once
// The `password` key's safe form: a salted slow one-way hash (Argon2id through libsodium's
// crypto_pwhash_str), one string that carries the algorithm, its parameters, the salt and the hash,
// e.g. "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvola::account {

// The cost of one hash. The defaults are libsodium's interactive limits; tests pass the minimum
// so that a suite of many registrations stays fast.
struct PasswordHashCost {
  unsigned long long opsLimit;
  size_t memLimit;
  static PasswordHashCost interactive();
  static PasswordHashCost minimum();
};

// A new hash string of password with a fresh random salt; nothing when libsodium fails (out of
// memory): the caller must then not create the account.
std::optional<std::string> hashPassword(std::string_view password, const PasswordHashCost& cost);

// True when stored is an Argon2id string produced by hashPassword. The service verifies them at
// login (db/stored_password.h); the client only ever writes them.
bool isPasswordHash(std::string_view stored);

}  // namespace tarvola::account
