#include "app/bot_apps.h"

#include <random>

#include "account/messages.h"
#include "app/app.h"
#include "app/app_bot_host.h"
#include "ui/find.h"
#include "ui/text_utils.h"

namespace tarvola {

namespace {

// A bot watches no adverts: its slots never load.
class NessunaPubblicita final : public Ads {
 public:
  void initialise() override {}
  std::unique_ptr<AdSlot> createSlot(AdKind) override { return std::make_unique<Slot>(); }

 private:
  class Slot final : public AdSlot {
   public:
    void setUnitId(std::string id) override { id_ = std::move(id); }
    const std::string& unitId() const override { return id_; }
    void load() override {}
    bool isLoaded() const override { return false; }
    bool show() override { return false; }

   private:
    std::string id_;
  };
};

class BotAppInstance final : public room_bots::BotApp {
 public:
  BotAppInstance(App& host, std::function<std::unique_ptr<Database>(EventLoop&)> connect, const std::string& utente)
      : loop_(host.loop.clock()), db_(connect(loop_)), backend_(host.services.device.screen) {
    // The App's own loop, run from the host's: whatever the App leaves scheduled goes with it.
    if (!db_) return;
    pompa_ = host.loop.every(kPompaMs, [this] { loop_.runReady(); });
    if (!utente.empty()) store_.set("utente", utente);
    AppSettings settings = host.services.settings;
    settings.bot = true;
    auto engine = std::make_shared<std::mt19937_64>(static_cast<uint64_t>(host.services.random() * 1e18));
    Services s{loop_, *db_, store_, backend_, audio_, haptics_, ads_, host.services.device, settings,
               [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); }, nullptr,
               host.services.http, host.services.passwordHashCost};
    app_ = std::make_unique<App>(std::move(s));
    giocatore_ = std::make_unique<AppBotHost>(*app_);
    app_->start();
  }

  ~BotAppInstance() override {
    pompa_.cancel();
    giocatore_.reset();
    app_.reset();
    db_.reset();
  }

  bool connessa() const { return db_ != nullptr; }

  bot::BotHost& giocatore() override { return *giocatore_; }
  int schermata() const override { return app_->Screen; }
  std::string utente() const override {
    return app_->Screen == screen::kMainMenu && !app_->accounts().profile.loaded() ? "" : app_->utente;
  }
  bool tocca(std::string_view path) override { return app_->stage.tapObject(app_->find(path)); }
  bool scrivi(std::string_view path, std::string_view text) override {
    auto* f = dynamic_cast<TextField*>(app_->find(path));
    if (!f || !ui::isShown(f)) return false;
    f->setText("");
    app_->stage.setFocus(f);
    app_->stage.typeText(text);
    return true;
  }
  std::string messaggio() const override {
    Button& box = app_->ui.messageBox.clip();
    // Read once it has come in whole; a tap while it fades out would only start the fade again.
    if (!ui::isShown(&box) || box.alpha < 1) return "";
    auto* t = dynamic_cast<TextField*>(box.getChildByName("txt"));
    return t ? t->text() : "";
  }
  Avviso avviso() const override {
    const std::string m = messaggio();
    if (m == ui::toUpper(account::testi::kUsernameOccupato)) return Avviso::NomePreso;
    if (m == ui::toUpper(account::testi::kAccessoScaduto)) return Avviso::AccessoScaduto;
    return Avviso::Altro;
  }
  void chiudiMessaggio() override { app_->stage.tapObject(&app_->ui.messageBox.clip()); }
  void entraNelLocale(const std::string& stanza) override { app_->rooms().entraNelLocale(stanza); }
  std::string pronto() const override {
    const auto& p = app_->rooms().pronto;
    auto it = p.find(app_->utente);
    return it == p.end() ? "" : it->second;
  }
  void chiudi() override {
    if (!chiusa_) app_->stage.closing();
    chiusa_ = true;
  }

 private:
  static constexpr int64_t kPompaMs = 10;
  // Declared in this order: each outlives the ones after it.
  EventLoop loop_;
  TimerHandle pompa_;
  MemoryLocalStore store_;
  std::unique_ptr<Database> db_;
  HeadlessBackend backend_;
  SilentAudio audio_;
  NullHaptics haptics_;
  NessunaPubblicita ads_;
  std::unique_ptr<App> app_;
  std::unique_ptr<AppBotHost> giocatore_;
  bool chiusa_ = false;
};

}  // namespace

std::unique_ptr<room_bots::BotApp> creaBotApp(App& host, int posto, const std::string& utente) {
  if (!host.services.botConnection) return nullptr;
  const std::string credenziale = "bot" + std::to_string(posto);
  auto connect = [&host, credenziale](EventLoop& loop) { return host.services.botConnection(loop, credenziale); };
  // The App is built only on a connection (the factory may have none to give).
  auto app = std::make_unique<BotAppInstance>(host, connect, utente);
  return app->connessa() ? std::move(app) : nullptr;
}

}  // namespace tarvola
