#include "db/stored_password.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "db/path.h"

namespace tarvola::db {
namespace {

// The clients hash at libsodium's interactive cost (64 MiB, 2 passes). A dearer hash is refused:
// registering names with one would let a few correct logins tie up the login threads and their
// memory (each check holds its memory for as long as it runs).
constexpr uint64_t kMaxMemoryKiB = 64 * 1024;
constexpr uint64_t kMaxPasses = 4;
constexpr size_t kMaxTypedBytes = 4096;

void ensureSodium() {
  if (sodium_init() < 0) std::abort();  // no working crypto library: nothing safe to do
}

// Reads "name=<digits>" from the parameter list of an encoded hash ("$argon2id$v=19$m=65536,t=2,p=1$...").
std::optional<uint64_t> hashParameter(std::string_view stored, std::string_view name) {
  std::string key = "$" + std::string(name) + "=";
  size_t at = stored.find(key);
  if (at == std::string_view::npos) {
    key = "," + std::string(name) + "=";
    at = stored.find(key);
  }
  if (at == std::string_view::npos) return std::nullopt;
  size_t begin = at + key.size(), end = begin;
  while (end < stored.size() && end - begin < 12 && stored[end] >= '0' && stored[end] <= '9') ++end;
  if (end == begin || end - begin >= 12) return std::nullopt;
  return std::stoull(std::string(stored.substr(begin, end - begin)));
}

void digest(std::string_view text, unsigned char* out) {
  static const unsigned char kContext[] = "tarvola stored password";
  crypto_generichash(out, 32, reinterpret_cast<const unsigned char*>(text.data()), text.size(), kContext,
                     sizeof kContext - 1);
}

}  // namespace

PasswordCheck checkPassword(std::string_view stored, std::string_view typed) {
  ensureSodium();
  if (stored.empty()) return PasswordCheck::Unusable;
  if (typed.size() > kMaxTypedBytes) return PasswordCheck::Mismatch;
  if (stored.rfind("$argon2", 0) == 0) {
    if (stored.size() >= crypto_pwhash_STRBYTES || stored.find('\0') != std::string_view::npos) {
      return PasswordCheck::Unusable;
    }
    auto memory = hashParameter(stored, "m"), passes = hashParameter(stored, "t");
    if (!memory || !passes || *memory > kMaxMemoryKiB || *passes > kMaxPasses) return PasswordCheck::Unusable;
    std::string hash(stored);  // crypto_pwhash_str_verify reads a C string
    return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0 ? PasswordCheck::Match
                                                                                    : PasswordCheck::Mismatch;
  }
  // Plain record: exact match, compared over digests so the time does not tell how much matched.
  unsigned char a[32], b[32];
  digest(stored, a);
  digest(typed, b);
  return sodium_memcmp(a, b, sizeof a) == 0 ? PasswordCheck::Match : PasswordCheck::Mismatch;
}

bool holdsAccount(const NodePtr& root, std::string_view user) {
  return nodeAt(root, Path{"users", std::string(user), "password"}) != nullptr;
}

LoginCheck checkLogin(const NodePtr& root, std::string_view user, std::string_view typed) {
  NodePtr stored = nodeAt(root, Path{"users", std::string(user), "password"});
  if (!stored) return LoginCheck::NoSuchUser;
  nlohmann::json text = nodeToJson(stored);
  if (!text.is_string()) return LoginCheck::Unusable;
  switch (checkPassword(text.get_ref<const std::string&>(), typed)) {
    case PasswordCheck::Match:
      return LoginCheck::Accepted;
    case PasswordCheck::Mismatch:
      return LoginCheck::WrongPassword;
    case PasswordCheck::Unusable:
      return LoginCheck::Unusable;
  }
  return LoginCheck::Unusable;
}

}  // namespace tarvola::db
