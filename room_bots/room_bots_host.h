#pragma once
// What the room's bots need from the App that seats them. Only app/ implements it
// (app/app_room_bots_host.h and app/bot_apps.h).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/bot/bot_player.h"
#include "platform/database.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"
#include "platform/local_store.h"

namespace tarvola::room_bots {

// One bot's own App: headless, in the host's process, on the host's loop, with a database
// connection and an account of its own. It is driven only through what a person could do on its
// screens (taps and typing), plus the guest's join of the room it is seated in.
class BotApp {
 public:
  virtual ~BotApp() = default;
  // What the bot's table player looks at and taps.
  virtual bot::BotHost& giocatore() = 0;
  virtual int schermata() const = 0;
  // The signed-in user's name once the main menu has loaded its profile; "" before.
  virtual std::string utente() const = 0;
  // A finger's tap on the control at path of the App's screen (false: missing, hidden or covered).
  virtual bool tocca(std::string_view path) = 0;
  // Types text into the field at path (its restriction and limits apply).
  virtual bool scrivi(std::string_view path, std::string_view text) = 0;
  // The message box's text while it shows in full ("" otherwise, also while it fades in or out),
  // and a tap that closes it.
  virtual std::string messaggio() const = 0;
  virtual void chiudiMessaggio() = 0;
  // What the message box says, where the bot acts on it: its registration's name is taken, or its
  // stored login is gone.
  enum class Avviso { Altro, NomePreso, AccessoScaduto };
  virtual Avviso avviso() const = 0;
  // Joins the room of host `stanza` as a guest, after the checks an invitation's acceptance makes.
  virtual void entraNelLocale(const std::string& stanza) = 0;
  // The bot's own ready flag as its lobby last read it ("si", "no"; "" when it has no entry).
  virtual std::string pronto() const = 0;
  // The App closes, as its window closing would (presence "closed"); it is destroyed after.
  virtual void chiudi() = 0;
};

class RoomBotsHost {
 public:
  virtual ~RoomBotsHost() = default;

  virtual EventLoop& loop() = 0;
  virtual Database& database() = 0;
  // The host's own local store: it keeps the names of the bots' accounts, by place.
  virtual LocalStore& store() = 0;
  virtual double random() = 0;  // uniform in [0, 1)
  virtual void console(std::string_view line) = 0;

  // A new bot App for place `posto` (1..7), whose stored login is `utente` ("" for a bot not
  // registered yet): it starts at once. nullptr when this App cannot seat bots (no way to open a
  // connection for one).
  virtual std::unique_ptr<BotApp> creaBot(int posto, const std::string& utente) = 0;
  virtual bool puoCreareBot() const = 0;

  // The room as the host's lobby shows it.
  virtual std::string stanza() const = 0;    // "" when in no room
  virtual bool proprietario() const = 0;     // this user hosts the room that shows
  virtual bool suSchermoStanza() const = 0;
  virtual bool partitaInCorso() const = 0;   // the start countdown runs or the game is on
  virtual int massimo() const = 0;           // the room's maximum of players
  virtual std::vector<std::string> giocatori() const = 0;  // the members, as the rows show them
  // A control of the room screen ("g3/bot"), nullptr when missing.
  virtual DisplayObject* control(std::string_view path) const = 0;
};

}  // namespace tarvola::room_bots
