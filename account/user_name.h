#pragma once
// The user name and e-mail rules of registration and login. Pure functions: no state, no I/O.
#include <string>
#include <string_view>

namespace tarvola::account {

// The typed name as it becomes a key: trimmed of leading and trailing white space, lower-cased
// (ASCII letters; a name outside "a-z 0-9" cannot belong to a record anyway).
std::string normalizzaUtente(std::string_view typed);

// True when name holds one of the 25 characters that a user name may not contain.
bool haCaratteriVietati(std::string_view name);

// Registration's e-mail test: a case-sensitive search (not a whole match) for
// "([a-z0-9._-]+?)@([a-z0-9.-]+)\.([a-z]{2,4})" anywhere in the text.
bool isValidEmail(std::string_view text);

}  // namespace tarvola::account
