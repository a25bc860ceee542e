/*
 * Drives the play of a seated table through the players' own buttons and reads the outcome back
 * from the room's record. diTurno finds whose client must act; liscio and giocaCarta ask it afresh
 * before each move, then advance the simulated clock so that the move reaches the others before
 * the next lookup.
 */
#include "tests/table_world.h"

#include <gtest/gtest.h>

#include "ui/text_utils.h"

namespace tarvola::testing {

game::TablePlay& partita(TestClient& c) { return c.app->tavolo.gioco().gioco(); }

TestClient* diTurno(RoomsWorld& w, const std::vector<TestClient*>& t) {
  // The room is kept under its host's name, so t must have the host first, as avvia returns it.
  const Json r = w.record(t[0]->name);
  const std::string dM = r.value("dM", "");
  for (TestClient* c : t) {
    if (c->name == dM) return c;
  }
  ADD_FAILURE() << "nobody is " << dM;
  return nullptr;
}

void liscio(RoomsWorld& w, const std::vector<TestClient*>& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    TestClient* c = diTurno(w, t);
    // A failed assertion leaves only this function; the caller carries on.
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->tap("cmdPassa")) << c->name;
    w.world.advance(300);
  }
  w.world.advance(300);
}

std::string giocaCarta(RoomsWorld& w, const std::vector<TestClient*>& t, const std::string& carta, bool ultima) {
  TestClient* c = diTurno(w, t);
  if (!c) return "";
  table::HandDisplay& h = widgets(*c).hand;
  int scelta = -1;
  for (int i = 0; i < 12 && scelta < 0; ++i) {
    const table::CardView& p = h.place(i);
    if (!p.visible || p.carta().empty()) continue;
    // A card asked for by name is picked even when dimmed; dimming matters only when the choice is
    // left open.
    if (carta.empty() ? !p.scuro() : p.carta() == carta) scelta = i;
  }
  if (scelta < 0) {
    ADD_FAILURE() << c->name << " has no card to play" << (carta.empty() ? "" : ": " + carta);
    return "";
  }
  const std::string giocata = h.place(scelta).carta();
  if (!c->tap("carteDisplay/c" + std::to_string(scelta))) {
    const DisplayObject& o = h.place(scelta);
    Rect b = o.getBounds(nullptr);
    // Hit-tests the card's centre and lists the names from the object found up to the root, to
    // show what took the tap.
    DisplayObject* hit = c->app->stage.hitTest(o.localToGlobal({b.x + b.width / 2, b.y + b.height / 2}));
    std::string chi;
    for (DisplayObject* x = hit; x; x = x->parent()) chi += x->name + "<";
    ADD_FAILURE() << c->name << " cannot tap " << giocata << " covered by " << chi;
    return "";
  }
  w.world.advance(150);
  if (!c->tap("cmdGiocaCarta")) {
    ADD_FAILURE() << c->name << " cannot tap the play button";
    return "";
  }
  w.world.advance(300);
  // A trick booked: the winner leads once it has been gathered.
  if (!ultima && w.record(t[0]->name).value("stato", "") == "chEnd") w.world.advance(game::kProssimoTurnoMs + 100);
  return giocata;
}

bool messaggioTav(TestClient& c, const std::string& text) {
  const auto& q = c.app->ui.tableMessages.messaggiTav();
  // The whole message must match, not a part of it.
  return std::find(q.begin(), q.end(), ui::toUpper(text)) != q.end();
}

}  // namespace tarvola::testing
