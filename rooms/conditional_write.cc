/*
 * Passes a conditional write to updateIf, making the result callback optional.
 */
#include "rooms/conditional_write.h"

#include <utility>

namespace tarvola::rooms {

void scriviSe(Database& db, const std::string& base, const PathValues& conditions, const PathValues& values,
              Esito done) {
  // Callers may pass nullptr; updateIf still receives something callable.
  if (!done) done = [](bool, const PathValues&) {};
  db.updateIf(base, conditions, values, std::move(done));
}

}  // namespace tarvola::rooms
