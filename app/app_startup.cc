// The start-up sequence. It runs once, on the start-up screen, in this order; only the anonymous
// sign-in is awaited, and the move to the login screen happens after every step has run.
#include "app/app.h"
#include "app/screen_view.h"

namespace tarvola {

void App::start() {
  // 1. The start-up screen and the first fields. It has no number a request may name, so it is
  // shown directly.
  showScreen(screen::kAvvio);
  appAttiva = true;
  if (DisplayObject* offline = find("noConnesso")) offline->visible = !db.isConnected();
  offLineAlTavolo = false;
  stanza = "";
  social_.utentiIgnorati.clear();
  displayControl.renderQuality = "low";

  // 2. The loading overlay, with its 4000 ms guard.
  mostraLoading();

  // 3. The local store is the one handed in (opened by the creator of the App).

  // 4. The closing handler.
  closingId_ = stage.addLifecycleListener(LifecycleEvent::Closing, [this] { closingListener(); });

  // 5. The database service and the platform flag.
  IOS = services.device.ios;

  // 6. Anonymous sign-in: started 1000 ms later when the device is not signed in yet.
  const bool alreadySignedIn = db.isSignedIn();
  if (!alreadySignedIn) {
    signInTimer_ = loop.after(1000, [this] { signIn(); });
    unreachableTimer_ = loop.after(kUnreachableAfterMs, [this] { showUnreachable(); });
  }

  // 7. The connection check of the accounts (heartbeat, bandwidth test, network indicator).
  accounts_.avvio();

  // 8. On iOS the advertising-identifier prompt (no such prompt on the desktop).
  if (IOS) console("richiesta del permesso per l'identificativo pubblicitario");

  // 9. The defaults of the local store: an explicit false stays.
  for (const char* key : {"isSound", "isVibrazione", "isMusica"}) {
    if (!store.has(key)) store.set(key, true);
  }

  // 10. Sounds are made by the audio device; the haptic generators are prepared.
  ui.vibrations.prepara();

  // 11. Display control, screen awake.
  displayControl.keepAwake = true;

  // 12. iOS status bar: dark, hidden except on tall phones.
  if (IOS) {
    displayControl.statusBarDark = true;
    displayControl.statusBarHidden = !(isIphoneX() && isPhone());
  }

  // 13.
  timeUscita = loop.uptimeMs();

  // 14. Android: full screen, the soft keyboard, immersive mode. The stage records every touch
  // release (the keyboard lift's lstY) by itself.
  if (!IOS) {
    displayControl.fullScreen = true;
    displayControl.keyboardService = true;
    displayControl.immersive = true;
  }

  // 15. Adverts.
  startAdverts();

  // 16. The layout offsets.
  layout = layoutOffsets(services.device.screen);

  if (alreadySignedIn) completeHandler(true);
}

void App::signIn() {
  std::weak_ptr<bool> alive = alive_;
  db.signInAnonymously([this, alive](bool ok) {
    if (!alive.expired()) completeHandler(ok);
  });
}

void App::completeHandler(bool ok) {
  if (signedIn) return;
  if (!ok) {
    console("accesso anonimo non riuscito, nuovo tentativo");
    signInTimer_ = loop.after(2000, [this] { signIn(); });
    return;
  }
  signedIn = true;
  signInTimer_.cancel();
  unreachableTimer_.cancel();
  if (Screen == screen::kAvvio) gotoScreen(screen::kLogin);
  mostraLoading(false);
}

void App::showUnreachable() {
  if (signedIn || Screen != screen::kAvvio) return;
  const std::string& address = services.settings.serviceAddress;
  if (auto* text = dynamic_cast<TextField*>(find("irraggiungibile/txt"))) {
    text->setText(address.empty() ? "Il servizio di gioco non risponde.\nNuovo tentativo in corso…"
                                  : "Impossibile raggiungere " + address + "\nNuovo tentativo in corso…");
  }
  if (DisplayObject* box = find("irraggiungibile")) box->visible = true;
  const std::string line = "cannot reach the database service" + (address.empty() ? std::string() : " at " + address) +
                           "; still trying in the background";
  console(line);
  if (services.noticeSink) services.noticeSink(line);
}

}  // namespace tarvola
