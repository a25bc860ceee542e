#pragma once
// A bot at the table: it looks at its own App's table as a player would and taps the same
// controls a person taps (the bidding buttons, the cards of its hand, the choosers, the play
// button, the volunteer button), never writing anything itself. So every game a bot plays runs
// the real table: the same checks, the same writes, the same races.
//
//   BotPlayer bot(host, {.seed = 7, .pensaMs = 1200});
//   bot.avvia();       // looks every 250 ms of the App's clock; one action per look
//
// What it decides comes from game/bot/strategy.h; the host (the App, or a test's client) says
// what shows on its screen and taps for it.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/bot/strategy.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"

namespace tarvola::game {
class TableGame;
}
namespace tarvola::table {
class TableWidgets;
}

namespace tarvola::bot {

// What the bot needs from the App it plays in. Only app/ (and the tests' clients) implement it.
class BotHost {
 public:
  virtual ~BotHost() = default;
  virtual EventLoop& loop() = 0;
  // The table's game and widgets while the table screen shows; nullptr otherwise.
  virtual game::TableGame* tavolo() = 0;
  virtual table::TableWidgets* widgets() = 0;
  // A control of the screen that shows, by name (nullptr when missing).
  virtual DisplayObject* control(std::string_view nome) = 0;
  // A finger's tap on o: false when o is hidden or covered.
  virtual bool tap(DisplayObject* o) = 0;
  virtual std::string utente() const = 0;
};

struct BotSettings {
  uint32_t seed = 1;
  // How long the bot looks at a new situation before it acts (ms of the App's clock): a person's
  // pace in the app, 0 in the simulator. With pensaMaxMs above it, each new situation takes a
  // pause drawn between the two, as a person is quicker with an obvious card than a close call.
  int pensaMs = 1200;
  int pensaMaxMs = 0;
};

class BotPlayer {
 public:
  static constexpr int kPassoMs = 250;

  BotPlayer(BotHost& host, BotSettings settings);
  ~BotPlayer();
  BotPlayer(const BotPlayer&) = delete;
  BotPlayer& operator=(const BotPlayer&) = delete;

  void avvia();
  void ferma();
  // One look at the table: at most one tap, or the start of the thinking time before it.
  void guarda();

  // Taps made so far, and the last decision (for the logs and the tests).
  int tocchi() const { return tocchi_; }
  const std::string& ultimaDecisione() const { return ultima_; }

 private:
  // The next tap the table asks for, or nullptr; `cosa` names it.
  DisplayObject* prossimoTocco(std::string& cosa);
  DisplayObject* toccoAsta(game::TableGame& t, std::string& cosa);
  DisplayObject* toccoMonte(game::TableGame& t, table::TableWidgets& w, std::string& cosa);
  DisplayObject* toccoCompagno(game::TableGame& t, table::TableWidgets& w, std::string& cosa);
  DisplayObject* toccoGioco(game::TableGame& t, table::TableWidgets& w, std::string& cosa);
  // Shown up to the root and faded in (the table's buttons ignore taps at opacity 0.2 or less).
  bool pronto(const DisplayObject* o) const;
  // A tap was made: counted, and a declaration's first tap remembered for its second.
  void fatto(const std::string& cosa);
  DisplayObject* bottone(const char* nome);
  double dado();
  // The thinking time for the next new situation.
  int pausa();

  BotHost& host_;
  BotSettings settings_;
  std::mt19937 engine_;
  // The pauses draw from their own sequence, so a seed makes the same decisions at any pace.
  std::mt19937 ritmo_;
  TimerHandle passo_, pensa_;
  std::string inAttesa_;  // the situation the thinking time is for
  std::string ultima_;
  int tocchi_ = 0;
  // The declaration in progress (its first tap made), so the second one follows.
  std::string dichiarazione_;
  // The trump card of the hand whose bidding the bot has decided, and what it decided.
  std::string manoDecisa_;
  Puntata puntata_ = Puntata::Passa;
  Scambio scambio_;
  bool scambioScelto_ = false;
};

}  // namespace tarvola::bot
