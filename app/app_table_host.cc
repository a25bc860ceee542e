/*
 * Gives the table's widgets their sounds, switches, clock and database reads by way of the App.
 * Presence and messages arrive through callbacks that hold a weak reference to this object's
 * token, so an answer that comes after the object is gone is dropped. The two listening methods
 * return a function that ends the subscription, and the caller has to run it when it stops
 * listening.
 */
#include "app/app_table_host.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/screen_view.h"
#include "db/path.h"
#include "game/rules/seats.h"

namespace tarvola {
namespace {

// A missing v leaves the default of Presenza in place, so the two cases stay distinct from a
// stored value being read.
table::Presenza presenzaDa(const Snapshot& s) {
  table::Presenza p;
  p.t = s.child("t").asInt();
  p.st = static_cast<int>(s.child("st").asInt());
  if (s.hasChild("v")) p.v = static_cast<int>(s.child("v").asInt());
  return p;
}

// The name is lowercased first, so different spellings of one player's name lead to the same
// record.
std::string percorsoPresenza(const std::string& nome) { return "users/" + rules::minuscolo(nome) + "/oL"; }

}  // namespace

void AppTableHost::suonoSel() { app_.suoni().suonoSel(); }
void AppTableHost::suonoGioca() { app_.suoni().suonoGioca(); }
void AppTableHost::suonoMsg() { app_.suoni().suonoMsg(); }
void AppTableHost::suonoTimerScadendo() { app_.suoni().suonoTimerScadendo(); }
void AppTableHost::fermaTimerScadendo() { app_.suoni().fermaTimerScadendo(); }
void AppTableHost::vibraImpatto() { app_.vibrazioni().vibraImpatto(); }
void AppTableHost::msgBox(const std::string& text) { app_.msgBox(text); }
bool AppTableHost::alTavolo() const { return app_.Screen >= 15; }
// Whole seconds, rounded down: 1999 ms gives 1.
int64_t AppTableHost::oraSecondi() const { return app_.loop.nowMs() / 1000; }
double AppTableHost::casuale() { return app_.services.random(); }
bool AppTableHost::interruttore(std::string_view key) const { return app_.store.getBool(std::string(key)); }
void AppTableHost::setInterruttore(std::string_view key, bool on) { app_.store.set(std::string(key), on); }

void AppTableHost::mostraProprioOffline() {
  // Does nothing when there is no current screen or when that screen has no lamp.
  ScreenView* view = app_.currentScreen();
  if (Clip* lamp = view ? view->connectionLamp() : nullptr) lamp->gotoAndStop(4);
}

void AppTableHost::leggiPresenza(const std::string& nome, std::function<void(const table::Presenza&)> fn) {
  // The callback captures this weak copy and not the object itself, so it can test for life
  // without touching freed memory.
  std::weak_ptr<bool> alive = aliveToken_;
  app_.db.get(percorsoPresenza(nome), [fn = std::move(fn), alive](const Snapshot& s) {
    if (alive.expired() || !s.exists()) return;  // the table is gone, or nothing to read
    fn(presenzaDa(s));
  });
}

std::function<void()> AppTableHost::ascoltaPresenza(const std::string& nome, PresenzaHandler fn) {
  std::weak_ptr<bool> alive = aliveToken_;
  const SubscriptionId id = app_.db.subscribe(percorsoPresenza(nome), [fn = std::move(fn), alive](const Snapshot& s) {
    if (alive.expired() || !s.exists()) return;
    fn(presenzaDa(s));
  });
  // The returned function captures the database and the id, not this object, so it can still run
  // after the host is destroyed, as long as the database lives.
  Database& db = app_.db;
  return [&db, id] { db.unsubscribe(id); };
}

std::function<void()> AppTableHost::ascoltaMsg(const std::string& nome, MsgHandler fn) {
  // The name becomes part of a path. One that cannot be a key gets no subscription, and the empty
  // function lets the caller cancel as usual.
  if (!db::isValidKey(nome)) return [] {};
  std::weak_ptr<bool> alive = aliveToken_;
  const SubscriptionId id = app_.db.subscribe("users/" + nome + "/m", [fn = std::move(fn), alive](const Snapshot& s) {
    // Only text is a chat item; anything else in the slot is nobody's message.
    if (alive.expired() || !s.exists() || !s.toJson().is_string()) return;
    fn(s.str());
  });
  Database& db = app_.db;
  return [&db, id] { db.unsubscribe(id); };
}

}  // namespace tarvola
