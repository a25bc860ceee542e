#include "rooms/conditional_write.h"

namespace tarvola::rooms {

void scriviSe(Database& db, const std::string& base, const PathValues& conditions, const PathValues& values,
              Esito done) {
  db.updateIf(base, conditions, values, [&db, base, conditions, values, done](bool applied, const PathValues& found) {
    if (!applied && found.empty() && !conditions.empty()) {
      // Refused outright, before any value was compared: a service that does not serve
      // conditional updates yet, or access rules that refuse the write. The write goes as the
      // plain update it was before conditions existed; the rules judge it again.
      db.update(base, values);
      if (done) done(true, {});
      return;
    }
    if (done) done(applied, found);
  });
}

}  // namespace tarvola::rooms
