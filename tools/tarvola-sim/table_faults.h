#pragma once
// What the faults do to one table while the simulator drives it: the drops and kills of the
// schedule struck at its members through the world's hooks, the cards of the hand counted from
// the service's values of the room record (a fault strikes after a given number of them), and
// what the other players do about a member gone for good: they wait for the turn ring to run out
// on its seat, and then the host abandons the table from the settings panel, naming it offline
// (it pays). A dropped member is marked for the hand, since its view skips the values the
// service applied while it was away.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/database.h"
#include "tools/tarvola-sim/fault_schedule.h"
#include "tools/tarvola-sim/sim_world.h"

namespace tarvola::sim {

class TableFaults {
 public:
  explicit TableFaults(SimWorld& world) : world_(world) {}

  // A value of the room record as the service applied it, at the world's time nowMs.
  void record(const Json& value, int64_t nowMs);
  // A new hand starts: its cards are counted from zero, and the drops of the last are forgotten.
  void newHand();
  // Cards played in this hand so far.
  int cards() const { return cards_; }

  // Strikes f at c: a drop now, a kill (the caller has removed c's bot; c is gone afterwards), or
  // the service's restart (c is the table's host, untouched).
  bool strike(const FaultEvent& f, SimClient& c, std::string& error);
  const std::set<std::string>& gone() const { return gone_; }
  bool isGone(const std::string& name) const { return gone_.count(name) > 0; }
  // Dropped during this hand: its view of the record may skip values.
  bool droppedThisHand(const std::string& name) const { return dropped_.count(name) > 0; }
  // The service restarted: every member's connection was lost with it.
  void markDropped(const std::vector<SimClient*>& members) {
    for (SimClient* c : members) dropped_.insert(c->name());
  }

  // Once the ring has run out on a gone member's turn (61 s of the clock, and a second for the
  // clients to see it), the host taps its way to the abandon: one tap a call.
  void abandonIfDue(SimClient& host, int64_t nowMs);

 private:
  SimWorld& world_;
  Json last_;
  int cards_ = 0;
  std::string turnOf_;        // whose turn the record gives
  int64_t turnSince_ = -1;    // since when
  std::set<std::string> gone_, dropped_;
};

}  // namespace tarvola::sim
