#include "app/app_room_host.h"

#include "app/app.h"
#include "account/online.h"
#include "app/screen_view.h"
#include "app/screens/scoreboard_panel.h"
#include "app/screens/venues_screen.h"

namespace tarvola {

Database& AppRoomHost::database() { return app_.db; }
EventLoop& AppRoomHost::loop() { return app_.loop; }
TweenEngine& AppRoomHost::tweens() { return app_.tweens; }
LocalStore& AppRoomHost::store() { return app_.store; }
double AppRoomHost::random() { return app_.services.random(); }
bool AppRoomHost::ios() const { return app_.IOS; }
void AppRoomHost::setStatusBarDark() { app_.displayControl.statusBarDark = true; }

void AppRoomHost::msgBox(const std::string& text) { app_.msgBox(text); }
void AppRoomHost::mostraLoading(bool show) { app_.mostraLoading(show); }
void AppRoomHost::console(std::string_view line) { app_.console(line); }
void AppRoomHost::suonoEntrato() { app_.suoni().suonoEntrato(); }
void AppRoomHost::suonoUscito() { app_.suoni().suonoUscito(); }
void AppRoomHost::fermaTimerScadendo() { app_.suoni().fermaTimerScadendo(); }
void AppRoomHost::vibraTurno() { app_.vibrazioni().vibraTurno(); }

void AppRoomHost::confermaUscita(std::function<void()> esci, std::function<void()> rimani) {
  // Both answers are stored before the dialog opens, replacing those of an earlier question, so a
  // tap cannot run a callback left from last time.
  app_.ui.confermaUscita.onEsci = std::move(esci);
  app_.ui.confermaUscita.onRimani = std::move(rimani);
  app_.ui.confermaUscita.open();
}
void AppRoomHost::chiudiConfermaUscita() { app_.ui.confermaUscita.close(); }

bool AppRoomHost::suSchermoStanza() const { return app_.Screen == screen::kStanza; }
void AppRoomHost::vaiAllaStanza() {
  if (app_.Screen == screen::kStanza) app_.gotoScreen(screen::kVuota);
  app_.gotoScreen(screen::kStanza);
}
void AppRoomHost::vaiAlMainMenu() { app_.gotoScreen(screen::kMainMenu); }
std::string AppRoomHost::utente() const { return app_.utente; }
std::string AppRoomHost::stanza() const { return app_.stanza; }
void AppRoomHost::setStanza(const std::string& stanza) { app_.stanza = stanza; }
int AppRoomHost::monete() const { return app_.accounts().profile.monete; }
std::vector<std::string> AppRoomHost::amici() const { return app_.social().amici; }
void AppRoomHost::alTavolo(const rooms::TableStart& start) { app_.tavolo.entra(start); }
void AppRoomHost::inviaRichiestaAmicizia(const std::string& nome) { app_.social().inviaRichiestaAmicizia(nome); }
void AppRoomHost::msgInStanza(const Snapshot& m) { app_.social().msgInStanza(m); }
void AppRoomHost::amiciMostrati() { app_.social().mostraAmiciStanza(); }
void AppRoomHost::giocatoriAggiornati() {
  app_.social().giocatoriStanzaCambiati(app_.rooms().giocatoriStanza);
  app_.roomBots().righeAggiornate();
}

DisplayObject* AppRoomHost::control(std::string_view path) const { return app_.find(path); }

void AppRoomHost::mostraPunteggi(const game::RisultatoPartita& risultato, bool totali, int framePronto) {
  ScreenView* view = app_.currentScreen();
  ScoreboardPanel* panel = view ? view->finePartita() : nullptr;
  // The third argument is the negated host flag: false for the member who hosts the room, true for
  // the others.
  if (panel) panel->mostra(risultato, totali, !app_.rooms().host(), framePronto);
}

void AppRoomHost::animazioneInizio(bool play) {
  ScreenView* view = app_.currentScreen();
  // The name is fixed here, so the rooms ask for the start animation without naming a control.
  ui::SpinningCoin* coin = view ? view->spinningCoin("moneta") : nullptr;
  if (!coin) return;
  if (play) coin->play();
  else coin->stop();
}

// Integer division cuts the clock to whole seconds, the unit activateListener writes into the
// user's presence: 5999 ms becomes 5.
bool AppRoomHost::online(int64_t t) const { return account::isOnline(t, app_.loop.nowMs() / 1000); }

std::shared_ptr<DisplayObject> AppRoomHost::rigaLocale(const std::string& host, int mod, int pst, int g,
                                                       const std::string& max) {
  return makeVenueRow(app_.stage.textMetrics(), host, mod, pst, g, max);
}

void AppRoomHost::aggiornaRigaLocale(DisplayObject& row, int mod, int pst, int g, const std::string& max) {
  showVenueValues(row, mod, pst, g, max);
}

}  // namespace tarvola
