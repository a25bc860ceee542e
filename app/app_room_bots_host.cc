#include "app/app_room_bots_host.h"

#include "app/app.h"
#include "app/bot_apps.h"

namespace tarvola {

EventLoop& AppRoomBotsHost::loop() { return app_.loop; }
Database& AppRoomBotsHost::database() { return app_.db; }
LocalStore& AppRoomBotsHost::store() { return app_.store; }
double AppRoomBotsHost::random() { return app_.services.random(); }
void AppRoomBotsHost::console(std::string_view line) { app_.console(line); }

std::unique_ptr<room_bots::BotApp> AppRoomBotsHost::creaBot(int posto, const std::string& utente) {
  return creaBotApp(app_, posto, utente);
}

bool AppRoomBotsHost::puoCreareBot() const {
  return static_cast<bool>(app_.services.botConnection) && !app_.services.settings.bot;
}

std::string AppRoomBotsHost::stanza() const { return app_.stanza; }
bool AppRoomBotsHost::proprietario() const { return app_.rooms().host(); }
bool AppRoomBotsHost::suSchermoStanza() const { return app_.Screen == screen::kStanza; }
bool AppRoomBotsHost::partitaInCorso() const {
  return app_.rooms().laPartitaStaCominciando || app_.Screen >= screen::kTavolo3;
}
int AppRoomBotsHost::massimo() const { return app_.rooms().lastMax; }
std::vector<std::string> AppRoomBotsHost::giocatori() const { return app_.rooms().giocatoriStanza; }
DisplayObject* AppRoomBotsHost::control(std::string_view path) const { return app_.find(path); }

}  // namespace tarvola
