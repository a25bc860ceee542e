#include "rooms/conditional_write.h"

namespace tarvola::rooms {

void scriviSe(Database& db, const std::string& base, const PathValues& conditions, const PathValues& values,
              Esito done) {
  db.updateIf(base, conditions, values, [done](bool applied, const PathValues& found) {
    if (done) done(applied, found);
  });
}

}  // namespace tarvola::rooms
