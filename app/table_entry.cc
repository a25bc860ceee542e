#include "app/table_entry.h"

#include <algorithm>

#include "app/app.h"

namespace tarvola {

TableEntry::~TableEntry() { app_.db.unsubscribe(sub_); }

void TableEntry::entra(const rooms::TableStart& start) {
  esci();
  partenza_ = start;
  // The table's set-up reads the seating order.
  const int n = std::clamp(static_cast<int>(start.ord.size()), 3, 8);
  app_.gotoScreen(screen::tavoloPer(n));
  sub_ = app_.db.subscribe("stanza/" + start.stanza, [this, id = start.idPartita](const Snapshot& s) {
    game::RecordStanza r = game::parseRecordStanza(s.toJson());
    if (!r.id || *r.id != id) return;
    record_ = std::move(r);
    ++ricevuti_;
  });
}

void TableEntry::esci() {
  app_.db.unsubscribe(sub_);
  sub_ = SubscriptionId{};
  partenza_.reset();
  record_.reset();
  ricevuti_ = 0;
}

}  // namespace tarvola
