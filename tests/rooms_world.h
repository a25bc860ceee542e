#pragma once
// Rooms in TestWorld: whole Apps that create, join and leave rooms through their real buttons. A
// player is registered, started and on the main menu with its profile loaded and its presence
// heartbeat written; coins are set through the user record, as the profile follows them.
#include <string>
#include <vector>

#include "app/screen_numbers.h"
#include "headless/test_world.h"
#include "ui/find.h"

namespace tarvola::testing {

class RoomsWorld {
 public:
  RoomsWorld() = default;

  // A player on the main menu, online, with `coins` coins.
  TestClient& giocatore(const std::string& name, int coins = 100, const ClientOptions& options = {});
  // The players in order, then the first creates a room (public, from the main menu) and the
  // others join it through the venues screen.
  std::vector<TestClient*> tavolo(const std::vector<std::string>& names, int coins = 100);

  // Taps that must land (the control is shown and not covered), then time to deliver.
  void premi(TestClient& c, std::string_view path, int64_t ms = 300);
  void crea(TestClient& host);
  // The venue row is tapped, then ms pass (the join on its way with less).
  void entraDalPub(TestClient& guest, const std::string& host = "", int64_t ms = 1000);
  void pronto(TestClient& guest);  // ready, from not ready
  void esci(TestClient& c);        // back, then the confirmation's leave button
  // The host taps the free place's button and the time runs until the bot's entry is in the room,
  // readied. Returns the bot's name ("" and a failure when it never came).
  std::string aggiungiBot(TestClient& host);

  // The room record as stored, and one value of it.
  Json record(const std::string& host) const;
  Json valore(const std::string& path) const;
  // Row j of c's player panel: its name, coins and lamp frame; -1 when the row is hidden.
  std::string nomeRiga(TestClient& c, int j) const;
  int lampada(TestClient& c, int j) const;
  int frame(TestClient& c, std::string_view path) const;
  // The row showing name on c's panel, or -1.
  int riga(TestClient& c, const std::string& name) const;

  TestWorld world;
};

}  // namespace tarvola::testing
