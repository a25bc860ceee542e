#pragma once
// The bots a room's host seats in the empty places of the lobby. Each bot is a BotApp (its own
// headless App, connection and account) played by a bot::BotPlayer at the table; this subsystem
// brings it there the way a person comes: it registers on first use (its record marked as a bot's),
// joins the room as a guest, readies after a person-like pause, and leaves when the host removes it,
// leaves or closes the room. The names of its accounts stay in the host's local store, by place, so
// the next run of the host's app seats the same accounts; their logins live with each connection's
// own device credential, as a person's does, and no password is kept anywhere.
//
//   RoomBots bots(host, settings);
//   bots.fcmdAggiungiBot();   // the free place's button: a bot takes it
//   bots.fcmdTogliBot(3);     // row g3's remove button: that bot leaves
#include <cstdint>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "room_bots/room_bots_host.h"

namespace tarvola::room_bots {

struct RoomBotsSettings {
  // The pause before a bot acts (its ready tap; each decision at the table), drawn per bot from
  // this range by its seed: a person's pace.
  int pensaMinMs = 800;
  int pensaMaxMs = 2500;
};

class RoomBots {
 public:
  static constexpr int kPassoMs = 250;
  static constexpr int kPosti = 7;  // every place of a room but the host's
  // The local store's key of the bots' account names: {"1": name, ...}.
  static constexpr const char* kChiaveStore = "botStanza";

  RoomBots(RoomBotsHost& host, RoomBotsSettings settings);
  ~RoomBots();
  RoomBots(const RoomBots&) = delete;
  RoomBots& operator=(const RoomBots&) = delete;

  // The room screen's set-up: its bot controls answer taps and the seats are looked after.
  void setUpStanza();
  // The lobby redrew its rows: badges, remove buttons and the free place follow.
  void righeAggiornate();
  // Every main-menu entry: the room is left or closed, and every bot leaves it.
  void mainMenu();
  // The host's app closes: its bots' Apps close with it.
  void chiudi();

  void fcmdAggiungiBot();
  void fcmdTogliBot(int riga);

  // The seated bots' user names (those signed in), and how many places they hold or are taking.
  std::vector<std::string> nomi() const;
  int posti() const { return static_cast<int>(posti_.size()); }
  // The App of the seated bot named (nullptr: none), and its table player's last decision.
  BotApp* app(const std::string& nome) const;
  std::string ultimaDecisione(const std::string& nome) const;
  // A name is a bot's: one of this host's, or an account whose record says so (read once).
  bool eBot(const std::string& nome);

 private:
  struct Posto;
  void passo();
  void guida(Posto& p);
  void accesso(Posto& p);
  void inStanza(Posto& p);
  void uscita(Posto& p);
  void ricorda(const Posto& p);
  std::string nomeRicordato(int indice) const;
  std::string candidato(const Posto& p) const;
  void aggiornaRighe();
  void avviaPasso();

  RoomBotsHost& host_;
  RoomBotsSettings settings_;
  std::vector<std::unique_ptr<Posto>> posti_;
  std::map<std::string, bool> botNoti_;  // names looked up: is the account a bot's
  TimerHandle passo_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::room_bots
