#pragma once
// The account check of a login, shared by tarvola-db and the in-memory database so that both
// answer a login the same way: the stored `users/<user>/password` text against the typed password.
// Nothing here logs or keeps a password.
#include <string_view>

#include "db/node.h"

namespace tarvola::db {

enum class PasswordCheck {
  Match,
  Mismatch,
  Unusable,  // the stored text cannot be checked (empty, or a hash this service will not run)
};

// Checks a typed password against the stored password text of a user. Stored text starting with
// "$argon2" is a password hash: it is verified as such and never compared as text. Any other
// non-empty text is an old plain record, matched exactly (in constant time). Empty text never
// matches. A hash whose cost is above 64 MiB or 4 passes (the clients' is 64 MiB, 2 passes) is
// Unusable: the hash is written by clients, so a dear cost must not let logins exhaust the service.
PasswordCheck checkPassword(std::string_view stored, std::string_view typed);

enum class LoginCheck {
  Accepted,
  NoSuchUser,     // nothing stored at users/<user>/password
  WrongPassword,  // a password is stored and the typed one does not match
  Unusable,       // the stored password is not text or cannot be checked
};

// The login of user (one valid key) with typed against the tree at root. A record without a
// password (only an inbox or a presence stub written by others) is no account.
LoginCheck checkLogin(const NodePtr& root, std::string_view user, std::string_view typed);

// Whether users/<user> in the tree at root is an account: it has a stored password. A record
// without one is a stub that others' writes left (an inbox message, a friend request sent to a
// name nobody holds): nobody can log in as it, and a registration of the name replaces it.
bool holdsAccount(const NodePtr& root, std::string_view user);

}  // namespace tarvola::db
