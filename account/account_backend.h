#pragma once
// AccountBackend: the one narrow way the login and registration screens reach the accounts'
// credentials. The screens only ever see the three login outcomes and the two registration
// outcomes; whether the password is checked by this client (DatabaseAccountBackend, over plain
// database reads) or by the service itself (its `login` request, which also binds the connection
// to the user) is this interface's business alone.
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarvola::account {

enum class LoginOutcome {
  Accepted,       // "login ok"
  NoSuchUser,     // "utente non trovato"
  WrongPassword,  // "password errata"
  TooManyAttempts,  // "troppi tentativi falliti: riprova tra qualche secondo"
  Unavailable,    // the check could not be made (no answer): the loading guard reports it
};

enum class RegisterOutcome {
  Created,        // the record is written and this connection may act as the user
  NameTaken,      // "Username già utilizzato da un altro utente"; nothing written
  Unavailable,    // the record could not be built or written: nothing written
};

class AccountBackend {
 public:
  using LoginDone = std::function<void(LoginOutcome)>;
  using RegisterDone = std::function<void(RegisterOutcome)>;
  virtual ~AccountBackend() = default;

  // Checks password for user name (already trimmed and lower-cased); done runs later on the loop.
  virtual void login(const std::string& name, const std::string& password, LoginDone done) = 0;
  // Creates users/<name> from the new-account record (the password inside it is the typed one;
  // the backend stores only its hash) if no record has that name; done runs later on the loop.
  virtual void registerUser(const std::string& name, const std::string& password,
                            const std::string& mail, RegisterDone done) = 0;
  // Ends this connection's binding to the user (nothing is written to the user's record).
  virtual void logout() = 0;
};

}  // namespace tarvola::account
