#pragma once
// Rooms: the lobby of a room, the start of a game and the public venues of one client, behind the
// entry points that the App's screens and navigation call. It owns the room fields (settings, the
// member list, the start flags, the next first speaker) and the lobby's subscriptions, and reaches
// the App only through RoomHost.
//
// Every write into the room record is built by game/room_record. Where two clients can cross (a
// member's ready flag against the host's change of stake or mode, the host's flag reset against a
// member leaving, the start against a member leaving or arriving) the write is a conditional
// update that the database decides.
//
// Index
//   [SECTION] room fields
//   [SECTION] main menu
//   [SECTION] lobby (lobby.cc)
//   [SECTION] starting a game (start.cc)
//   [SECTION] public venues (venues.cc)
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/scoreboard.h"
#include "rooms/room_host.h"
#include "rooms/venue_list.h"

namespace tarvola::rooms {

// The stakes in the order of the stake button's frames 1 to 6.
inline constexpr std::array<int, 6> kPoste{1, 2, 5, 10, 20, 50};
// The frame of a stake (1 for a stake outside the table).
int framePosta(int posta);
// The stake of a frame (clamped to 1..6).
int postaDelFrame(int frame);
// The lobby states in which a room may be joined.
bool statoAccessibile(const std::string& stato);

// The last game played in the room, as the scoreboard keeps it: its settlement, caller and game
// type first (the next start reads them), then what the scoreboard shows.
using UltimaPartita = game::RisultatoPartita;

class Rooms {
 public:
  explicit Rooms(RoomHost& host);
  ~Rooms();
  Rooms(const Rooms&) = delete;
  Rooms& operator=(const Rooms&) = delete;

  // [SECTION] room fields -------------------------------------------------------------------
  std::vector<std::string> giocatoriStanza;  // keys of `pls` in the latest snapshot's order
  int lastModalita = 1;                      // 1 monte, 2 companion (display)
  int lastPosta = 1;                         // 1, 2, 5, 10, 20, 50
  int lastStanza = 1;                        // 1 private, 2 public
  int lastMax = 8;                           // 3..8
  int minMonete = 0;                         // the minimum-coins figure last announced
  bool ilLocaleEraPubblico = false;          // published again after a game
  bool laPartitaStaCominciando = false;      // the start countdown runs
  std::optional<int> idPartita;              // the game being joined (none on entry)
  std::optional<UltimaPartita> resoconto;    // the last game of this room (none until played)
  std::string prossimoPrimoAPensare;         // the next game's first speaker ("" no game yet)
  std::string prossimoPrimoAPensare2;        // and the one after
  std::string isCmp;                         // "si" companion game, "no" monte game
  std::string intestazione;                  // the header: the room's key as the screen shows it
  std::map<std::string, std::string> pronto; // the scoreboard's ready flags, by member

  // [SECTION] main menu ---------------------------------------------------------------------
  // Every main menu entry: the room defaults and the start fields, and the lobby's and the table's
  // subscriptions end; the app's `stanza` becomes "".
  void mainMenu();
  // The main menu's last clean-up: no room or venue of an earlier run survives under the name.
  void rimuoviStanzaEPub();

  // [SECTION] lobby -------------------------------------------------------------------------
  void fcmdCreaStanza();               // main menu: the room screen with a new public room
  void creaStanza(bool pub = false);
  void setUpStanza();                  // the room screen's set-up, on every entry
  // Joining as a guest, after the caller's own checks: the fresh entry with `pnt` and the points
  // carried in (an integer or "0").
  void entraComeOspite(const std::string& room, const Json& punti, const std::string& pnt = "no");
  void aggStanza();
  void statoStanzaCambiato(const Snapshot& record);
  void giocatoriStanzaCambiati(const Snapshot& pls);
  void cambiaFramePulsantiMod(const std::string& button);
  void fcmdModificaStanza();
  void fcmdAggiungiAmicoInPartita();
  void tornaAMainMenuDaStanza();
  void fcmdEsci();
  void esciDallaStanza();
  void fcmdElimina(int row);
  void fcmdAggiungi(int row);
  void fcmdPronto();
  void fcmdMsg();
  // The presence poll of a row.
  void ftimerIsOnline(int row);
  void continuatimerIsOnline(int row, const Snapshot& t);
  // The lobby's three subscriptions end (leaving, the table, a closed room, the main menu).
  void togliSottoscrizioni();
  bool inLobby() const { return static_cast<bool>(statoSub_); }
  bool host() const;                   // the header names the user
  // A full-screen advert may cover the room now: its lobby shows, no start is under way, and this
  // member is not waiting for one (a ready guest; a host whose start is lit, every guest ready).
  bool siPuoCoprire() const;

