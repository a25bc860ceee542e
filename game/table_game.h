#pragma once
// The table's game: the table's state from the start of a game, driven by the room record
// `stanza/<host>`. Every client at the table runs one; the App owns it and hands it each start.
//
//   entra(partenza)      the table set-up: status line, the start check 4000 ms later, the
//                        subscription to the record (records of another game's id are not ours)
//   "start"              the host deals (iniziaPartita), once: the write is conditional on the
//                        record still being this game's "start" (docs/table.md)
//   "call"               every client opens the hand: its cards, the trump view, the table suit
//                        sign, the turn on the seats, then the deal animation and the timed
//                        fade-in of the table's buttons
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/hand_end.h"
#include "game/room_record.h"
#include "game/table_game_host.h"

namespace tarvola::game {

// What the table receives when a game starts.
struct Partenza {
  std::string stanza;  // the room (its host's name)
  int idPartita = 0;   // the game's id
  Nomi ord;            // the seating order
  bool host = false;   // this client is the host (it deals)
};

namespace testi {
inline constexpr const char* kStaPerCominciare = "La partita sta per cominciare!";
inline constexpr const char* kErroreInizio = "C'è stato un errore, abbandona il tavolo senza pagare alcuna penalità";
inline constexpr const char* kErroreStato = "Errore, abbandona da impostazioni";
inline constexpr const char* kTuoTurno = "È il tuo turno";
inline constexpr const char* kHaiChiamato = "Hai chiamato!";
}  // namespace testi

// The table's buttons that the end of the deal animation fades in, with their delays (s).
struct BottoneTavolo {
  const char* nome;
  double ritardo;
};
inline constexpr BottoneTavolo kBottoniTavolo[] = {
    {"cmdImpostazioniTavolo", 1.3}, {"cmdMsg", 1.3},        {"cmdChiama", 1.3},      {"cmdSola", 1.3},
    {"cmdColonna", 1.4},            {"cmdPassa", 1.4},      {"cmdChiVuole", 1.5},    {"cmdSpecial", 1.5},
    {"cmdPoverella", 1.5},          {"cmdMostraMonte", 1.6}, {"cmdMostraPrese", 1.7}};
// The bidding buttons of the player whose turn it is.
inline constexpr const char* kBottoniTurno[] = {"cmdChiama", "cmdPassa", "cmdSola", "cmdColonna", "cmdChiVuole"};

// Packets of the deal animation for n players (0 for a cell that never occurs).
int pacchettiAnimazione(int n, bool isCmp);

class TableGame {
 public:
  explicit TableGame(TableGameHost& host);
  ~TableGame();
  TableGame(const TableGame&) = delete;
  TableGame& operator=(const TableGame&) = delete;

  // The table set-up, on entering the table screen for the game started.
  void entra(const Partenza& partenza);
  // Stops following the room (the main menu, the game closed).
  void esci();

  // Deals a new hand for the record's seating order and mode and writes it as one update, only
  // while the record is still this game's "start" (the database decides; a second trigger, here
  // or on another client, writes nothing).
  void iniziaPartita();

  // The bidding buttons of the turn (their taps). Each does nothing while its button is faded
  // out (the deal animation) or when it is not this player's turn; each writes only if the
  // record is still at the turn it acted on (the database decides), so a step that another
  // client's write overtook writes nothing.
  void fcmdPassa();
  void fcmdChiama();

  // The end of the game: the settlement of the last "chEnd" or of "abb", then the room screen.
  FineMano& fineMano() { return fineMano_; }
  const FineMano& fineMano() const { return fineMano_; }

  const std::optional<Partenza>& partenza() const { return partenza_; }
  // The latest record of this game, once delivered.
  const std::optional<RecordStanza>& record() const { return record_; }
  int recordRicevuti() const { return ricevuti_; }
  // A record of another game arrived: the table no longer follows the room.
  bool scaduta() const { return scaduta_; }
  const std::string& statoLinea() const { return statoLinea_; }
  // Deals this client wrote (the database applied them).
  int distribuzioniScritte() const { return distribuzioniScritte_; }

  // The hand state, as the record's "call" left it.
  const std::vector<std::string>& cMan() const { return cMan_; }
  const std::string& dM() const { return dM_; }
  char trf() const { return trf_; }
  const std::string& trionfoMostrato() const { return trionfoMostrato_; }
  bool primaAnimazioniCarteFatta() const { return primaAnimazioniCarteFatta_; }
  bool animazioneInCorso() const { return animazioneInCorso_; }
  bool hoPassato() const { return hoPassato_; }

 private:
  void statoGiocatoriCambiato(const RecordStanza& r);
  // Deals a hand for the record's players and mode with first bidder PrP, written only while
  // every condition holds.
  void distribuisci(const std::string& PrP, const PathValues& condizioni);
  // A write of the player whose turn it is: only while the record is still at that turn. poi runs
  // once it is written, superata when another write overtook the turn (nothing written).
  void scriviTurno(const PathValues& valori, std::function<void()> poi = {}, std::function<void()> superata = {});
  // The control shows and has faded in (opacity above 0.2).
  bool attivo(const char* nome) const;
  void mostraBottoniTurno(bool mostra);
  void statoCall(const RecordStanza& r);
  void controlloInizio();
  void initAnimazione();
  void terminaAnimazione();
  void setStato(const std::string& text);
  bool isCmp() const;

  TableGameHost& host_;
  FineMano fineMano_{host_};
  std::optional<Partenza> partenza_;
  std::optional<RecordStanza> record_;
  int ricevuti_ = 0;
  bool scaduta_ = false;
  SubscriptionId sub_;
  TimerHandle controllo_, avvioAnimazione_, fineAnimazione_;

  std::string statoLinea_;
  int distribuzioniScritte_ = 0;
  bool distribuzioneChiesta_ = false;
  std::vector<std::string> cMan_;
  std::string dM_, primoDiMano_, PrP_;
  char trf_ = '\0';
  std::string trionfoMostrato_;
  bool primaAnimazioniCarteFatta_ = false;
  bool hoPassato_ = false;
  bool chiamataAvvisata_ = false;
  bool liscioScritto_ = false;
  bool animazioneInCorso_ = false;
};

}  // namespace tarvola::game
