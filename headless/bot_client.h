#pragma once
// A bot in the headless world: a BotPlayer that plays one client's App through its real controls.
#include <memory>

#include "app/app_bot_host.h"
#include "game/bot/bot_player.h"
#include "headless/test_world.h"

namespace tarvola::testing {

// The host and the bot of one client, kept together.
struct TestBot {
  TestBot(TestClient& c, bot::BotSettings s) : host(*c.app), player(host, s) { player.avvia(); }
  AppBotHost host;
  bot::BotPlayer player;
};

}  // namespace tarvola::testing
