#include "server/accounts.h"

#include <sodium.h>

#include <cstdlib>

namespace tarvola::server {
namespace {

// Largest cost of a stored hash this service runs: the hash is written by clients at registration,
// so an absurd cost must not let one login exhaust the service's memory or time.
constexpr uint64_t kMaxMemoryKiB = 256 * 1024;
constexpr uint64_t kMaxPasses = 10;
constexpr size_t kMaxTypedBytes = 4096;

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
  static const unsigned char kContext[] = "tarvola-db operator credential";
  crypto_generichash(out, 32, reinterpret_cast<const unsigned char*>(text.data()), text.size(), kContext,
                     sizeof kContext - 1);
}

void ensureSodium() {
  if (sodium_init() < 0) std::abort();  // no working crypto library: nothing safe to do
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
    std::string hash(stored);
    return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0 ? PasswordCheck::Match
                                                                                    : PasswordCheck::Mismatch;
  }
  // Plain record: exact match, compared over digests so the time does not tell how much matched.
  unsigned char a[32], b[32];
  digest(stored, a);
  digest(typed, b);
  return sodium_memcmp(a, b, sizeof a) == 0 ? PasswordCheck::Match : PasswordCheck::Mismatch;
}

void OperatorCredential::set(std::string_view credential) {
  ensureSodium();
  if (credential.empty()) {
    digest_.reset();
    return;
  }
  std::array<unsigned char, 32> d{};
  digest(credential, d.data());
  digest_ = d;
}

bool OperatorCredential::matches(std::string_view candidate) const {
  if (!digest_) return false;
  std::array<unsigned char, 32> d{};
  digest(candidate, d.data());
  bool same = sodium_memcmp(d.data(), digest_->data(), d.size()) == 0;
  sodium_memzero(d.data(), d.size());
  return same;
}

}  // namespace tarvola::server
