#pragma once
// Registration, login and logout: the handlers of cmdRegistrati, cmdLogin and cmdLogout, with
// their checks, messages and field behaviour. The credential check itself goes through the
// AccountBackend, so the screens never learn whether this client or the service verifies it.
#include <functional>
#include <memory>
#include <string>

#include "account/account_backend.h"
#include "account/account_host.h"

namespace tarvola::account {

class LoginFlow {
 public:
  // onLogout runs inside fcmdLogout before the store is emptied (the profile and presence end
  // what they follow for the user).
  LoginFlow(AccountHost& host, AccountBackend& backend, std::function<void()> onLogout = nullptr);
  ~LoginFlow();

  void registraUtente();  // cmdRegistrati: fields txtUtente, txtPassword, txtMail
  void fcmdLogin();       // cmdLogin: fields txtUtente, txtPassword
  void fcmdLogout();      // cmdLogout

  // The continuations of the two checks (public so that their outcomes can be driven directly).
  void controllaUtenteRegistrato(const std::string& name, RegisterOutcome outcome);
  void controllaLogin(const std::string& name, LoginOutcome outcome);

 private:
  void accedi(const std::string& name);  // store the name, write the store, main menu

  AccountHost& host_;
  AccountBackend& backend_;
  std::function<void()> onLogout_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Number of characters (UTF-8 code points) of text.
size_t lunghezza(const std::string& text);

}  // namespace tarvola::account
