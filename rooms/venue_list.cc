#include "rooms/venue_list.h"

#include <algorithm>
#include <limits>

#include "db/delta.h"
#include "rooms/rooms.h"

namespace tarvola::rooms {

namespace {
// An integer of the entry, or nullopt when the key is absent or not a whole number.
std::optional<int64_t> intero(const db::Snapshot& s) {
  if (!s.exists() || !s.isNumber()) return std::nullopt;
  const double d = s.asDouble();
  if (d != static_cast<double>(static_cast<int64_t>(d))) return std::nullopt;
  return static_cast<int64_t>(d);
}
}  // namespace

size_t VenueList::mostra(ui::ListHost& list, const db::Snapshot& pub) {
  if (lista_.lock().get() != &list) {
    dimentica();
    list.clearRows();
    lista_ = list.weak_from_this();
  }
  // What changed since the value shown: the paths of the changed values in order, or the whole
  // node at once (the first value, or more changes than are worth listing).
  const db::WriteBatch cambi = db::computeDelta(mostrato_, pub.node());
  mostrato_ = pub.node();
  // The first row whose place may have moved (none while only values change).
  size_t daDisporre = std::numeric_limits<size_t>::max();
  if (cambi.size() == 1 && cambi.front().path.empty()) {
    // Every venue again: the rows of venues that went go, then each venue in order.
    std::erase_if(righe_, [&](const Riga& r) {
      if (pub.hasChild(r.loc)) return false;
      list.removeRow(*r.row);
      return true;
    });
    for (const db::Snapshot& v : pub.children()) applica(list, v.key(), v);
    daDisporre = 0;
  } else {
    const std::string* ultimo = nullptr;
    for (const db::Write& w : cambi) {
      const std::string& loc = w.path.front();
      if (ultimo && *ultimo == loc) continue;  // another value of the same venue
      ultimo = &loc;
      if (const auto mosso = applica(list, loc, pub.child(loc))) daDisporre = std::min(daDisporre, *mosso);
    }
  }
  disponi(list, daDisporre);
  return righe_.size();
}

void VenueList::dimentica() {
  lista_.reset();
  mostrato_.reset();
  righe_.clear();
}

std::vector<VenueList::Riga>::iterator VenueList::posto(const std::string& loc) {
  return std::lower_bound(righe_.begin(), righe_.end(), loc,
                          [](const Riga& r, const std::string& k) { return db::compareKeys(r.loc, k) < 0; });
}

std::optional<ValoriLocale> VenueList::valori(const std::string& loc, const db::Snapshot& v) {
  // Entries with no players are not shown.
  const auto g = intero(v.child("g"));
  if (v.isRecord() && (!v.hasChild("g") || (g && *g <= 0))) return std::nullopt;
  // An entry that cannot be drawn is reported.
  const auto mod = intero(v.child("mod"));
  const auto pst = intero(v.child("pst"));
  const auto max = intero(v.child("max"));
  const bool postaValida = pst && std::find(kPoste.begin(), kPoste.end(), *pst) != kPoste.end();
  if (!v.isRecord() || !g || !mod || (*mod != 1 && *mod != 2) || !postaValida) {
    hooks_.illeggibile(loc);
    return std::nullopt;
  }
  return ValoriLocale{static_cast<int>(*mod), static_cast<int>(*pst), static_cast<int>(*g),
                      max ? std::to_string(*max) : "8"};
}

std::optional<size_t> VenueList::applica(ui::ListHost& list, const std::string& loc, const db::Snapshot& entry) {
  auto it = posto(loc);
  const auto index = static_cast<size_t>(it - righe_.begin());
  const bool cera = it != righe_.end() && it->loc == loc;
  const std::optional<ValoriLocale> v = entry.exists() ? valori(loc, entry) : std::nullopt;
  if (!v) {
    if (!cera) return std::nullopt;
    list.removeRow(*it->row);
    righe_.erase(it);
    return index;
  }
  if (cera) {
    hooks_.aggiorna(*it->row, *v);
    return std::nullopt;
  }
  std::shared_ptr<DisplayObject> row = hooks_.crea(loc, *v);
  if (!row) return std::nullopt;
  list.insertRow(row, static_cast<int>(index));
  row->y = 0;
  const double altezza = row->getBounds(&list.content()).bottom();
  righe_.insert(it, Riga{loc, std::move(row), altezza});
  return index;
}

void VenueList::disponi(ui::ListHost& list, size_t from) {
  if (from > righe_.size()) return;
  double y = from == 0 ? 0 : righe_[from - 1].row->y + righe_[from - 1].altezza;
  for (size_t i = from; i < righe_.size(); ++i) {
    y += i == 0 ? kPrimoSpazio : kSpazio;
    righe_[i].row->y = y;
    y += righe_[i].altezza;
  }
  list.stretchBackgroundTo(y);
}

}  // namespace tarvola::rooms
