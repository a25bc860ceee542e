/*
 * Checks the password on the caller's own thread and wipes both copies before done sees the
 * result.
 */
#include "server/password_verifier.h"

#include <sodium.h>

namespace tarvola::server {

void wipeText(std::string& text) {
  // sodium_memzero is not optimised away.
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

bool InlinePasswordVerifier::verify(std::string stored, std::string typed, Done done) {
  db::PasswordCheck result = db::checkPassword(stored, typed);
  wipeText(typed);
  wipeText(stored);
  done(result);
  return true;
}

}  // namespace tarvola::server
