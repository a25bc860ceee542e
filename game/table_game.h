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
//                        fade-in of the table's buttons; then every bidding change under it
//                        (passes, a call and its chooser, a poverella and its re-deal, the liscio)
//   "wsl"                a sola, colonna or chi vuole is being announced
//   "stPt"               the play (see the play's files); here only the chi vuole's wait for a
//                        volunteer, a poverella before the first card, the poverella button
//
// The bidding's buttons and the declarations are in table_bidding.cc, the monte exchange and the
// companion choice in table_choosers.cc, the turn timers in turn_timers.h. docs/table.md says how
// every write is made only for the step it was made for.
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/hand_end.h"
#include "game/room_record.h"
#include "game/rules/settlement.h"
#include "game/table_game_host.h"
#include "game/turn_timers.h"
#include "game/table_play.h"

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
inline constexpr const char* kStriscio = "Striscio!";
inline constexpr const char* kLiscio = "LISCIO!";
inline constexpr const char* kNuovaPartita = "Inizia una nuova partita";
inline constexpr const char* kHaiPoverella = "hai chiamato la poverella!";
inline constexpr const char* kHaPoverella = " ha chiamato la poverella!";
inline constexpr const char* kAvvisoSola = "Attenzione! Premi nuovamente per la sola!";
inline constexpr const char* kAvvisoColonna = "Attenzione! Premi nuovamente per la colonna!";
inline constexpr const char* kAvvisoChiVuole = "Attenzione! Premi nuovamente per il chi vuole giocare!";
inline constexpr const char* kNoColonna = "Non puoi chiamare la colonna";
inline constexpr const char* kToccaPerGiocare = "Tocca il pulsante se vuoi giocare la prima carta";
inline constexpr const char* kAttesaVolontario = "In attesa di chi gioca";
inline constexpr const char* kMonteSbagliato =
    "Attenzione, non hai fatto bene il monte o non hai preso neanche una carta";
inline constexpr const char* kScegliManiglia = "Devi prima scegliere la maniglia da chiamare";
inline constexpr const char* kManigliaInMano = "Non puoi chiamare una maniglia che hai in mano";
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
// Every bidding button: the turn's, special and poverella.
inline constexpr const char* kBottoniAsta[] = {"cmdChiama",   "cmdPassa",   "cmdSpecial", "cmdPoverella",
                                               "cmdSola",     "cmdColonna", "cmdChiVuole"};
// The declarations that need two taps.
inline constexpr const char* kBottoniSpeciali[] = {"cmdSola", "cmdColonna", "cmdChiVuole"};
// The announced special games: "wsl" then, 2000 ms later, the declarer's "stPt".
inline constexpr int kRitardoDichiarazioneMs = 2000;
inline constexpr int kRipetiWslMs = 700;

