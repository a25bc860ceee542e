#pragma once
// A bot in the headless world: a BotPlayer that plays one client's App through its real controls.
#include <memory>
#include <string>
#include <string_view>

#include "app/screens/table_screen.h"
#include "game/bot/bot_player.h"
#include "headless/test_world.h"

namespace tarvola::testing {

class TestBotHost : public bot::BotHost {
 public:
  explicit TestBotHost(TestClient& c) : c_(c) {}
  EventLoop& loop() override { return c_.loop; }
  game::TableGame* tavolo() override { return widgets() ? &c_.app->tavolo.gioco() : nullptr; }
  table::TableWidgets* widgets() override {
    auto* s = dynamic_cast<TableScreen*>(c_.app->currentScreen());
    return s ? &s->widgets() : nullptr;
  }
  DisplayObject* control(std::string_view nome) override { return c_.find(nome); }
  bool tap(DisplayObject* o) override { return c_.app->stage.tapObject(o); }
  std::string utente() const override { return c_.name; }

 private:
  TestClient& c_;
};

// The host and the bot of one client, kept together.
struct TestBot {
  TestBot(TestClient& c, bot::BotSettings s) : host(c), player(host, s) { player.avvia(); }
  TestBotHost host;
  bot::BotPlayer player;
};

}  // namespace tarvola::testing
