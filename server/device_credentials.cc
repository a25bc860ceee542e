/*
 * Makes, splits and hashes device credentials with libsodium. Issuing draws two random tokens,
 * joins them with a colon and hashes the second. parseCredential later yields that same secret
 * text, so hashSecret gives a value sameHash can compare with the kept one.
 */
#include "server/device_credentials.h"

#include <sodium.h>

#include <vector>

namespace tarvola::server {
namespace {

std::string toHex(const unsigned char* bytes, size_t size) {
  // sodium_bin2hex also writes a terminating zero, which pop_back then removes: 16 bytes need 33
  // characters and give 32.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

bool isLowerHex(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

constexpr size_t kDeviceBytes = 16;
constexpr size_t kSecretBytes = 32;

}  // namespace

std::string randomHex(size_t bytes) {
  if (sodium_init() < 0) std::abort();  // no source of randomness: nothing safe to do
  std::vector<unsigned char> buffer(bytes);
  randombytes_buf(buffer.data(), buffer.size());
  return toHex(buffer.data(), buffer.size());
}

IssuedCredential issueDeviceCredential() {
  IssuedCredential issued;
  issued.device = randomHex(kDeviceBytes);
  std::string secret = randomHex(kSecretBytes);
  issued.credential = issued.device + ":" + secret;
  // Hashes the hex text, not the raw bytes, because parseCredential returns the text.
  issued.secretHash = hashSecret(secret);
  sodium_memzero(secret.data(), secret.size());
  return issued;
}

bool parseCredential(std::string_view credential, std::string* device, std::string* secret) {
  size_t colon = credential.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view d = credential.substr(0, colon);
  std::string_view s = credential.substr(colon + 1);
  // A second colon lands in s and fails the hex check. On false both outputs stay untouched.
  if (!isLowerHex(d, kDeviceBytes * 2) || !isLowerHex(s, kSecretBytes * 2)) return false;
  *device = d;
  *secret = s;
  return true;
}

std::string hashSecret(std::string_view secret) {
  // The secret is 256 random bits, so a fast keyed-less hash is enough: there is nothing to guess.
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     nullptr, 0);
  return toHex(hash, sizeof hash);
}

bool sameHash(std::string_view a, std::string_view b) {
  // sodium_memcmp reads a.size() bytes from both sides, so the lengths must match first.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tarvola::server
