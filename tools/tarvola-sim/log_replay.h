#pragma once
// Reading back a run's --log: each member's record, and the service's, rebuilt value by value
// from the lines' changed keys, so that a finished game can be checked or replayed later.
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "platform/database.h"

namespace tarvola::sim {

struct ReplayedRoom {
  // Per member ("" the service's own values), every value of the record in rev order.
  std::map<std::string, std::vector<Json>> values;
};

// The rooms of a log (room -> what its lines rebuild). False, with the line and the reason in error,
// on a line that is not one the simulator writes, or a member's rev out of order.
bool replayLog(std::istream& log, std::map<std::string, ReplayedRoom>& rooms, std::string& error);

}  // namespace tarvola::sim
