#pragma once
// The rooms' conditional updates, in one place: values below base are written only if every
// condition path still holds its value (null: absent), decided by the database (updateIf);
// done(applied, found) then runs on the loop, found holding what the condition paths held when
// refused. Like every conditional write, its values reach the own subscriptions only once decided.
// A call refused outright (an invalid call, or the access rules) reports not applied with found
// empty: it wrote nothing, and nothing is sent again.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/database.h"

namespace tarvola::rooms {

using Esito = std::function<void(bool applied, const PathValues& found)>;

void scriviSe(Database& db, const std::string& base, const PathValues& conditions, const PathValues& values,
              Esito done);

}  // namespace tarvola::rooms
