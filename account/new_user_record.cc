#include "account/new_user_record.h"

#include <nlohmann/json.hpp>

namespace tarvola::account {

nlohmann::json nuovoRecordUtente(const std::string& passwordStored, const std::string& mail, bool bot) {
  nlohmann::json stat = nlohmann::json::object();
  for (const char* key : kContatoriRegistrazione) stat[key] = 0;
  nlohmann::json record = {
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
  if (bot) record[kChiaveBot] = "si";
  return record;
}

}  // namespace tarvola::account
