/*
 * Gives the progress subsystem its view of the App: coins and statistics come from the accounts'
 * profile, the reward video from the adverts, and the controls from the screens. The server time
 * is the one answer that arrives later, through a callback, and it may arrive empty. Coins are
 * changed and saved by two separate calls.
 */
#include "app/app_progress_host.h"

#include "account/server_time.h"
#include "app/app.h"
#include "app/screens/progress_screens.h"

namespace tarvola {

namespace {
constexpr int64_t kTempoTimeoutMs = 6000;
}

Database& AppProgressHost::database() { return app_.db; }
LocalStore& AppProgressHost::store() { return app_.store; }
EventLoop& AppProgressHost::loop() { return app_.loop; }
TweenEngine& AppProgressHost::tweens() { return app_.tweens; }
double AppProgressHost::random() { return app_.services.random(); }

void AppProgressHost::msgBox(const std::string& text) { app_.msgBox(text); }
void AppProgressHost::mostraLoading(bool show) { app_.mostraLoading(show); }
void AppProgressHost::console(std::string_view line) { app_.console(line); }
void AppProgressHost::suonaRuota() { app_.suoni().suonaRuota(); }

int AppProgressHost::screen() const { return app_.Screen; }
void AppProgressHost::vaiAlMainMenu() { app_.gotoScreen(screen::kMainMenu); }
std::string AppProgressHost::utente() const { return app_.utente; }

const rules::Statistiche& AppProgressHost::statistiche() const { return app_.accounts().profile.stat; }
int AppProgressHost::monete() const { return app_.accounts().profile.monete; }
// Changes the profile in memory only, without checking the sign or the result: 10 coins with n =
// -15 leave -5. Saving is left to salvaProfilo.
void AppProgressHost::aggiungiMonete(int n) { app_.accounts().profile.monete += n; }
void AppProgressHost::salvaProfilo(const PathValues& extra) { app_.accounts().profile.salvaUserInfo("", extra); }

void AppProgressHost::mostraPremio() { app_.mostraPremio(); }

void AppProgressHost::oraServer(std::function<void(std::optional<int64_t>)> done) {
  Http* http = app_.services.http;
  // A copy, so that trimming its trailing slashes leaves the settings alone; the path added below
  // brings its own slash.
  std::string base = app_.services.settings.webServer;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // A setting made only of slashes has been trimmed to nothing by now and counts as no server.
  if (!http || base.empty()) {
    // The empty answer goes through the loop instead of being called from inside oraServer, so
    // done does not run before this method returns.
    app_.loop.post([done] { done(std::nullopt); });
    return;
  }
  http->getText(base + "/tempo.php", kTempoTimeoutMs, [done](const HttpTextResult& r) {
    // A failed request gives nullopt without its body being parsed. The lambda holds done alone,
    // not this host.
    done(r.ok ? account::leggiTempo(r.body) : std::nullopt);
  });
}

DisplayObject* AppProgressHost::control(std::string_view path) const { return app_.find(path); }

std::shared_ptr<DisplayObject> AppProgressHost::rigaClassifica() {
  return makeRankingRow(app_.stage.textMetrics(), "elClass");
}

}  // namespace tarvola
