#pragma once
// The end of a game at the table, on every client: the hand scored and settled from the final
// record (the last "chEnd"), or the abandon settled ("abb"), then the room screen with the
// scoreboard. The maths is game/rules/ (punteggioMano, resocontoAbbandono, the counters); this
// applies it once per game and makes the writes:
//
//   every client   its coins, respect and counters through the profile save, its ranking entry
//                  classifica/<utente>/v = -risp, the pending penalty back to 0
//   the host       at a hand's end, the room's results: every ptCum, mnt, pnt, del and pub
//   the abandoner  after an abandon, the same keys and every cG "" (the host writes nothing then)
//
// The room writes are conditional on the record still being this game's (and, for the abandon,
// on the record naming this client as the one who abandoned), so a late write never lands on the
// next game.
#include <memory>
#include <optional>
#include <string>

#include "game/room_record.h"
#include "game/scoreboard.h"
#include "game/table_game_host.h"

namespace tarvola::game {

class FineMano {
 public:
  explicit FineMano(TableGameHost& host);
  ~FineMano();
  FineMano(const FineMano&) = delete;
  FineMano& operator=(const FineMano&) = delete;

  // The table set-up of a new game: nothing of it is settled yet; an interstitial starts loading
  // when none is loaded.
  void nuovaPartita(const std::string& stanza, int idPartita, bool host);

  // The hand's last "chEnd" (every hand empty): scores the hand from the record's taken cards,
  // applies the settlement (running totals, coins, respect, counters), saves the profile and the
  // ranking entry, and on the host writes the room's results. False, doing nothing, when this game
  // is already settled (the record delivered again, or an abandon settled it).
  bool chiudiMano(const RecordStanza& r);
  // "abb": the abandon settlement (the offline player `Off` pays, or the abandoning `Abb`; "_err"
  // moves nothing), applied as above without counters; the client named in `Abb` writes the room's
  // keys. False when this game is already settled.
  bool abbandono(const RecordStanza& r);

  // Leaving the table once the game is settled: the room screen with the scoreboard of this result,
  // the final sound (not after an abandon), and an interstitial 1000 ms later (always after an
  // abandon, else with a chance of 0.7). Nothing when nothing was settled.
  void lasciaIlTavolo();

  // `controllatoPunteggi`: this game has been settled.
  bool controllatoPunteggi() const { return controllato_; }
  // The last result settled here (kept after the table is left).
  const std::optional<RisultatoPartita>& risultato() const { return risultato_; }

 private:
  // Steps common to both endings: totals, coins, respect, the profile save, the ranking entry.
  void applica(const RecordStanza& r, const std::map<std::string, int>& resoconto);
  // The room's end-of-game keys, written only while the conditions hold.
  void scriviFinePartita(const RecordStanza& r, const PathValues& condizioni, bool abbandono);

  TableGameHost& host_;
  std::string stanza_;
  int idPartita_ = -1;
  bool sonoHost_ = false;
  bool controllato_ = false;
  bool lasciato_ = false;
  std::optional<RisultatoPartita> risultato_;
  std::map<std::string, int> moneteGiocatori_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::game
