/*
 * Connects the App to the accounts: an adapter answers the accounts' requests from the App's
 * fields, screens and services, and a service turns the App's hook calls into calls on Accounts.
 * The service receives the App with each call and, the first time, builds the adapter, a default
 * HTTP client or backend where none was given, and then Accounts. Later calls reuse that object,
 * so a service stays tied to the first App it was given.
 */
#include "account/app_account_service.h"

#include "account/database_account_backend.h"
#include "app/app.h"
#include "app/screen_view.h"
#include "app/screens/main_menu_screen.h"
#include "ui/find.h"

namespace tarvola::account {

// AccountHost over the App's fields, screens and services.
class AppAccountHost final : public AccountHost {
 public:
  explicit AppAccountHost(App& app) : app_(app) {}

  Database& database() override { return app_.db; }
  LocalStore& store() override { return app_.store; }
  EventLoop& loop() override { return app_.loop; }
  double random() override { return app_.services.random(); }
  void msgBox(const std::string& text) override { app_.msgBox(text); }
  void mostraLoading(bool show) override { app_.mostraLoading(show); }
  void console(std::string_view line) override { app_.console(line); }
  int screen() const override { return app_.Screen; }
  void gotoScreen(int n) override { app_.gotoScreen(n); }
  std::string utente() const override { return app_.utente; }
  std::string stanza() const override { return app_.stanza; }
  void setAmici(std::vector<std::string> amici) override { app_.amici = std::move(amici); }
  bool appAttiva() const override { return app_.appAttiva; }
  bool offLineAlTavolo() const override { return app_.offLineAlTavolo; }
  int versioneApp() const override { return app_.versioneApp; }
  // The cast covers both a missing control and one that is not a TextField: either reads as an
  // empty string.
  std::string fieldText(std::string_view name) const override {
    const TextField* f = dynamic_cast<const TextField*>(app_.find(name));
    return f ? f->text() : "";
  }
  void setFieldText(std::string_view name, const std::string& text) override {
    if (auto* f = dynamic_cast<TextField*>(app_.find(name))) f->setText(text);
  }
  bool isVisible(std::string_view name) const override {
    const DisplayObject* o = app_.find(name);
    return o && o->visible;
  }
  void setVisible(std::string_view name, bool visible) override {
    if (DisplayObject* o = app_.find(name)) o->visible = visible;
  }
  // The coins belong to MainMenuScreen, so the call does nothing while another screen is shown or
  // for a name other than the two below.
  void spinCoin(std::string_view name, bool spinning) override {
    auto* menu = dynamic_cast<MainMenuScreen*>(app_.currentScreen());
    if (!menu) return;
    ui::SpinningCoin* coin = name == "connInCorso"      ? &menu->connInCorso()
                             : name == "isManutenzione" ? &menu->manutenzioneCoin()
                                                        : nullptr;
    if (!coin) return;
    if (spinning) {
      coin->play();
    } else {
      coin->stop();
    }
  }
  void setConnLamp(int frame) override {
    if (auto* lamp = dynamic_cast<Clip*>(app_.find("_conn"))) lamp->gotoAndStop(frame);
  }

 private:
  App& app_;
};

// A null http or backend is accepted here and replaced in accounts(), because the defaults need
// the App's loop and database.
AppAccountService::AppAccountService(AccountSettings settings, HttpClient* http, AccountBackend* backend)
    : settings_(std::move(settings)), http_(http), backend_(backend) {}

AppAccountService::~AppAccountService() = default;

Accounts& AppAccountService::accounts(App& app) {
  if (accounts_) return *accounts_;
  host_ = std::make_unique<AppAccountHost>(app);
  if (!http_) {
    EventLoop& loop = app.loop;
    // The lambda refers to the App's loop itself, not to the local name, so it stays valid after
    // this call for as long as the App does. Posting makes the failure arrive from the loop
    // instead of inside the request.
    ownHttp_ = std::make_unique<NoHttpClient>([&loop](std::function<void()> fn) { loop.post(std::move(fn)); });
    http_ = ownHttp_.get();
  }
  if (!backend_) {
    ownBackend_ = std::make_unique<DatabaseAccountBackend>(app.db, app.loop, settings_.hashCost);
    backend_ = ownBackend_.get();
  }
  // Accounts keeps references to the host, the backend and the client, so all three must exist
  // before it is built. In the class accounts_ is declared after their owners, which means it is
  // destroyed before them.
  accounts_ = std::make_unique<Accounts>(*host_, *backend_, *http_, settings_);
  return *accounts_;
}

// The cast gives nullptr when the App runs with another AccountService. Otherwise this call builds
// the accounts if they do not exist yet.
Accounts* AppAccountService::of(App& app) {
  auto* service = dynamic_cast<AppAccountService*>(&app.account());
  return service ? &service->accounts(app) : nullptr;
}

void AppAccountService::avvio(App& app) { accounts(app).avvio(); }

void AppAccountService::fcmdLogin(App& app) { accounts(app).fcmdLogin(); }
void AppAccountService::registraUtente(App& app) { accounts(app).registraUtente(); }
void AppAccountService::fcmdLogout(App& app) { accounts(app).fcmdLogout(); }
void AppAccountService::richiestaOraServer(App& app) { accounts(app).richiestaOraServer(); }
// The main menu's accounts steps in the menu's own order: the profile at step 2/8, the service
// nodes at step 10 (Accounts::mainMenu runs the two back to back for hosts without that order).
void AppAccountService::profiloMainMenu(App& app, bool appAppenaAperta) {
  // Accounts::profiloMainMenu holds the same two branches, so a change to these steps has to be
  // made in both places.
  Accounts& a = accounts(app);
  if (appAppenaAperta) {
    a.profile.azzeraContatori();
    a.profile.loadUserInfo();
    a.oraServer.richiestaOraServer();
  } else {
    a.profile.mostraMonete();
    a.profile.setPunteggio();
  }
}

void AppAccountService::statoServizio(App& app) { accounts(app).servizio.subscribe(); }

}  // namespace tarvola::account
