// Public venues: the venues screen's list of `pub`, the checks before joining one, in their order,
// and the clean-up of stale entries by whoever meets them.
#include "rooms/messages.h"
#include "rooms/rooms.h"
#include "ui/list_host.h"
#include "ui/text_utils.h"

namespace tarvola::rooms {

// The old subscription is dropped before the new one is made, so setting the screen up twice does
// not leave two callbacks rebuilding the list.
void Rooms::setUpPub() {
  suTap("cmdIndietro", [this] { tornaAMainMenuDaPub(); });
  suTap("cmdCreaStanza", [this] { fcmdCreaStanzaPub(); });
  dropPubSub();
  // The callback can arrive after this object is gone. It holds a weak token and tests it before
  // touching `this`; the reads and taps below follow the same pattern.
  std::weak_ptr<bool> alive = alive_;
  pubSub_ = db_.subscribe("pub", [this, alive](const Snapshot& pub) {
    if (!alive.expired()) loadLocPub(pub);
  });
}

void Rooms::dropPubSub() {
  db_.unsubscribe(pubSub_);
  pubSub_ = SubscriptionId{};
  locali_.dimentica();
}

VenueList::Hooks Rooms::venueHooks() {
  return {
      .crea =
          [this](const std::string& loc, const ValoriLocale& v) {
            std::shared_ptr<DisplayObject> row = host_.rigaLocale(loc, v.mod, v.pst, v.g, v.max);
            if (auto* b = dynamic_cast<Button*>(row.get())) {
              std::weak_ptr<bool> alive = alive_;
              b->onTap = [this, alive, loc](Button& self) {
                if (alive.expired() || ui::tapEndsDrag(self)) return;
                vaiAlLocalePub(loc);
              };
            }
            return row;
          },
      .aggiorna = [this](DisplayObject& row,
                         const ValoriLocale& v) { host_.aggiornaRigaLocale(row, v.mod, v.pst, v.g, v.max); },
      .illeggibile =
          [this](const std::string& loc) {
            if (!ui::trim(loc).empty()) db_.remove("pub/" + loc);
          },
  };
}

void Rooms::loadLocPub(const Snapshot& pub) {
  auto* list = dynamic_cast<ui::ListHost*>(c("scrollerPub"));
  if (!list) return;
  // Only the rows of the venues that changed are made, updated or removed.
  const bool vuoto = locali_.mostra(*list, pub) == 0;
  mostra("cmdCreaStanza", vuoto);
  mostra("lblNoLoc", vuoto);
}

void Rooms::tornaAMainMenuDaPub() {
  dropPubSub();
  host_.vaiAlMainMenu();
}

void Rooms::fcmdCreaStanzaPub() {
  dropPubSub();
  host_.vaiAllaStanza();
  creaStanza(true);
}

// Joining takes two reads in sequence, first the host's online record and then the room. `unendo_`
// ignores further taps meanwhile; the offline branch or continuavaiAlLocalePub clears it, together
// with the loading screen.
void Rooms::vaiAlLocalePub(const std::string& loc) {
  if (unendo_) return;
  unendo_ = true;
  host_.mostraLoading(true);
  std::weak_ptr<bool> alive = alive_;
  db_.get("users/" + loc + "/oL", [this, alive, loc](const Snapshot& oL) {
    if (!alive.expired()) controllacheckOnline(loc, oL);
  });
}

void Rooms::controllacheckOnline(const std::string& loc, const Snapshot& oL) {
  if (!oL.exists() || !host_.online(oL.child("t").asInt())) {
    unendo_ = false;
    host_.msgBox(testi::kHostOffline);
    if (!ui::trim(loc).empty()) db_.remove("pub/" + loc);
    host_.mostraLoading(false);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  db_.get("stanza/" + loc, [this, alive, loc](const Snapshot& room) {
    if (!alive.expired()) continuavaiAlLocalePub(loc, room);
  });
}

// The flag and the loading screen are cleared before the checks, so each early return leaves the
// player free to pick another venue. Closed or no longer public venues lose their listing; full
// ones and those in play keep it.
void Rooms::continuavaiAlLocalePub(const std::string& loc, const Snapshot& room) {
  unendo_ = false;
  host_.mostraLoading(false);
  const bool conChiave = !ui::trim(loc).empty();
  const int n = room.exists() ? static_cast<int>(room.child("pls").numChildren()) : 0;
  // 1.
  if (!room.exists() || n == 0) {
    host_.msgBox(testi::kLocaleChiuso);
    if (conChiave) db_.remove("pub/" + loc);
    return;
  }
  // 2. A full venue stays listed.
  if (room.hasChild("max") && n >= room.child("max").asInt()) {
    host_.msgBox(testi::kLocalePieno);
    return;
  }
  // 3.
  const int minimo = static_cast<int>(room.child("pst").asInt()) * (n - 1);
  if (host_.monete() < minimo) {
    host_.msgBox(testi::minimoAccesso(minimo));
    return;
  }
  // 4.
  if (room.child("pub").asInt() != 2) {
    host_.msgBox(testi::kNonPubblico);
    if (conChiave) db_.remove("pub/" + loc);
    return;
  }
  // 5.
  if (!statoAccessibile(room.child("stato").str())) {
    host_.msgBox(testi::kStannoGiocando);
    return;
  }
  // 6.
  uniscitiALocPub(room, loc);
}

void Rooms::entraNelLocale(const std::string& room) {
  if (unendo_ || ui::trim(room).empty()) return;
  unendo_ = true;
  std::weak_ptr<bool> alive = alive_;
  db_.get("stanza/" + room, [this, alive, room](const Snapshot& record) {
    if (alive.expired()) return;
    unendo_ = false;
    const int n = record.exists() ? static_cast<int>(record.child("pls").numChildren()) : 0;
    if (n == 0) {
      host_.msgBox(testi::kLocaleChiuso);
      return;
    }
    const std::string init = record.child("init").str();
    if (init == "s" || init == "w" || !statoAccessibile(record.child("stato").str())) {
      host_.msgBox(testi::kStannoGiocando);
      return;
    }
    if (record.hasChild("max") && n >= record.child("max").asInt()) {
      host_.msgBox(testi::kLocalePieno);
      return;
    }
    const Snapshot ptg = record.child("ptCum/" + host_.utente() + "/ptg");
    maxVisto_ = record.hasChild("max") ? record.child("max").toJson() : Json(nullptr);
    entraComeOspite(room, ptg.exists() ? ptg.toJson() : Json(0), "no");
  });
}

// Works from the room snapshot already checked, without reading again. The list subscription goes
// first, so changes to `pub` no longer redraw the screen being left.
void Rooms::uniscitiALocPub(const Snapshot& room, const std::string& loc) {
  // 1.
  dropPubSub();
  // 2. The points of an earlier stay in this venue come back.
  const Snapshot ptg = room.child("ptCum/" + host_.utente() + "/ptg");
  const Json punti = ptg.exists() ? ptg.toJson() : Json(0);
  // 3.
  maxVisto_ = room.hasChild("max") ? room.child("max").toJson() : Json(nullptr);
  entraComeOspite(loc, punti, "no");
}

}  // namespace tarvola::rooms
