#pragma once
// The social subsystem in TestWorld: players who are friends, the rows and dialogs they see, and
// the texts they are shown, on top of RoomsWorld (tests/rooms_world.h).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/rooms_world.h"

namespace tarvola::testing {

class SocialWorld : public RoomsWorld {
 public:
  // Friends as the stored lists say, read again by each client as after an accepted request.
  void amici(TestClient& a, TestClient& b) {
    for (auto [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      const Snapshot s = world.database.peek("users/" + x->name + "/amici");
      const std::string old = s.exists() ? s.str() : "";
      world.database.write("users/" + x->name + "/amici", old.empty() ? y->name : old + "," + y->name);
    }
    a.app->social().caricaAmici();
    b.app->social().caricaAmici();
    world.advance(100);
  }
  // The host's room form shows its friends; its invite button for name is tapped.
  void invita(TestClient& host, const std::string& name) {
    if (!host.shows("scrollerAmici")) premi(host, "cmdAggiungiAmicoInPartita", 200);
    premi(host, "amico_" + name + "/invitaAmico", 300);
  }
  std::string testo(TestClient& c, std::string_view path) const {
    auto* t = dynamic_cast<TextField*>(c.find(path));
    if (!t) {
      DisplayObject* o = c.find(path);
      t = o ? dynamic_cast<TextField*>(o->getChildByName("txt")) : nullptr;
    }
    return t ? t->text() : "";
  }
  // The message box covers the screen for 4 s: the player waits for it to go.
  void attendi(TestClient& c) {
    for (int i = 0; i < 50 && !c.msgBoxText().empty(); ++i) world.advance(100);
  }
  // Taps that must land, once the player's message box has gone.
  void tocca(TestClient& c, std::string_view path, int64_t ms = 300) {
    attendi(c);
    premi(c, path, ms);
  }
  std::string console(TestClient& c) const { return c.app->ui.consoleView.text(); }
  std::string notifica(TestClient& c) const {
    if (!ui::isShown(&c.app->ui.notification.clip())) return "";
    auto* t = dynamic_cast<TextField*>(c.app->ui.notification.clip().getChildByName("txt"));
    return t ? t->text() : "";
  }
  std::string lista(const std::string& path) const {
    const Snapshot s = world.database.peek(path);
    return s.exists() ? s.str() : "<absent>";
  }
};

}  // namespace tarvola::testing
