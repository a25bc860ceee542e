/*
 * Wires login, profile, server time, connection check and service status to one host and passes
 * the App's calls on to them. The connection check starts with avvio; the main menu drives the
 * profile and the time request, then the status subscriptions. Logout comes back from the login
 * flow through onLogout, which ends what was followed for the user while the store still holds the
 * name.
 */
#include "account/accounts.h"

#include "db/path.h"

namespace tarvola::account {

namespace {
constexpr int kFileDiTest = 11;

std::string senzaBarraFinale(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}
}  // namespace

// An empty address, or one made only of slashes, gives an empty list, and ConnectionCheck then
// schedules no test.
std::vector<std::string> defaultBandwidthTestFiles(const std::string& webServer) {
  std::vector<std::string> files;
  const std::string base = senzaBarraFinale(webServer);
  if (base.empty()) return files;
  for (int i = 1; i <= kFileDiTest; ++i) files.push_back(base + "/speed/" + std::to_string(i) + ".bin");
  return files;
}

Accounts::Accounts(AccountHost& h, AccountBackend& backend, HttpClient& http, AccountSettings settings)
    : host(h),
      login(h, backend, [this] { onLogout(); }),
      profile(h),
      oraServer(h, http, senzaBarraFinale(settings.webServer) + "/tempo.php"),
      connessione(h, http,
                  settings.bandwidthTestFiles.empty() ? defaultBandwidthTestFiles(settings.webServer)
                                                      : settings.bandwidthTestFiles),
      servizio(h) {}

Accounts::~Accounts() = default;

void Accounts::avvio() { connessione.start(); }

void Accounts::profiloMainMenu(bool appAppenaAperta) {
  if (appAppenaAperta) {
    profile.azzeraContatori();
    profile.loadUserInfo();
    oraServer.richiestaOraServer();
  } else {
    profile.mostraMonete();
    profile.setPunteggio();
  }
}

void Accounts::mainMenu(bool appAppenaAperta) {
  profiloMainMenu(appAppenaAperta);
  statoServizio();
}

void Accounts::onLogout() {
  // The user's presence is left as it was (nothing is written), but this connection no longer
  // speaks for the user: its disconnect write for them is withdrawn.
  const std::string utente = host.store().getString("utente");
  // The name becomes part of a database path, so one that is not a valid key is skipped.
  if (db::isValidKey(utente)) host.database().onDisconnectCancel("users/" + utente + "/oL/t");
  profile.stop();
  servizio.unsubscribe();
}

}  // namespace tarvola::account
