/*
 * Builds a fresh account's JSON record in memory, filling the counters before nesting them under
 * stat.
 */
#include "account/new_user_record.h"

#include <nlohmann/json.hpp>

namespace tarvola::account {

nlohmann::json nuovoRecordUtente(const std::string& passwordStored, const std::string& mail) {
  nlohmann::json stat = nlohmann::json::object();
  for (const char* key : kContatoriRegistrazione) stat[key] = 0;
  // Each inner pair starts with a string, so nlohmann::json makes an object, not an array.
  return {
      {"msg", ""},
      {"amici", ""},
      {"richieste", ""},
      {"password", passwordStored},
      {"mail", mail},
      {"stat", stat},
      {"titoli", nlohmann::json::array({""})},
      {"medaglie", nlohmann::json::array({""})},
      {"mnt", 100},
      {"avatar", 1},
  };
}

}  // namespace tarvola::account
