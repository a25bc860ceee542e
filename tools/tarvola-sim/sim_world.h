#pragma once
// Where the simulator's tables play: the players' Apps and the database they share. The table
// driving and every check run the same in each world; only how the Apps reach the database and
// how time passes differ (memory_world.h: one in-memory database and a manual clock;
// live_world.h: real connections to a tarvola-db on real time).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/app_bot_host.h"
#include "game/bot/bot_player.h"
#include "platform/database.h"

namespace tarvola::sim {

// One player's App, headless, signed in as its user.
class SimClient {
 public:
  virtual ~SimClient() = default;
  virtual const std::string& name() const = 0;
  virtual App& app() = 0;
  virtual EventLoop& loop() = 0;
  // The database as the App sees it.
  virtual Database& db() = 0;

  // Taps the control at path as a finger would; false when it is missing, hidden or covered.
  bool tap(std::string_view path);
  DisplayObject* find(std::string_view path) { return app().find(path); }
  // Found, and visible up to the root.
  bool shows(std::string_view path);
  int screen() { return app().Screen; }
  // The text of the message box when it shows, "" otherwise.
  std::string msgBoxText();
};

// The host and the bot of one client, kept together.
struct SimBot {
  SimBot(SimClient& c, bot::BotSettings s) : host(c.app()), player(host, s) { player.avvia(); }
  AppBotHost host;
  bot::BotPlayer player;
};

class SimWorld {
 public:
  virtual ~SimWorld() = default;

  // Players with these user names, registered, signed in and on the main menu with their profile
  // loaded; empty (with the reason in error) when that failed.
  virtual std::vector<SimClient*> addPlayers(const std::vector<std::string>& names, std::string& error) = 0;
  // Lets ms of the world's time pass, every App running its due work.
  virtual void advance(int64_t ms) = 0;
  // The world's time (ms).
  virtual int64_t nowMs() const = 0;
  // The value the database holds at path (null when none), as it stands once the writes issued so
  // far have reached it.
  virtual Json read(const std::string& path) = 0;
  // Gives the user this many coins before its first game.
  virtual void setCoins(SimClient& c, int coins) = 0;
  // True once every write these clients issued has reached the database: the checks read the
  // database only then.
  virtual bool quiet(const std::vector<SimClient*>& clients) = 0;
  // Real time passes (the latency figures mean something), not a manual clock.
  virtual bool realTime() const = 0;

  // Every value the database gives path from now on, in the order it applies the writes, with
  // nothing held back (an operator's view: every member's hand readable): what the hand checks
  // recount a hand from. False (with the reason in error) when this world cannot watch.
  virtual bool watch(const std::string& path, std::function<void(const Json&)> handler, std::string& error);

  // Faults, as they happen to real phones; false (with the reason in error) when this world cannot
  // make one. A dropped connection is closed as a network loss would close it, and the App's own
  // reconnection restores it. A killed client's App is destroyed for good: the caller removes its
  // bot first and never touches the client again. A slow client gets everything the database
  // delivers ms late (0: on time again). A restarted service is killed with -9 and started again
  // on the same port and data; the clients reconnect by themselves.
  virtual bool dropConnection(SimClient& c, std::string& error);
  virtual bool kill(SimClient& c, std::string& error);
  virtual bool setSlow(SimClient& c, int64_t ms, std::string& error);
  virtual bool restartService(std::string& error);
};

}  // namespace tarvola::sim
