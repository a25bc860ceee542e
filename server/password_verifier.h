#pragma once
// The expensive part of a `login`: the typed password against the stored password text
// (db::checkPassword; an Argon2id hash at the clients' cost takes tens of milliseconds). The core
// hands it to a PasswordVerifier so that its one thread need not wait for it. Two kinds:
// InlinePasswordVerifier below (checks at once; tests and the fuzzer) and PasswordVerifierPool
// (worker threads; the service, server/password_verifier_pool.h).
#include <functional>
#include <string>

#include "db/stored_password.h"

namespace tarvola::server {

class PasswordVerifier {
 public:
  using Done = std::function<void(db::PasswordCheck)>;
  virtual ~PasswordVerifier() = default;

  // Takes one check of typed against stored. True: done is called exactly once, on the core's
  // thread, possibly before verify returns (the caller must be ready for that). False: the
  // verifier is busy and took nothing; done is never called.
  virtual bool verify(std::string stored, std::string typed, Done done) = 0;
};

// Checks at once, on the caller's thread, and calls done before returning: a login is answered
// within the frame that asked for it, as deterministic as the rest of the core.
class InlinePasswordVerifier final : public PasswordVerifier {
 public:
  bool verify(std::string stored, std::string typed, Done done) override;
};

// Overwrites the text's bytes before emptying it: a password copy leaves no trace in freed memory.
void wipeText(std::string& text);

}  // namespace tarvola::server
