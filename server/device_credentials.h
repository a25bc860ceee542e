#pragma once
// Device credentials of the anonymous sign-in. A credential is "<device>:<secret>": the device id
// (16 random bytes, hex) is public and is what rules see; the secret (32 random bytes, hex) is
// known only to the client. The service keeps a hash of the secret, never the secret itself.
#include <string>
#include <string_view>

namespace tarvola::server {

struct IssuedCredential {
  std::string device;
  std::string credential;  // handed to the client once
  std::string secretHash;  // what the store keeps
};

IssuedCredential issueDeviceCredential();
// Splits a credential; false when it is not of the issued form.
bool parseCredential(std::string_view credential, std::string* device, std::string* secret);
std::string hashSecret(std::string_view secret);
// Constant-time comparison of two hashes.
bool sameHash(std::string_view a, std::string_view b);
// A random token of bytes bytes in hex (session tokens).
std::string randomHex(size_t bytes);

}  // namespace tarvola::server
