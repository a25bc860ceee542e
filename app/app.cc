#include "app/app.h"

#include <random>

#include "account/platform_http_client.h"
#include "app/screen_view.h"
#include "app/screens/screens.h"
#include "app/screens/social_widgets.h"
#include "assets/art/pictures.h"
#include "ui/find.h"

namespace tarvola {

namespace {
std::function<double()> defaultRandom() {
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
}
Services withDefaults(Services s) {
  if (!s.random) s.random = defaultRandom();
  return s;
}
std::unique_ptr<account::HttpClient> accountHttp(const Services& s) {
  if (s.http) return std::make_unique<account::PlatformHttpClient>(*s.http);
  EventLoop& loop = s.loop;
  return std::make_unique<account::NoHttpClient>([&loop](std::function<void()> fn) { loop.post(std::move(fn)); });
}
account::AccountSettings accountSettings(const Services& s) {
  return {s.settings.webServer, s.settings.bandwidthTestFiles, s.passwordHashCost};
}
}  // namespace

App::App(Services servicesIn)
    : services(withDefaults(std::move(servicesIn))),
      loop(services.loop),
      db(services.database),
      store(services.store),
      stage(services.display.textMetrics()),
      tweens(services.loop),
      uiContext{services.loop, tweens, stage, services.store, services.audio, services.haptics,
                layout, IOS, [this] { return Screen; }},
      ui(uiContext, *overlayLayer_, services.consoleSink),
      accountHttp_(accountHttp(services)),
      accountBackend_(services.database, services.loop, services.passwordHashCost, services.settings.bot),
      accounts_(accountHost_, accountBackend_, *accountHttp_, accountSettings(services)),
      rooms_(roomHost_),
      progress_(progressHost_),
      social_(socialHost_),
      roomBots_(roomBotsHost_, {.pensaMinMs = services.settings.botPensaMinMs,
                                .pensaMaxMs = services.settings.botPensaMaxMs}),
      backKey_(stage.root(), [this] { return Screen; }) {
  // The overlay layer is built first so that its objects exist before any screen; the screen
  // layer goes below it.
  stage.root().addChild(screenLayer_);
  stage.root().addChild(overlayLayer_);
  // The network indicator: above every screen, below the other overlays (a message box covers
  // it). Shown while the database connection is down; the accounts' network-state handler moves it.
  auto offline = art::iconPicture(art::Icon::Connection4, 34, false);
  offline->name = "noConnesso";
  offline->x = 4;  // the top-left corner
  offline->y = 4;
  offline->visible = false;
  overlayLayer_->addChildAt(offline, 0);
  // The invitation and request dialogs and the friend forms, below the interface services.
  addSocialOverlays(*overlayLayer_, stage.textMetrics(), tweens, stage, layout);
  db.setConsoleSink([this](std::string_view line) { console(line); });
}

App::~App() {
  *alive_ = false;
  signInTimer_.cancel();
  unreachableTimer_.cancel();
  offlineMarker_.cancel();
  if (closingId_) stage.removeLifecycleListener(closingId_);
  // The screen's controls go now, while the stage they listen to still exists.
  if (current_) current_->root().removeFromParent();
  // The requests form's list listens to the stage too.
  if (DisplayObject* form = overlayLayer_->getChildByName("formRichieste")) form->removeFromParent();
  current_.reset();
  retired_.clear();
  tweens.killAll();
}

void App::gotoScreen(int n) {
  if (!screen::isValid(n)) {
    console("schermata inesistente: " + std::to_string(n));
    return;
  }
  showScreen(n);
}

void App::showScreen(int n) {
  // The closing question belongs to the main menu: a screen change (an invitation taken) drops it.
  ui.confermaChiusura.close();
  std::unique_ptr<ScreenView> next = makeScreen(*this, n);
  if (current_) retire(std::move(current_));
  Screen = n;
  current_ = std::move(next);
  screenLayer_->addChild(current_->rootPtr());
  current_->build();
  if (n != screen::kVuota) current_->setUp();
}

void App::retire(std::unique_ptr<ScreenView> view) {
  // The screen may be leaving from inside one of its own handlers (a set-up that moves on, a
  // button that navigates): its controls leave the stage now and are destroyed once the handler
  // has returned.
  tweens.killTweensOfTree(&view->root());
  if (stage.focus() && view->root().isAncestorOf(stage.focus())) stage.setFocus(nullptr);
  view->root().removeFromParent();
  retired_.push_back(std::move(view));
  std::weak_ptr<bool> alive = alive_;
  loop.post([this, alive] {
    if (!alive.expired()) retired_.clear();
  });
}

DisplayObject* App::find(std::string_view path) const {
  if (current_) {
    if (DisplayObject* o = ui::findDeep(current_->root(), path)) return o;
  }
  if (DisplayObject* o = ui::findDeep(*overlayLayer_, path)) return o;
  return ui::findDeep(stage.root(), path);
}

// ---- developer mode -------------------------------------------------------------------------

void App::contaClicLogo() {
  ++nClicLogo;
  if (nClicLogo < 4 || !current_) return;
  const char* const login[] = {"cmdTest0", "cmdTest1", "cmdTest2", "cmdTest3"};
  const char* const menu[] = {"cmdLogout", "cmdTest"};
  if (Screen == screen::kLogin) {
    for (const char* name : login) {
      if (DisplayObject* b = ui::findDeep(current_->root(), name)) b->visible = true;
    }
  } else if (Screen == screen::kMainMenu) {
    for (const char* name : menu) {
      if (DisplayObject* b = ui::findDeep(current_->root(), name)) b->visible = true;
    }
  }
}

void App::fcmdTest() {
  _test = !_test;
  if (!current_) return;
  if (auto* label = ui::findDeepAs<TextField>(current_->root(), "cmdTest/txt")) {
    label->setText(_test ? "TEST: SI" : "TEST: NO");
  }
}

// ---- device -----------------------------------------------------------------------------------

bool App::isIphoneX() const { return tarvola::isIphoneX(services.device.screen); }
bool App::isPhone() const { return tarvola::isPhone(services.device.screen, services.device.osName); }

}  // namespace tarvola