// Packets of the deal animation for n players (0 for a cell that never occurs).
int pacchettiAnimazione(int n, bool isCmp);
// Upper case, as the seats and the trump view show names.
std::string maiuscolo(std::string s);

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
  // Out of turn too, for a player who has not passed, until somebody calls: special shows or
  // hides the three declarations; each of them needs two taps (the first only warns).
  void fcmdSpecial();
  void fcmdSola();
  void fcmdColonna();
  void fcmdChiVuole();
  // Any holder of the poverella who has not passed, until the first card is on the table (not in a
  // liscio or an announced special game): the first bidder moves on and the host deals again.
  void fcmdPoverella();
  // A chi vuole giocare waits for a volunteer: the first to tap leads (the database decides).
  void fcmdGiocoIo();
  // The choosers' confirmations (the caller's client).
  void fcmdConfermaMonte();
  void fcmdConfermaCompagno();

  // The end of the game: the settlement of the last "chEnd" or of "abb", then the room screen.
  FineMano& fineMano() { return fineMano_; }
  const FineMano& fineMano() const { return fineMano_; }
  // The play of the hand (game/table_play.h), from the first "stPt" on.
  TablePlay& gioco() { return play_; }
  const TablePlay& gioco() const { return play_; }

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
  const std::vector<std::string>& monte() const { return monte_; }
  const std::string& primoDiMano() const { return primoDiMano_; }
  bool stoFacendoMonte() const { return stoFacendoMonte_; }
  const std::vector<std::string>& cartaDaPrendereDalMonte() const { return cartaDaPrendereDalMonte_; }
  const std::vector<std::string>& cartaDaMettereNelMonte() const { return cartaDaMettereNelMonte_; }
  TurnTimers& timers() { return timers_; }

  // The poverella button by the record: shown to a holder who has not passed while the hand
  // allows one (the play states call it too, until the first card is down).
  void aggiornaBottonePoverella(const RecordStanza& r);
  // The hand-type banner (liscio, or the special game), once per hand.
  void mostraBannerTipo(const RecordStanza& r);

 private:
  // The play works on the hand state that the bidding leaves (the hand, the turn, the leader).
  friend class TablePlay;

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
  void statoWsl();
  // stPt of a chi vuole giocare before a volunteer has taken the lead.
  void statoAttesaVolontario(const RecordStanza& r);
  // A record carrying a poverella: the message once, the choosers closed, the host's re-deal.
  void statoPoverella(const RecordStanza& r);
  // A new hand arrived (a new trump card): the per-hand state back to its start.
  void nuovaMano(const RecordStanza& r);
  void mostraBottoni(std::span<const char* const> nomi, bool mostra);
  void mostraBottoni(std::initializer_list<const char*> nomi, bool mostra) { mostraBottoni({nomi.begin(), nomi.size()}, mostra); }
  bool visibile(const char* nome) const;
  // The conditions of a write made in the bidding of the hand on screen: this game, "call", the
  // hand's trump card, no poverella.
  PathValues condizioniAsta() const;
  // sola, colonna, chi vuole: the second tap writes "wsl"; 2000 ms later the play starts.
  void dichiara(const std::string& tPt);
  bool possoDichiarare() const;
  // The caller's chooser (monte or companion), opened once per call.
  void apriScelta(const RecordStanza& r);
  void cartaManoPerMonte(table::CardView& carta);
  bool cartaMontePresa(const std::string& carta, bool sceglie);
  void chiudiScelte();
  int giocatori() const;
  int posta() const;
  void impostaPenalita(rules::MomentoPenalita momento);
  void controlloInizio();
  void initAnimazione();
  void terminaAnimazione();
  // "È il tuo turno" in the table's message and the turn vibration.
  void annunciaTurno();
  void setStato(const std::string& text);
  bool isCmp() const;

  TableGameHost& host_;
  FineMano fineMano_{host_};
  TurnTimers timers_{host_};
  std::optional<Partenza> partenza_;
  std::optional<RecordStanza> record_;
  int ricevuti_ = 0;
  bool scaduta_ = false;
  SubscriptionId sub_;
  TimerHandle controllo_, avvioAnimazione_, fineAnimazione_;
  TimerHandle dichiarazione_, ripetiWsl_;

  std::string statoLinea_;
  int distribuzioniScritte_ = 0;
  bool distribuzioneChiesta_ = false;
  std::vector<std::string> cMan_;
  std::string dM_, primoDiMano_, PrP_;
  char trf_ = '\0';
  std::string trionfoMostrato_;
  std::string chiaveMano_;             // the hand on screen: its trump card and this player's dealt cards
  bool primaAnimazioniCarteFatta_ = false;
  bool hoPassato_ = false;
  bool chiamataAvvisata_ = false;
  bool liscioScritto_ = false;
  bool animazioneInCorso_ = false;
  bool turnoDopoLaDistribuzione_ = false;  // the turn opened during the deal: told at its end
  // The bidding of the hand on screen.
  std::vector<std::string> monte_;
  bool stoFacendoMonte_ = false;
  std::vector<std::string> cartaDaPrendereDalMonte_, cartaDaMettereNelMonte_;
  bool sceltaInviata_ = false;         // the caller confirmed its chooser; the write is on its way
  bool stoPerChiamareLaSola_ = false, stoPerChiamareColonna_ = false, stoPerChiamareChiVuole_ = false;
  bool dichiarazioneInviata_ = false;  // this client's "wsl" is on its way or written
  bool liscioAvvisato_ = false;
  bool tavoloCambiato_ = false;        // the hand-type banner shows
  std::string poverellaVista_;         // the poverella already announced (trump card + declarer)
  std::string turnoAperto_;            // the turn of the local player already opened (trump card + dM)
  bool volontarioInviato_ = false;
  // Last, so that it goes first and never outlives the state it works on.
  TablePlay play_{host_, *this};
};

}  // namespace tarvola::game
