#include "account/profile.h"

#include <algorithm>
#include <sstream>

#include "account/messages.h"
#include "account/screen_numbers.h"
#include "db/path.h"
#include "game/rules/respect.h"

namespace tarvola::account {

namespace {
constexpr int kPresenzaDisconnesso = 500;

std::string testoStagione(const Json& stagione) {
  return Snapshot::fromJson(stagione).str();
}
}  // namespace

std::vector<std::string> dividiAmici(const std::string& amici) {
  std::vector<std::string> names;
  std::string name;
  std::istringstream in(amici);
  while (std::getline(in, name, ',')) names.push_back(name);
  if (amici.empty() || amici.back() == ',') names.push_back("");  // "a," splits into "a", ""
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string chiaveArchivio(const Json& stagione) {
  if (stagione.is_null() || stagione.is_object() || stagione.is_array()) return "";
  const std::string key = "stat" + testoStagione(stagione);
  return db::isValidKey(key) ? key : "";
}

bool isRecordUtente(const Snapshot& record) {
  // Others' writes (the main menu's own presence status, a sender's inbox message) can leave a
  // stub under a name that has no account; only registration and the owner's saves write these.
  for (const char* key : {"password", "mail", "mnt", "stat", "avatar", "stagione"}) {
    if (record.hasChild(key)) return true;
  }
  return false;
}

Profile::Profile(AccountHost& host) : host_(host) {}

Profile::~Profile() {
  *alive_ = false;
  host_.database().unsubscribe(moneteSub_);
}

void Profile::azzeraContatori() { stat = rules::Statistiche{}; }

void Profile::loadUserInfo() {
  const uint64_t generation = ++generation_;
  loaded_ = false;
  host_.setVisible("connInCorso", true);
  host_.spinCoin("connInCorso", true);
  std::weak_ptr<bool> alive = alive_;
  host_.database().get("versione/v", [this, alive, generation](const Snapshot& v) {
    if (!alive.expired() && !stale(generation)) continualoadUserInfo(v);
  });
}

void Profile::continualoadUserInfo(const Snapshot& versione) {
  if (host_.versioneApp() < versione.asInt()) {
    host_.msgBox(testi::kAggiornaApp);
    return;  // the spinner stays: this build may not load the profile
  }
  const uint64_t generation = generation_;
  std::weak_ptr<bool> alive = alive_;
  host_.database().get("stagione/v", [this, alive, generation](const Snapshot& s) {
    if (!alive.expired() && !stale(generation)) continualoadUserInfo2(s);
  });
}

void Profile::continualoadUserInfo2(const Snapshot& stagione) {
  stagioneInCorso = stagione.toJson();
  const std::string utente = host_.utente();
  const uint64_t generation = generation_;
  std::weak_ptr<bool> alive = alive_;
  auto next = [this, alive, generation](const Snapshot& record) {
    if (!alive.expired() && !stale(generation)) continualoadUserInfo3(record);
  };
  if (!db::isValidKey(utente)) return next(Snapshot());
  host_.database().get("users/" + utente, next);
}

void Profile::continualoadUserInfo3(const Snapshot& record) {
  const std::string utente = host_.utente();
  // The stored name has no record (removed by an operator, or a store from elsewhere), or this
  // device is no longer logged in as that user (its sign-in was reset, or it logged out while
  // offline): the load cannot go on, since the service would refuse the user's writes. Say so,
  // forget the name and let the user log in again, rather than leaving the spinner on for ever.
  const bool recordMissing = !isRecordUtente(record);
  if (recordMissing || host_.database().user() != utente) {
    host_.spinCoin("connInCorso", false);
    host_.setVisible("connInCorso", false);
    host_.msgBox(recordMissing ? testi::kUtenteNonTrovato : testi::kAccessoScaduto);
    host_.store().clear();
    host_.store().flush();
    host_.gotoScreen(kScreenLogin);
    return;
  }
  Database& db = host_.database();
  // 1. Presence: alive now, and 500 written by the service when this connection is lost.
  db.set("users/" + utente + "/oL/t", host_.loop().nowMs() / 1000);
  db.onDisconnectSet("users/" + utente + "/oL/t", kPresenzaDisconnesso);
  // 2. Coins.
  monete = int(record.child("mnt").asInt());
  mostraMonete();
  // 3. Friends.
  host_.setAmici(dividiAmici(record.child("amici").str()));
  // 4. Counters; a missing key or a missing `stat` gives 0.
  const Snapshot counters = record.child("stat");
  for (const rules::ChiaveStatistica& c : rules::chiaviStatistiche()) {
    stat.*c.campo = int(counters.child(c.chiave).asInt());
  }
  stat.pTot = stat.pVinte + stat.pPerse + stat.pPareggiate;
  // 5.
  setPunteggio();
  host_.spinCoin("connInCorso", false);
  host_.setVisible("connInCorso", false);
  loaded_ = true;
  // 6. Season roll-over; a user never saved (no `stagione`) is not rolled over.
  const Snapshot stagione = record.child("stagione");
  if (stagione.exists() && !(stagione == Snapshot::fromJson(stagioneInCorso))) {
    const std::string archive = chiaveArchivio(stagioneInCorso);
    if (archive.empty()) {
      host_.console("stagione non valida: nessun cambio di stagione");
    } else {
      salvaUserInfo(testoStagione(stagioneInCorso));
    }
  }
  // 7. Abandon penalty.
  const int64_t penalita = host_.store().getInt("penalita");
  if (penalita > 0) {
    monete -= int(penalita);
    stat.risp -= int(penalita);
    const std::string p = std::to_string(penalita);
    host_.msgBox(testi::kPenalitaInizio + p + testi::kPenalitaMezzo + p + testi::kPenalitaFine);
    host_.store().set("penalita", 0);
    host_.store().flush();  // a crash before the next flush must not charge it twice
    salvaUserInfo();
  }
  // 8. Coins as they change (own saves, or another device of the same user).
  db.unsubscribe(moneteSub_);
  std::weak_ptr<bool> alive = alive_;
  moneteSub_ = db.subscribe("users/" + utente + "/mnt", [this, alive](const Snapshot& mnt) {
    if (!alive.expired()) moneteCambiate(mnt);
  });
}

void Profile::salvaUserInfo(const std::string& stagioneDiversa, const PathValues& extra) {
  const std::string utente = host_.utente();
  if (!db::isValidKey(utente)) return;
  // Before the load has read the record, the coins and counters here are not the user's: saving
  // them would overwrite the real ones with zeros.
  if (!loaded_) {
    host_.console("salvataggio non eseguito: profilo non ancora caricato");
    return;
  }
  const std::string archive = "stat" + stagioneDiversa;
  if (!db::isValidKey(archive)) return;
  rules::Statistiche& s = stat;
  PathValues values = extra;
  values["stagione"] = stagioneInCorso;
  values["mnt"] = monete;
  for (const rules::ChiaveStatistica& c : rules::chiaviStatistiche()) {
    values[archive + "/" + c.chiave] = s.*c.campo;
  }
  Database& db = host_.database();
  db.update("users/" + utente, values);
  if (!stagioneDiversa.empty()) {
    db.update("users/" + utente, {{"stat", Json::object()}});
    azzeraContatori();
  }
  if (host_.screen() == kScreenMainMenu) setPunteggio();
  host_.mostraLoading(false);
}

void Profile::setPunteggio() {
  const rules::Rispetto r = rules::setPunteggio(stat.risp);
  host_.setFieldText("txtPunteggio", r.riga);
  host_.setFieldText("txtReputazione", r.titolo);
}

void Profile::mostraMonete() { host_.setFieldText("txtMonete", std::to_string(monete)); }

void Profile::moneteCambiate(const Snapshot& mnt) {
  monete = int(mnt.asInt());
  if (host_.screen() == kScreenMainMenu) mostraMonete();
  const std::string stanza = host_.stanza();
  const std::string utente = host_.utente();
  if (!stanza.empty() && db::isValidKey(stanza) && db::isValidKey(utente)) {
    host_.database().set("stanza/" + stanza + "/pls/" + utente + "/mnt", monete);
  }
}

void Profile::stop() {
  ++generation_;
  loaded_ = false;
  host_.database().unsubscribe(moneteSub_);
  moneteSub_ = {};
}

}  // namespace tarvola::account
