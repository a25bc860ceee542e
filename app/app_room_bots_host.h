#pragma once
// The App's side of the room's bots: RoomBotsHost over the App's services, its room and the bot
// Apps it creates (app/bot_apps.h).
#include "room_bots/room_bots_host.h"

namespace tarvola {

class App;

class AppRoomBotsHost final : public room_bots::RoomBotsHost {
 public:
  explicit AppRoomBotsHost(App& app) : app_(app) {}

  EventLoop& loop() override;
  Database& database() override;
  LocalStore& store() override;
  double random() override;
  void console(std::string_view line) override;
  std::unique_ptr<room_bots::BotApp> creaBot(int posto, const std::string& utente) override;
  bool puoCreareBot() const override;
  std::string stanza() const override;
  bool proprietario() const override;
  bool suSchermoStanza() const override;
  bool partitaInCorso() const override;
  int massimo() const override;
  std::vector<std::string> giocatori() const override;
  DisplayObject* control(std::string_view path) const override;

 private:
  App& app_;
};

}  // namespace tarvola
