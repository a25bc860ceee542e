#include "rooms/conditional_write.h"

#include <memory>

namespace tarvola::rooms {

// Until the database decides conditions itself: read, compare, write. Not atomic across clients.
void scriviSe(Database& db, const std::string& base, const PathValues& conditions, const PathValues& values,
              Esito done) {
  db.get(base, [&db, base, conditions, values, done](const Snapshot& now) {
    PathValues found;
    bool ok = true;
    for (const auto& [path, want] : conditions) {
      std::string rel = path.starts_with("/") ? path.substr(1) : path;
      Json have = now.child(rel).exists() ? now.child(rel).toJson() : Json(nullptr);
      Json w = want;
      if (w.is_object() && w.empty()) w = nullptr;
      if (have != w) ok = false;
      found[path] = have;
    }
    if (ok) db.update(base, values);
    if (done) done(ok, ok ? PathValues{} : found);
  });
}

}  // namespace tarvola::rooms
