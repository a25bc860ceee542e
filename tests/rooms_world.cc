#include "tests/rooms_world.h"

#include <gtest/gtest.h>

#include "ui/text_utils.h"

namespace tarvola::testing {

TestClient& RoomsWorld::giocatore(const std::string& name, int coins, const ClientOptions& options) {
  TestClient& c = world.addClient(name, options);
  world.advance(2000);  // the profile
  world.database.write("users/" + name + "/mnt", coins);
  // With the wait above, each player costs 18 s of world time, so five take 90 s.
  world.advance(16000);  // the first heartbeat
  return c;
}

std::vector<TestClient*> RoomsWorld::tavolo(const std::vector<std::string>& names, int coins) {
  std::vector<TestClient*> out;
  for (const auto& n : names) out.push_back(&giocatore(n, coins));
  crea(*out[0]);
  for (size_t i = 1; i < out.size(); ++i) entraDalPub(*out[i], names[0]);
  world.advance(1500);
  return out;
}

void RoomsWorld::premi(TestClient& c, std::string_view path, int64_t ms) {
  // A failed tap is recorded but does not stop the caller, and time still advances.
  EXPECT_TRUE(c.tap(path)) << c.name << " cannot tap " << path;
  world.advance(ms);
}

void RoomsWorld::crea(TestClient& host) {
  premi(host, "cmdCreaStanza", 1000);
  ASSERT_EQ(host.screen(), screen::kStanza);
}

void RoomsWorld::entraDalPub(TestClient& guest, const std::string& host, int64_t ms) {
  premi(guest, "cmdPub", 500);
  ASSERT_EQ(guest.screen(), screen::kPub);
  // The venue of host (the first row when none is named).
  DisplayObject* row = nullptr;
  if (auto* list = ui::findDeep(guest.app->stage.root(), "scrollerPub/_content")) {
    for (const auto& child : list->children()) {
      auto* loc = dynamic_cast<TextField*>(child->getChildByName("loc"));
      if (loc && (host.empty() || loc->text() == host)) {
        row = child.get();
        break;
      }
    }
  }
  ASSERT_NE(row, nullptr) << guest.name << " sees no venue of " << host;
  EXPECT_TRUE(guest.app->stage.tapObject(row));
  world.advance(ms);
}

void RoomsWorld::pronto(TestClient& guest) { premi(guest, "cmdPronto", 500); }

void RoomsWorld::esci(TestClient& c) {
  premi(c, "cmdIndietroStanza", 200);
  premi(c, "confermaUscita/cmdEsci", 1000);
}

std::string RoomsWorld::aggiungiBot(TestClient& host) {
  const size_t prima = host.app->roomBots().nomi().size();
  EXPECT_TRUE(host.tap("postoLibero/cmdAggiungiBot")) << host.name << " sees no free place to give a bot";
  for (int passi = 0; passi < 240; ++passi) {
    world.advance(250);
    const auto nomi = host.app->roomBots().nomi();
    if (nomi.size() <= prima) continue;
    const Json entry = record(host.name)["pls"][nomi.back()];
    if (entry.is_object() && entry.value("pnt", "") == "si") return nomi.back();
  }
  ADD_FAILURE() << "the bot never reached the room ready: " << record(host.name).dump();
  return "";
}

Json RoomsWorld::record(const std::string& host) const { return valore("stanza/" + host); }

Json RoomsWorld::valore(const std::string& path) const {
  const Snapshot s = world.database.peek(path);
  // A missing path reads as JSON null, so tests can check removal with is_null.
  return s.exists() ? s.toJson() : Json(nullptr);
}

std::string RoomsWorld::nomeRiga(TestClient& c, int j) const {
  DisplayObject* row = c.find("g" + std::to_string(j));
  if (!row || !row->visible) return "";
  auto* t = dynamic_cast<TextField*>(row->getChildByName("txtUtente"));
  return t ? t->text() : "";
}

int RoomsWorld::lampada(TestClient& c, int j) const {
  DisplayObject* row = c.find("g" + std::to_string(j));
  if (!row || !row->visible) return -1;
  auto* lamp = dynamic_cast<Clip*>(row->getChildByName("stato"));
  return lamp ? lamp->currentFrame() : -1;
}

int RoomsWorld::frame(TestClient& c, std::string_view path) const {
  auto* clip = dynamic_cast<Clip*>(c.find(path));
  return clip ? clip->currentFrame() : -1;
}

int RoomsWorld::riga(TestClient& c, const std::string& name) const {
  for (int j = 0; j < 8; ++j) {
    // The panel shows names in capitals, so bruno is looked up as BRUNO; hidden rows give an empty
    // name.
    if (nomeRiga(c, j) == ui::toUpper(name)) return j;
  }
  return -1;
}

}  // namespace tarvola::testing
