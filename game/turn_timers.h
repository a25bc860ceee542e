#pragma once
// The turn timers of the table, shared by the bidding and the play:
//
//   the inactivity timer (this client only): avviaInattivita() (re)arms it with 60000 ms whenever
//   it becomes the local player's turn and on the actions that keep the turn (chiama, colonna,
//   chi vuole); annullaInattivita() on the actions that end it. When it fires, nonTiroDaTempo()
//   marks the player idle: 502 into its presence time `users/<utente>/oL/t` (when the local
//   store names a user), `offLineAlTavolo` set (the heartbeat then stays silent), and again every
//   2000 ms until the player acts. aggiornaPresenza() is that next action: while marked, it
//   writes the current time in whole seconds and clears the mark.
//
//   the seat ring (every client): turno(nome) runs the 61 s ring on the seat of the player whose
//   turn it is and stops it on every other seat. The ring restarts only when the turn moves to
//   another player (a record that changes something else leaves it running), or when asked with
//   riparti (a new hand, a new trick). fermaTurni() stops every ring.
#include <functional>
#include <string>

#include "game/table_game_host.h"

namespace tarvola::game {

inline constexpr int kInattivitaMs = 60000;
inline constexpr int kRipetiInattivoMs = 2000;
inline constexpr int kCodiceInattivo = 502;

class TurnTimers {
 public:
  explicit TurnTimers(TableGameHost& host) : host_(host) {}
  ~TurnTimers() { annullaInattivita(); }
  TurnTimers(const TurnTimers&) = delete;
  TurnTimers& operator=(const TurnTimers&) = delete;

  void avviaInattivita();
  void annullaInattivita();
  bool inattivitaAttiva() const { return inattivita_.active(); }
  void nonTiroDaTempo();
  void aggiornaPresenza();
  // Called after each idle write of nonTiroDaTempo (the play may add its own duties).
  std::function<void()> onInattivo;

  void turno(const std::string& nome, bool riparti = false);
  void fermaTurni();
  // The player whose seat ring runs, "" for none.
  const std::string& turnoDi() const { return turnoDi_; }

 private:
  TableGameHost& host_;
  TimerHandle inattivita_;
  std::string turnoDi_;
};

}  // namespace tarvola::game
