// The lifecycle handlers: closing (registered at start-up), and going to the background and
// returning (registered at the first main menu set-up).
#include <string>

#include "app/app.h"
#include "ui/text_utils.h"

namespace tarvola {

namespace {
constexpr int64_t kOfflineMarkerMs = 60000;  // away this long: presence says "in background"
constexpr int64_t kAwayLimitMs = 150000;     // away longer: the game or the lobby is left
constexpr int kPresenzaBackground = 501;
constexpr int kPresenzaChiusa = 506;
}  // namespace

void App::registerActivation() {
  if (activationRegistered_) return;  // one registration for the whole run
  activationRegistered_ = true;
  stage.addLifecycleListener(LifecycleEvent::Activate, [this] { activateListener(); });
  stage.addLifecycleListener(LifecycleEvent::Deactivate, [this] { deactivateListener(); });
}

void App::closingListener() {
  // The host's bots close with the app that seated them.
  roomBots_.chiudi();
  const std::string name = store.getString("utente");
  if (name.empty()) return;
  // The disconnect write armed by the profile (500) would land after this one when the closing
  // app's connection ends, and the player would read as dropped instead of gone: the closed code
  // replaces it, so whichever write lands last says 506.
  db.onDisconnectSet("users/" + name + "/oL/t", kPresenzaChiusa);
  db.set("users/" + name + "/oL/t", kPresenzaChiusa);
}

void App::settamiOffline() {
  if (!ui::trim(utente).empty()) db.set("users/" + utente + "/oL/t", kPresenzaBackground);
}

void App::deactivateListener() {
  displayControl.keepAwake = false;
  offlineMarker_.cancel();
  if (Screen >= screen::kMainMenu) {
    offlineMarker_ = loop.after(kOfflineMarkerMs, [this] { settamiOffline(); });
  }
  displayControl.renderQuality = "medium";
  timeUscita = loop.uptimeMs();
  appAttiva = false;
  store.flush();
  displayControl.runInBackground = true;
}

void App::activateListener() {
  displayControl.keepAwake = true;
  displayControl.renderQuality = "low";
  offlineMarker_.cancel();
  // 2. The wrong-clock warning repeats the server-time request (accounts).
  if (DisplayObject* warning = find("orErrato"); warning && warning->visible) {
    accounts_.richiestaOraServer();
  }
  if (loop.uptimeMs() - timeUscita > kAwayLimitMs && !appAttiva) {
    if (Screen >= screen::kTavolo3) {
      chiudiPartita();
    } else if (Screen == screen::kStanza) {
      if (!stanza.empty()) db.remove("stanza/" + stanza + "/pls/" + utente);
      esciDallaStanza();
    }
  } else {
    timeUscita = loop.uptimeMs();
    if (Screen >= screen::kMainMenu && !ui::trim(utente).empty()) {
      db.set("users/" + utente + "/oL/t", loop.nowMs() / 1000);
    }
  }
  appAttiva = true;
}

}  // namespace tarvola
