#pragma once
// What the table's game needs from the App that hosts it, and nothing more: the database, the
// loop and the tweens, the random source, the user's name and the developer switch, the idle
// mark, the table screen with its widgets and buttons, the status line, the message box, the
// table message queue, the sounds and vibrations and the console; and for the end of a game the
// local store, the profile, the final jingle, the room screen with its scoreboard and the
// interstitial. Only app/ implements it (app/table_entry.*).
#include <string>
#include <string_view>

#include "game/rules/counters.h"
#include "game/rules/settlement.h"
#include "game/scoreboard.h"
#include "game/table/table_widgets.h"
#include "platform/database.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"
#include "platform/local_store.h"

namespace tarvola::game {

class TableGameHost {
 public:
  virtual ~TableGameHost() = default;

  virtual Database& database() = 0;
  virtual EventLoop& loop() = 0;
  virtual TweenEngine& tweens() = 0;
  virtual double random() = 0;  // uniform in [0, 1)
  virtual std::string utente() const = 0;
  // The developer test switch: two cards per player.
  virtual bool modoTest() const = 0;
  // The app-wide idle mark `offLineAlTavolo` (the presence heartbeat stays silent while set).
  virtual bool offLineAlTavolo() const = 0;
  virtual void setOffLineAlTavolo(bool on) = 0;

  // The table screen for n players (3 to 8); nothing when it already shows.
  virtual void vaiAlTavolo(int n) = 0;
  // The widgets of the table screen that shows, nullptr on any other screen.
  virtual table::TableWidgets* widgets() = 0;
  // A control of the table screen by name (the table's buttons), nullptr when missing.
  virtual DisplayObject* control(std::string_view name) const = 0;
  // The status line under the play area.
  virtual void setStato(const std::string& text) = 0;
  virtual void msgBox(const std::string& text) = 0;
  // The table message queue `msgBoxTav`: texts in capitals, one after another.
  virtual void msgBoxTav(const std::string& text) = 0;
  // A text of the queue that no longer holds goes (at once when it is showing).
  virtual void ritiraMsgBoxTav(const std::string& text) = 0;
  enum class Suono { Sel, Chiamata, Liscio, Sola, Colonna, ChiVuole, Gioca, Presa };
  virtual void suona(Suono suono) = 0;
  enum class Vibrazione { Turno, Sola, Impatto };
  virtual void vibra(Vibrazione vibrazione) = 0;
  virtual void console(std::string_view line) = 0;

  // The end of a game (game/hand_end.h).
  virtual LocalStore& store() = 0;  // the pending penalty `penalita`, the stored user `utente`
  // The user's profile, as the accounts keep it: the coins, the counters (respect `risp` among
  // them), and the save that writes both into the user record.
  virtual int monete() const = 0;
  virtual void setMonete(int monete) = 0;
  virtual rules::Statistiche& statistiche() = 0;
  // The user takes a place in the rankings (a bot's account never does).
  virtual bool inClassifica() const = 0;
  virtual void salvaProfilo() = 0;
  // The room was public before this game: the end-of-game write makes it public again (pub 2).
  virtual bool localeEraPubblico() const = 0;
  // The final jingle of a game.
  virtual void suonoFinale(rules::SuonoFinale suono) = 0;
  // The room screen again after a game (the lobby follows the room from there), with the
  // scoreboard open on this result; the room keeps it for its scoreboard buttons.
  virtual void tornaAllaStanza(const RisultatoPartita& risultato) = 0;
  // The interstitial slot: loaded or not, a new load, and showing it when loaded and when it stands
  // in nobody's way (kept for a later game otherwise).
  virtual bool interCaricato() const = 0;
  virtual void caricaInter() = 0;
  virtual void mostraInter() = 0;

  // ---- the play ----------------------------------------------------------------------------
  // Empties the table message queue and fades out the text on show (a card played).
  virtual void svuotaMessaggiTav() = 0;
  // Leaves a game that has been closed: the main menu (which reloads the profile) and the message
  // "La partita è stata chiusa".
  virtual void chiudiPartita() = 0;
};

}  // namespace tarvola::game
