#pragma once
// What must hold after every simulated hand, checked from what the hand left behind: the room
// record's every value in the service's order, the user records before and after, and what each
// member settled. The checks recount the game with game/rules/ (the legality rule, the scoring,
// the abandon settlement) from the records alone, so a client that played, scored or paid wrongly
// is caught by the rules themselves and not by a copy of the client's own code.
//
//   checkPlays       every card played was in its player's hand (the deal, plus the monte the
//                    caller took, minus what it put down and what it played before) and allowed by
//                    cartaGiocabile for the table as it stood just before
//   checkSettlement  the settlement recounted from the final record sums to zero, every member
//                    that settled settled that, the room's coins and running totals moved by it,
//                    and each user record's coins and respect by it times the stake; a member gone
//                    for good never saved again, so its user record must not have moved at all
//   checkEnding      a hand ends by its last trick, or by the abandon that a member gone for good
//                    caused, with that member paying
//   checkProgress    a table that is not finished sees a room-record change often enough
//
// All pure: no clock, no database.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvola::sim {

// One hand as it happened at one table.
struct HandHistory {
  // Every value the room record took, in the service's order: the first is the record as it stood
  // before the start (the room's coins and totals then), the last as the hand left it. Seen with
  // every member's hand readable, as the service holds it.
  std::vector<nlohmann::json> records;
  // users/<name> of every member before the start and once the hand is over.
  std::map<std::string, nlohmann::json> usersBefore, usersAfter;
  // What each member's client settled (player -> units); a member gone for good has no entry.
  std::map<std::string, std::map<std::string, int>> settled;
  // Members gone for good (killed) before the hand's end.
  std::set<std::string> gone;
};

struct Breach {
  std::string what;
  // The index in HandHistory::records of the value that shows it, or -1 when none does alone.
  int record = -1;
};

std::optional<Breach> checkPlays(const HandHistory& h);
std::optional<Breach> checkSettlement(const HandHistory& h);
std::optional<Breach> checkEnding(const HandHistory& h);

// Every check above, the first breach found.
std::optional<Breach> checkHand(const HandHistory& h);

// The settlement of the hand the final record describes, recounted by the rules: the hand's
// scoring after its last trick, the abandon settlement after an abandon. Empty when the record
// is neither.
std::map<std::string, int> recountSettlement(const nlohmann::json& finalRecord);

struct TableProgress {
  int64_t nowMs = 0;
  int64_t lastChangeMs = 0;  // when a member last saw the room record change
  int64_t stuckMs = 0;       // how long a table may go without one
  bool finished = false;     // the table played its hands, or ended by an expected abandon
};
std::optional<Breach> checkProgress(const TableProgress& p);

}  // namespace tarvola::sim
