#pragma once
// The accounts as the App's accounts hook (app/account_service.h): the App hands its creator an
// AppAccountService instead of the stand-in, and the login, registration and main menu screens
// reach the real accounts through it. The accounts are built on the first call, when the App
// (its loop, database, store and screens) is known.
#include <memory>

#include "account/accounts.h"
#include "app/account_service.h"

namespace tarvola::account {

class AppAccountHost;

class AppAccountService final : public AccountService {
 public:
  // http serves tempo.php and the bandwidth test (nullptr: every request fails); backend checks
  // the credentials (nullptr: DatabaseAccountBackend over the App's database). Both must outlive
  // this service.
  explicit AppAccountService(AccountSettings settings, HttpClient* http = nullptr,
                             AccountBackend* backend = nullptr);
  ~AppAccountService() override;

  void avvio(App& app) override;
  void fcmdLogin(App& app) override;
  void registraUtente(App& app) override;
  void fcmdLogout(App& app) override;
  void profiloMainMenu(App& app, bool appAppenaAperta) override;
  void statoServizio(App& app) override;
  void richiestaOraServer(App& app) override;

  // The accounts of this App (built by the first call); nullptr before.
  Accounts* accounts() { return accounts_.get(); }
  Accounts& accounts(App& app);

  // How the other subsystems reach the accounts of an App (the profile: coins, respect, title;
  // the connection check's last speed): nullptr when the App runs without the real accounts.
  //   if (auto* a = AppAccountService::of(app)) a->profile.moneteCambiate(...);
  static Accounts* of(App& app);

 private:
  AccountSettings settings_;
  HttpClient* http_;
  AccountBackend* backend_;
  std::unique_ptr<HttpClient> ownHttp_;
  std::unique_ptr<AccountBackend> ownBackend_;
  std::unique_ptr<AppAccountHost> host_;
  std::unique_ptr<Accounts> accounts_;
};

}  // namespace tarvola::account
