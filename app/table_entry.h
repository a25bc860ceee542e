#pragma once
// The table's entry point: where every member's client arrives when a game starts, on the table
// screen laid out for its players. The card game takes over from here; until it does, the entry
// follows the room record and keeps the latest value of its own game (the records of another
// game's id are not its own).
#include <optional>

#include "game/room_record.h"
#include "rooms/room_host.h"

namespace tarvola {

class App;

class TableEntry {
 public:
  explicit TableEntry(App& app) : app_(app) {}
  ~TableEntry();
  TableEntry(const TableEntry&) = delete;
  TableEntry& operator=(const TableEntry&) = delete;

  // The table screen for start.ord.size() players (3 to 8), then the room record.
  void entra(const rooms::TableStart& start);
  // Stops following the room (the main menu, the game closed).
  void esci();

  const std::optional<rooms::TableStart>& partenza() const { return partenza_; }
  // The latest record of this game, once delivered.
  const std::optional<game::RecordStanza>& record() const { return record_; }
  int recordRicevuti() const { return ricevuti_; }

 private:
  App& app_;
  std::optional<rooms::TableStart> partenza_;
  std::optional<game::RecordStanza> record_;
  int ricevuti_ = 0;
  SubscriptionId sub_;
};

}  // namespace tarvola
