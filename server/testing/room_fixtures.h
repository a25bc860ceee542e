#pragma once
// What the service's room tests share: a member's entry in a room record, as the clients write it.
#include <nlohmann/json.hpp>

namespace tarvola::server::testing {

// A member's entry: no hand, no call, no message, ready flag pnt, 100 coins.
inline nlohmann::json roomEntry(const char* pnt) {
  return {{"cMan", ""}, {"del", "no"}, {"cPrs", ""}, {"cG", ""}, {"msg", ""}, {"pnt", pnt}, {"mnt", 100}};
}

}  // namespace tarvola::server::testing
