// The main menu's buttons and the ways back to the main menu. What the target screens show, and
// the subscriptions they end on the way back, belong to their subsystems; the moves are here.
#include "app/app.h"
#include "app/screen_view.h"

namespace tarvola {

void App::fcmdAmici() { gotoScreen(screen::kAmici); }
void App::fcmdCreaStanza() { rooms().fcmdCreaStanza(); }
void App::fcmdStatistiche() { gotoScreen(screen::kStatistiche); }
void App::fcmdClassifica() { gotoScreen(screen::kClassifica); }
void App::fcmdPub() { gotoScreen(screen::kPub); }
void App::fcmdObiettivi() { gotoScreen(screen::kObiettivi); }
void App::fcmdMonete() { gotoScreen(screen::kMonete); }
void App::fcmdRegole() { gotoScreen(screen::kRegole); }
void App::fcmdImpostazioni() { ui.settings.open(); }

void App::tornaAMainMenuDaStat() { gotoScreen(screen::kMainMenu); }
void App::tornaAMainMenu() { gotoScreen(screen::kMainMenu); }
void App::tornaAMainMenuDaPub() { rooms().tornaAMainMenuDaPub(); }
void App::tornaAMainMenuDaAmici() { gotoScreen(screen::kMainMenu); }

void App::tornaAMainMenuDaStanza() { rooms().tornaAMainMenuDaStanza(); }

void App::esciDallaStanza() { rooms().esciDallaStanza(); }

void App::chiediChiusura() {
  if (ui.confermaChiusura.visible()) {
    ui.confermaChiusura.close();
    return;
  }
  ui.confermaChiusura.onChiudi = [this] { chiudiGioco(); };
  ui.confermaChiusura.open();
}

void App::chiudiGioco() {
  quitAsked = true;
  if (services.quit) services.quit();
}

void App::chiudiPartita() {
  appAppenaAperta = true;
  gotoScreen(screen::kMainMenu);
  msgBox("La partita è stata chiusa");
}

void App::installBackKey() {
  if (backKeyInstalled_) return;
  backKeyInstalled_ = true;
  backKey_.setRow(screen::kAmici, [this] { tornaAMainMenuDaAmici(); });
  backKey_.setRow(screen::kStanza, [this] {
    if (ui::hideFirstVisible(stage.root(), {"finePartita"})) return;
    if (DisplayObject* back = find("cmdIndietroStanza"); back && back->visible) tornaAMainMenuDaStanza();
  });
  for (int s : {screen::kStatistiche, screen::kObiettivi, screen::kMonete, screen::kRegole}) {
    backKey_.setRow(s, [this] { tornaAMainMenuDaStat(); });
  }
  backKey_.setRow(screen::kClassifica, [this] { progress().tornaAMainMenuDaClassifica(); });
  // On the main menu the Back key no longer leaves at once: the game asks first.
  backKey_.setRow(screen::kMainMenu, [this] { chiediChiusura(); });
  backKey_.setRow(screen::kPub, [this] { tornaAMainMenuDaPub(); });
  backKey_.setRows(screen::kTavolo3, screen::kTavolo8, [this] {
    ui::hideFirstVisible(stage.root(), {"finePartita", "_msg", "mostraMonte", "mostraCartePrese"});
  });
  // Ahead of other key listeners.
  stage.addKeyListener([this](KeyEvent& e) { fOnKeyDown(e); }, 500);
}

}  // namespace tarvola
