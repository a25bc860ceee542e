#pragma once
// The table player's view of an App (bot::BotHost): the table game and widgets while the table
// screen shows, the App's controls by name and a finger's tap on them. The bots a host seats and
// the headless world's bots both play through it.
#include "app/app.h"
#include "app/screens/table_screen.h"
#include "game/bot/bot_player.h"

namespace tarvola {

class AppBotHost final : public bot::BotHost {
 public:
  explicit AppBotHost(App& app) : app_(app) {}
  EventLoop& loop() override { return app_.loop; }
  game::TableGame* tavolo() override { return widgets() ? &app_.tavolo.gioco() : nullptr; }
  table::TableWidgets* widgets() override {
    auto* s = dynamic_cast<TableScreen*>(app_.currentScreen());
    return s ? &s->widgets() : nullptr;
  }
  DisplayObject* control(std::string_view nome) override { return app_.find(nome); }
  bool tap(DisplayObject* o) override { return app_.stage.tapObject(o); }
  std::string utente() const override { return app_.utente; }

 private:
  App& app_;
};

}  // namespace tarvola
