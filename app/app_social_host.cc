/*
 * Answers the social code's questions and carries out its requests by forwarding them to the App
 * and to the rooms, accounts and sounds it holds. Nothing is cached here: an answer is read at the
 * moment of the call, so two calls in a row can differ once the App has moved on. A few methods do
 * work of their own, turning the loop's clock into an hour or a presence test, combining signs
 * that a table has begun, and looking up a player's points.
 */
#include "app/app_social_host.h"

#include <ctime>

#include "account/online.h"
#include "app/app.h"
#include "app/screens/social_widgets.h"

namespace tarvola {

Database& AppSocialHost::database() { return app_.db; }
EventLoop& AppSocialHost::loop() { return app_.loop; }
TweenEngine& AppSocialHost::tweens() { return app_.tweens; }
int AppSocialHost::oraDelGiorno() const {
  // The loop's clock counts milliseconds and time_t seconds. Taking the hour from it keeps this
  // method on the same clock as online(). The result is local time, 0 to 23.
  const std::time_t t = static_cast<std::time_t>(app_.loop.nowMs() / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour;
}

void AppSocialHost::msgBox(const std::string& text) { app_.msgBox(text); }
void AppSocialHost::notifica(const std::string& text) { app_.notifica(text); }
void AppSocialHost::mostraLoading(bool show) { app_.mostraLoading(show); }
void AppSocialHost::console(std::string_view line) { app_.console(line); }
void AppSocialHost::suonoInv() { app_.suoni().suonoInv(); }
void AppSocialHost::suonoMsg() { app_.suoni().suonoMsg(); }
void AppSocialHost::vibraTurno() { app_.vibrazioni().vibraTurno(); }

bool AppSocialHost::suSchermoAmici() const { return app_.Screen == screen::kAmici; }
bool AppSocialHost::suSchermoStanza() const { return app_.Screen == screen::kStanza; }
// A range test: a screen numbered kTavolo3 or higher counts as a table, so screen numbers must
// keep that order.
bool AppSocialHost::alTavolo() const { return app_.Screen >= screen::kTavolo3; }
void AppSocialHost::vaiAlMainMenu() { app_.gotoScreen(screen::kMainMenu); }
std::string AppSocialHost::utente() const { return app_.utente; }
int AppSocialHost::monete() const { return app_.accounts().profile.monete; }
bool AppSocialHost::online(int64_t t) const { return account::isOnline(t, app_.loop.nowMs() / 1000); }

std::string AppSocialHost::intestazione() const { return app_.rooms().intestazione; }
bool AppSocialHost::laPartitaStaCominciando() const { return app_.rooms().laPartitaStaCominciando; }
std::vector<std::string> AppSocialHost::giocatoriStanza() const { return app_.rooms().giocatoriStanza; }
int AppSocialHost::maxGiocatori() const { return app_.rooms().lastMax; }
bool AppSocialHost::statoAccessibile(const std::string& stato) const { return rooms::statoAccessibile(stato); }
void AppSocialHost::esciDallaStanza() { app_.rooms().fcmdEsci(); }
void AppSocialHost::entraComeOspite(const std::string& room, const Json& punti, const std::string& pnt) {
  app_.rooms().entraComeOspite(room, punti, pnt);
}
bool AppSocialHost::tavoloIniziato() const {
  // Leaving the table screen is not enough to make this false: a resoconto still held by the
  // rooms, or cumulative scores not yet emptied, keep it true.
  return alTavolo() || app_.rooms().resoconto.has_value() || !app_.punteggiCumulativi.empty();
}
int64_t AppSocialHost::puntiCumulativi(const std::string& nome) const {
  for (const auto& [n, p] : app_.punteggiCumulativi) {
    // The match is exact, including case, and the first entry wins. An unknown name gives 0, the
    // same as a player with no points.
    if (n == nome) return p;
  }
  return 0;
}

DisplayObject* AppSocialHost::control(std::string_view path) const { return app_.find(path); }
std::shared_ptr<DisplayObject> AppSocialHost::rigaAmico(const std::string& nome) {
  return makeFriendRow(app_.stage.textMetrics(), nome);
}
std::shared_ptr<DisplayObject> AppSocialHost::rigaRichiesta(const std::string& nome) {
  return makeRequestRow(app_.stage.textMetrics(), nome);
}

}  // namespace tarvola
