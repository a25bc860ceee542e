/*
 * Keeps the operator credential as a 32-byte hash and checks candidates against it. Setting and
 * matching share one digest function, so equal texts give equal digests, and setting initialises
 * libsodium before the first hash. An empty credential drops the digest, after which every
 * candidate is refused.
 */
#include "server/accounts.h"

#include <sodium.h>

#include <cstdlib>

namespace tarvola::server {
namespace {

void digest(std::string_view text, unsigned char* out) {
  static const unsigned char kContext[] = "tarvola-db operator credential";
  // The fixed context serves as the hash key; the minus one leaves out its terminating zero.
  crypto_generichash(out, 32, reinterpret_cast<const unsigned char*>(text.data()), text.size(), kContext,
                     sizeof kContext - 1);
}

void ensureSodium() {
  if (sodium_init() < 0) std::abort();  // no working crypto library: nothing safe to do
}

}  // namespace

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