  // [SECTION] starting a game ---------------------------------------------------------------
  void fcmdStartPartita();
  void iniziaPartitaATavolo();
  void laPartitaStaIniziando();
  void fcmdUltimaPartita();
  void fcmdTotali();
  // The table's return after a game: the last result, which the scoreboard buttons show again.
  void partitaFinita(UltimaPartita ultima) { resoconto = std::move(ultima); }

  // [SECTION] public venues -----------------------------------------------------------------
  void setUpPub();                     // the venues screen's set-up
  void loadLocPub(const Snapshot& pub);
  void tornaAMainMenuDaPub();
  void fcmdCreaStanzaPub();
  void vaiAlLocalePub(const std::string& loc);
  void controllacheckOnline(const std::string& loc, const Snapshot& oL);
  void continuavaiAlLocalePub(const std::string& loc, const Snapshot& room);
  void uniscitiALocPub(const Snapshot& room, const std::string& loc);
  // Joins the room of host `room` from outside the venues (a bot its host seats): the checks an
  // invitation's acceptance makes (the room is there, no game starting or on, a free place), each
  // refusal with its message, then the guest's entry with the points of an earlier stay.
  void entraNelLocale(const std::string& room);

 private:
  struct Riga {                        // the per-row state of a player row g0..g7
    bool usOffline = false;
    std::string userDaEliminare;
    bool senzaMonete = false;          // the entry arrived without `mnt`
    TimerHandle timerIsOnline;
    TimerHandle rimozione;             // the kick's 2000 ms removal
  };
  static constexpr int kRighe = 8;

  // Controls by name (nothing happens when the screen lacks them).
  DisplayObject* c(std::string_view name) const { return host_.control(name); }
  bool visibile(std::string_view name) const;
  void mostra(std::string_view name, bool show);
  int frame(std::string_view name) const;
  void vaiAFrame(std::string_view name, int n);
  void testo(std::string_view name, const std::string& text);
  std::string testo(std::string_view name) const;
  void suTap(std::string_view name, std::function<void()> fn);
  std::string riga(int j, std::string_view member) const;  // "g<j>/<member>"
  int righeVisibili() const;

  void segui(const std::string& room);  // subscribes the record and its member list
  std::string base() const;              // "stanza/<header>"
  void aggiornaPulsantiMod();            // the four buttons' frames from the last… values
  // The own ready flag, conditional on the settings seen; riprova: once more across the room's own
  // switch to the companion mode.
  void scriviPronto(bool ora, const Json& pst, const Json& mod, bool riprova);
  void framePronto(int n);               // the ready toggle's frame, on the lobby and the scoreboard
  void attaccaPulsantiMod(bool attach);
  void leggiPulsantiMod();               // the four buttons into the last… values
  void pubblica(int g);                  // pub/<header> with the settings and g
  void nascondiControlliInizio();        // the start hides the lobby's controls
  void ripristinaControlli();            // "ripr" gives them back
  void lampada(int j, const std::string& nome);
  void scriviImpostazioni(bool azzeraPronti, int tentativi);
  void iniziaConfermato();
  void ripresa(const std::string& messaggio);
  void chiudiLocale();
  void dropPubSub();
  VenueList::Hooks venueHooks();

  RoomHost& host_;
  Database& db_;
  std::array<Riga, kRighe> righe_;
  SubscriptionId statoSub_, plsSub_, msgSub_, pubSub_;
  TimerHandle aggTimer_, msgTimer_, inizioTimer_;
  int modRecord_ = 1, pstRecord_ = 1;  // the settings as the record holds them
  Json plsVisto_;                      // the member list as last delivered
  std::vector<std::string> annunciati_;  // the members when the start was announced
  Json initVisto_, modVisto_, pstVisto_, maxVisto_;  // the record's values as last delivered
  bool recordVisto_ = false;           // the record has been delivered existing since entry
  bool avvioChiesto_ = false;          // the start announce awaits the database's answer
  bool unendo_ = false;                // a venue is being joined
  VenueList locali_;                   // the venues screen's rows
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::rooms
