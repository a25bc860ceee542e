#pragma once
// RoomHost: what the rooms subsystem needs from the App that hosts it. Only the App implements it
// (app/app_room_host.cc). The lobby, the start and the venues reach the database, the loop, the
// interface services, the navigation, the user's name, coins and friends, and the controls of the
// room and venues screens through here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/scoreboard.h"
#include "platform/database.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"
#include "platform/local_store.h"

namespace tarvola::rooms {

// What the table receives when a game starts: the room, the game's id and the seating order. Every
// member's client hands it over once, on the table screen laid out for ord.size() players; the
// table then follows the record itself, from the start's values on.
struct TableStart {
  std::string stanza;          // the room (its host's name)
  int idPartita = 0;           // the game's id: the table acts only on records with this id
  std::vector<std::string> ord;
  bool host = false;           // this client is the host (it deals)
};

class RoomHost {
 public:
  virtual ~RoomHost() = default;

  // Platform services of this client.
  virtual Database& database() = 0;
  virtual EventLoop& loop() = 0;
  virtual TweenEngine& tweens() = 0;
  virtual LocalStore& store() = 0;
  virtual double random() = 0;  // uniform in [0, 1)
  virtual bool ios() const = 0;
  virtual void setStatusBarDark() = 0;

  // Interface services.
  virtual void msgBox(const std::string& text) = 0;
  virtual void mostraLoading(bool show) = 0;
  virtual void console(std::string_view line) = 0;
  virtual void suonoEntrato() = 0;
  virtual void suonoUscito() = 0;
  virtual void fermaTimerScadendo() = 0;
  virtual void vibraTurno() = 0;
  // The leave-room confirmation `confermaUscita` with its two actions.
  virtual void confermaUscita(std::function<void()> esci, std::function<void()> rimani) = 0;
  virtual void chiudiConfermaUscita() = 0;

  // Navigation and the app-wide fields the rooms read and write.
  virtual bool suSchermoStanza() const = 0;  // the room screen shows
  // Enters the room screen so that its set-up runs, also when it already shows (through the
  // blank screen).
  virtual void vaiAllaStanza() = 0;
  virtual void vaiAlMainMenu() = 0;
  virtual std::string utente() const = 0;
  virtual std::string stanza() const = 0;
  virtual void setStanza(const std::string& stanza) = 0;
  virtual int monete() const = 0;                      // the user's coins (the profile's working copy)
  // A presence time `t` (oL/t, whole seconds) says online: recent enough, and not an offline code.
  virtual bool online(int64_t t) const = 0;
  virtual std::vector<std::string> amici() const = 0;  // the friends list, {""} when none
  // The table's side of the start: the App goes to the table screen for start.ord.size() players
  // and hands the start to the table.
  virtual void alTavolo(const TableStart& start) = 0;
  // Friend requests from a player row (the friends subsystem sends them).
  virtual void inviaRichiestaAmicizia(const std::string& nome) = 0;
  // The room chat's line changed (the chat reads it; called while the lobby follows `m`).
  virtual void msgInStanza(const Snapshot& m) = 0;
  // The friend list's room form was opened (the friends subsystem refreshes its requests and
  // order), and the member list changed (it marks the friends who are in the room).
  virtual void amiciMostrati() = 0;
  virtual void giocatoriAggiornati() = 0;

  // Controls of the current screen, then of the outermost layer: "a/b" finds "a" at any depth,
  // then "b" among its direct children. nullptr when missing.
  virtual DisplayObject* control(std::string_view path) const = 0;
  // Opens the end-of-game scoreboard over the room screen on this result: the last game, or the
  // room's running totals; its ready toggle shows on the frame given (1 not ready, 2 ready).
  virtual void mostraPunteggi(const game::RisultatoPartita& risultato, bool totali, int framePronto) = 0;
  // The start overlay's coin animation (`starting/moneta`).
  virtual void animazioneInizio(bool play) = 0;
  // A venue row for the venues list, built by the venues screen (class `elPub`).
  virtual std::shared_ptr<DisplayObject> rigaLocale(const std::string& host, int mod, int pst, int g,
                                                    const std::string& max) = 0;
  // The same row showing the venue's new values (its size does not change).
  virtual void aggiornaRigaLocale(DisplayObject& row, int mod, int pst, int g, const std::string& max) = 0;
};

}  // namespace tarvola::rooms
