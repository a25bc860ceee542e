#pragma once
// The accounts hook: what the start-up, the login, registration and main menu screens ask of the
// accounts subsystem. The App calls it through this interface only; the program and the test
// world hand in the real accounts (account::AppAccountService), and an App built without any
// (the start-up benchmark) runs PendingAccountService.
namespace tarvola {

class App;

class AccountService {
 public:
  virtual ~AccountService() = default;
  // Start-up step 7: the connection check (presence heartbeat, bandwidth test, the network
  // indicator `noConnesso`). Runs once, from App::start().
  virtual void avvio(App& app) { (void)app; }
  // `fcmdLogin`: the login screen's cmdLogin (fields txtUtente, txtPassword).
  virtual void fcmdLogin(App& app) = 0;
  // `registraUtente`: the registration screen's cmdRegistrati (txtUtente, txtPassword, txtMail).
  virtual void registraUtente(App& app) = 0;
  // `fcmdLogout`: the main menu's cmdLogout.
  virtual void fcmdLogout(App& app) = 0;
  // Main menu set-up: on the first entry after the login screen (appAppenaAperta) load the
  // profile and check the device clock; otherwise redraw coins and respect from memory.
  virtual void profiloMainMenu(App& app, bool appAppenaAperta) = 0;
  // Main menu step 10, after the developer-mode reset: follow the maintenance and version nodes
  // (one live pair of subscriptions however often the menu is entered).
  virtual void statoServizio(App& app) { (void)app; }
  // The server-time request again (on return to the foreground while the wrong-clock warning
  // `orErrato` shows).
  virtual void richiestaOraServer(App& app) { (void)app; }
};

// The accounts of an App built without any: login and registration say that accounts are not
// available; logout empties the local store and returns to the login screen (all it
// does besides ending the inbox subscription); the main menu shows a fresh purse.
class PendingAccountService final : public AccountService {
 public:
  void fcmdLogin(App& app) override;
  void registraUtente(App& app) override;
  void fcmdLogout(App& app) override;
  void profiloMainMenu(App& app, bool appAppenaAperta) override;
};

}  // namespace tarvola
