#pragma once
// Accounts: the whole accounts subsystem of one client behind a few entry points that the App
// calls. It owns registration and login, the profile, the server-time check, the connection check
// and the service-status gates, all reaching the App through one AccountHost. The App owns one
// Accounts as a member and implements the host (app/app_account_host.h); tests host it with a fake.
#include <string>
#include <vector>

#include "account/account_backend.h"
#include "account/account_host.h"
#include "account/connection_check.h"
#include "account/http_client.h"
#include "account/login_flow.h"
#include "account/password_hash.h"
#include "account/profile.h"
#include "account/server_time.h"
#include "account/service_status.h"

namespace tarvola::account {

struct AccountSettings {
  std::string webServer;                        // base address: tempo.php and /speed/ are below it
  std::vector<std::string> bandwidthTestFiles;  // empty: defaultBandwidthTestFiles(webServer)
  PasswordHashCost hashCost = PasswordHashCost::interactive();
};

// The service's eleven test files: <webServer>/speed/1.bin .. 11.bin.
std::vector<std::string> defaultBandwidthTestFiles(const std::string& webServer);

class Accounts {
 public:
  Accounts(AccountHost& host, AccountBackend& backend, HttpClient& http, AccountSettings settings);
  ~Accounts();

  // Start-up: the connection check (heartbeat, bandwidth test, network indicator).
  void avvio();
  // The main menu's accounts steps, in the menu's own order. First (steps 2 and 8): on the first
  // entry after the login screen the counters go to 0, the profile loads and the server time is
  // asked; otherwise coins and respect are redrawn from memory. Then (step 10) the maintenance
  // and version nodes are followed (one live pair of subscriptions however often the menu is
  // entered).
  void profiloMainMenu(bool appAppenaAperta);
  void statoServizio() { servizio.subscribe(); }
  // Both of them back to back, for hosts without the menu's order.
  void mainMenu(bool appAppenaAperta);
  // The taps.
  void fcmdLogin() { login.fcmdLogin(); }
  void registraUtente() { login.registraUtente(); }
  void fcmdLogout() { login.fcmdLogout(); }
  void richiestaOraServer() { oraServer.richiestaOraServer(); }

  AccountHost& host;
  LoginFlow login;
  Profile profile;
  ServerTimeCheck oraServer;
  ConnectionCheck connessione;
  ServiceStatus servizio;

 private:
  void onLogout();
};

}  // namespace tarvola::account
