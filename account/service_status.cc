/*
 * Follows two database nodes and turns their values into one shared cover and message boxes.
 * subscribe replaces any earlier pair of subscriptions, and the handlers then act on the values
 * delivered. The version block outranks the end of maintenance, because versioneBloccata_ is never
 * reset once set.
 */
#include "account/service_status.h"

#include "account/messages.h"

namespace tarvola::account {

ServiceStatus::ServiceStatus(AccountHost& host) : host_(host) {}

ServiceStatus::~ServiceStatus() {
  *alive_ = false;
  unsubscribe();
}

void ServiceStatus::subscribe() {
  unsubscribe();  // one live pair, however often the main menu is entered
  std::weak_ptr<bool> alive = alive_;
  man_ = host_.database().subscribe("man/v", [this, alive](const Snapshot& v) {
    if (!alive.expired()) manutenzioneAtt(v);
  });
  versione_ = host_.database().subscribe("versione/v", [this, alive](const Snapshot& v) {
    if (!alive.expired()) versioneCambiata(v);
  });
  manutenzioneVista_ = false;
}

void ServiceStatus::unsubscribe() {
  host_.database().unsubscribe(man_);
  host_.database().unsubscribe(versione_);
  man_ = versione_ = {};
}

void ServiceStatus::mostraCopertura(bool show) {
  host_.setVisible("isManutenzione", show);
  host_.spinCoin("isManutenzione", show);
}

void ServiceStatus::manutenzioneAtt(const Snapshot& v) {
  // A value that is not a string leaves the cover and the flag as they were.
  if (!v.isString()) return;
  const std::string value = v.str();
  if (value == "s" || value == "t") {
    mostraCopertura(true);
    host_.msgBox(value == "s" ? testi::kManutenzione : testi::kManutenzioneTemporanea);
    // Without this flag, an "n" delivered on an ordinary menu entry would announce a return to
    // service.
    manutenzioneVista_ = true;
  } else if (value == "n" && manutenzioneVista_) {
    if (!versioneBloccata_) mostraCopertura(false);  // the version's cover stays
    host_.msgBox(testi::kOnline);
  }
}

void ServiceStatus::versioneCambiata(const Snapshot& v) {
  // Equal versions pass: app 12 is blocked by 13, not by 12.
  if (host_.versioneApp() < v.asInt()) {
    versioneBloccata_ = true;
    mostraCopertura(true);
    host_.msgBox(testi::kAggiornaApp);
  } else if (versioneBloccata_) {
    mostraCopertura(true);  // a main menu entered again after the block shows the cover again
  }
}

}  // namespace tarvola::account
