#pragma once
// The play of a hand, from the first "stPt" to the end of the hand or an abandon: a part of the
// table's game (game/table_game.h), which owns one and hands it the records of the play states.
//
//   "stPt"   every card played: the table cards, the turn, the announcements (the call, the
//            partner, a special game), the play button for the player whose turn it is with the
//            playable cards marked; at the first "stPt" each client removes what the bidding
//            left in the record. When the turn is back with the trick's leader and every card
//            is down, every client gathers the trick towards its winner and the leader alone
//            books it: one update "chEnd", written only while the record still holds that
//            trick (the database decides, so a trick is booked once however often its record
//            arrives).
//   "chEnd"  2500 ms later the winner leads; after the last trick the hand ends (the monte
//            went to the last trick's winner) and every client goes back to the room.
//   "abb"    a player closed the table: every client settles and goes back to the room. The
//            abandon is written only while the record is still in the game state its writer
//            saw, so of two players abandoning at once exactly one abandon is written; the
//            other is told and settles from the record like everybody else.
//
// The turn's inactivity timer and seat ring are the table's (game/turn_timers.h): the play opens
// them with the turn and stops them with the card, at the trick's end and when the table is left.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/room_record.h"
#include "game/rules/table_view.h"
#include "game/table_game_host.h"

namespace tarvola::game {

class TableGame;

namespace testi {
inline constexpr const char* kTocaPrima = "Tocca prima la carta che vuoi giocare, poi premi Gioca Carta";
inline constexpr const char* kCarteATerra = "Non puoi guardare le carte prese mentre ci sono carte a terra";
inline constexpr const char* kPartitaChiusa = "La partita è stata chiusa";
inline constexpr const char* kErroreAbbandono = "C'è stato un errore, abbandona il tavolo senza penalità";
inline constexpr const char* kOfflinePaga = " è offline.\nTerminando la partita pagherà partita doppia";
inline constexpr const char* kAbbandonoGiaScritto = "Il tavolo è già stato chiuso da un altro giocatore";
inline constexpr const char* kHaiPreso = "Hai preso tu!";
inline constexpr const char* kHaiPresoTurno = "Hai preso tu!\nÈ il tuo turno";
inline constexpr const char* kHaiPresoStato = "Hai preso tu! È il tuo turno";
}  // namespace testi

// The timings of the play (ms).
inline constexpr int64_t kRaccoltaMs = 2200;      // the trick gathered towards its winner
inline constexpr int64_t kProssimoTurnoMs = 2500; // the winner leads after "chEnd"
inline constexpr int64_t kUscitaMs = 2200;        // the room after the last trick
inline constexpr int64_t kUscitaMonteMs = 5200;   // the same in a monte game (the monte is shown)

// The called card as the announcement names it ("la maniglia di coppe"); "" for another code.
std::string nomeCartaChiamata(const std::string& cmpC);

class TablePlay {
 public:
  TablePlay(TableGameHost& host, TableGame& gioco);
  ~TablePlay();
  TablePlay(const TablePlay&) = delete;
  TablePlay& operator=(const TablePlay&) = delete;

  // A fresh table (the set-up): the play state emptied, the buttons attached.
  void entra();
  // Every timer of the play stops (the table is left).
  void esci();

  // The play states of the record.
  void statoStPt(const RecordStanza& r);
  void statoChEnd(const RecordStanza& r);
  void statoAbb(const RecordStanza& r);
  // The record names another game (or the room has gone): the table is left with "La partita è
  // stata chiusa".
  void partitaScaduta();

  // ---- the buttons -------------------------------------------------------------------------
  void fcmdGiocaCarta();
  void fcmdMostraPrese();
  void fcmdMostraMonte();
  void fcmdAbbandona();        // the settings panel's abandon button: the dialog in its form
  void fcmdAbbandonaTavolo();  // the dialog's abandon: one read of `id`, then the abandon

  // ---- the turn (its timers are the table's, game/turn_timers.h) ----------------------------
  // The turn ring on the seat of `nome` alone, started afresh (a new trick).
  void impostaTimerSuUtente(const std::string& nome);
  // Redraws the seats from the local state and the record.
  void setInterfacciaMano(const RecordStanza& r);
  // The trick on the table gathers towards the winner's place; 2200 ms later the places return.
  void animazionePresa(const std::string& vincitore);
  void terminaAnimazionePrese();

  // ---- what the play has seen (tests, the hand's end) ---------------------------------------
  const std::map<std::string, std::string>& carteATerra() const { return carteATerra_; }
  const std::map<std::string, std::vector<std::string>>& cPrs() const { return cPrs_; }
  const Nomi& sqA() const { return sqA_; }
  const Nomi& sqB() const { return sqB_; }
  const std::string& cmp() const { return cmp_; }
  const std::string& tPt() const { return tPt_; }
  bool primoTurno() const { return primoTurno_; }
  bool manoFinita() const { return controllatoPunteggi_; }
  bool stoAbbandonando() const { return stoAbbandonando_; }
  bool animazionePresaInCorso() const { return animazioneInCorso_; }
  const std::string& ultimoVincitore() const { return ultimoVincitore_; }
  int preseScritte() const { return preseScritte_; }
  int abbandoniScritti() const { return abbandoniScritti_; }
  // The record of the last state handled.
  rules::VistaTavolo vista() const;

 private:
  // A write of the game: only while the record is still this game in one of the given states
  // (the state last seen first). When another write moved the record to another of those
  // states, the write is tried again for it; fatto(applied, found) at the end.
  // `altre`: further conditions (the turn the write was made for).
  void scriviInGioco(const Aggiornamento& valori, std::vector<std::string> stati, const PathValues& altre,
                     std::function<void(bool applied, const PathValues& found)> fatto, int tentativi = 3);
  void presaCompleta(const RecordStanza& r);
  // The cards on the table, as one key: a trick is handled once.
  std::string chiavePresa() const;
  void apriTurno();
  void chiudiTurno();
  void annunci(const RecordStanza& r);
  // The last trick: settled by the hand's end (game/hand_end.h), then the way back to the room.
  void fineDellaMano(const RecordStanza& r);
  void contaStatistica(const std::string& chiave);
  void lasciaIlTavolo();
  void mostraBottone(const char* nome, bool mostra);
  bool attivo(const char* nome) const;
  bool mioTurno() const;
  bool manoVuota() const;
  void copiaPrese(const RecordStanza& r);
  void copiaLati(const RecordStanza& r);

  TableGameHost& host_;
  TableGame& gioco_;
  std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);

  std::map<std::string, std::string> carteATerra_;
  std::map<std::string, std::vector<std::string>> cPrs_;
  Nomi sqA_, sqB_;
  std::vector<std::string> monte_;
  std::string isCmp_, cmp_, cmpC_, Ch_, tPt_;
  bool primoTurno_ = true;
  bool controllatoPunteggi_ = false;
  bool compagnoAvvisato_ = false;
  bool solaAvvisata_ = false;
  bool stoAbbandonando_ = false;
  bool finita_ = false;  // settled and leaving (the last trick or an abandon)
  bool animazioneInCorso_ = false;
  std::string presaVista_;  // the last complete trick handled (its cards), so a repeat is not
  std::string ultimoVincitore_;
  int preseScritte_ = 0;
  int abbandoniScritti_ = 0;

  TimerHandle turnoVincitore_, fineRaccolta_, suonoPresa_, prossimoTurno_, mostraMonte_, uscita_;
};

}  // namespace tarvola::game
