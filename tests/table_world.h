#pragma once
// Whole tables in TestWorld: a room of n players started through the rooms' real buttons, dealt
// by the host, and the helpers that drive the table's game through its real buttons.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/screens/table_screen.h"
#include "game/table_game.h"
#include "tests/rooms_world.h"
#include "ui/find.h"

namespace tarvola::testing {

inline const std::vector<std::string> kNomiTavolo = {"anna", "bruno", "carla", "dario", "elena", "fabio", "gina", "ugo"};

inline table::TableWidgets& widgets(TestClient& c) {
  auto* s = dynamic_cast<TableScreen*>(c.app->currentScreen());
  EXPECT_NE(s, nullptr) << c.name << " is not on a table screen";
  return s->widgets();
}

inline game::TableGame& gioco(TestClient& c) { return c.app->tavolo.gioco(); }

// A room of n players in the mode asked (where the player count leaves a choice), everybody
// ready, and the host's start tapped; the countdown runs out and the host deals.
// The client of seat `indice` may be given its own options (a screenshot back-end). The time runs
// `attesa` ms past the tap (the deal lands about 5000 ms after it, its animation starts 500 ms later).
inline std::vector<TestClient*> avvia(RoomsWorld& w, int n, bool cmp, const ClientOptions& opzioni = {}, int indice = 0,
                                      int64_t attesa = 5500) {
  std::vector<TestClient*> t;
  for (int i = 0; i < n; ++i) t.push_back(&w.giocatore(kNomiTavolo[i], 100, i == indice ? opzioni : ClientOptions{}));
  w.crea(*t[0]);
  for (int i = 1; i < n; ++i) w.entraDalPub(*t[i], kNomiTavolo[0]);
  w.world.advance(1500);
  if (n >= 5 && n < 8 && w.frame(*t[0], "cmdModalita") != (cmp ? 2 : 1)) w.premi(*t[0], "cmdModalita", 500);
  for (size_t i = 1; i < t.size(); ++i) {
    if (w.frame(*t[i], "cmdPronto") == 1) w.pronto(*t[i]);
  }
  w.world.advance(6000);
  w.premi(*t[0], "cmdStartPartita", attesa);
  return t;
}

// The end of the deal animation and the fade-ins after it.
inline void finisciAnimazione(RoomsWorld& w, int n, bool cmp) {
  w.world.advance(500 + 300 * game::pacchettiAnimazione(n, cmp) + 800 + 2500);
}

// The settings panel's abandon button: the dialog in the form the table calls for, and its text.
inline std::string apriAbbandono(RoomsWorld& w, TestClient& c) {
  EXPECT_TRUE(c.tap("cmdImpostazioniTavolo")) << c.name;
  w.world.advance(300);
  EXPECT_TRUE(c.tap("_impostazioniTavolo/pannello/cmdAbbandona")) << c.name;
  w.world.advance(300);
  EXPECT_TRUE(ui::isShown(&widgets(c).abbandona)) << c.name;
  EXPECT_FALSE(ui::isShown(&widgets(c).impostazioni)) << c.name;
  if (widgets(c).abbandona.forma() == 1) return "";
  auto* txt = ui::findDeepAs<TextField>(widgets(c).abbandona, "txt");
  return txt ? txt->text() : "?";
}

// The client of the player named.
inline TestClient& client(const std::vector<TestClient*>& t, const std::string& nome) {
  for (TestClient* c : t) {
    if (c->name == nome) return *c;
  }
  ADD_FAILURE() << "nobody is " << nome;
  return *t.front();
}

// The client named in the record's dM taps one of its turn buttons, once it has faded in.
inline void tocca(RoomsWorld& w, const std::vector<TestClient*>& t, std::string_view bottone) {
  const std::string dM = w.record("anna")["dM"];
  TestClient& c = client(t, dM);
  ASSERT_TRUE(c.tap(bottone)) << dM << " " << bottone;
  w.world.advance(300);
}

// ---- the play (tests/table_world.cc) ------------------------------------------------------------
game::TablePlay& partita(TestClient& c);
// The client named in the record's dM.
TestClient* diTurno(RoomsWorld& w, const std::vector<TestClient*>& t);
// Every player passes: at four players or more a liscio, whose first bidder leads the play.
void liscio(RoomsWorld& w, const std::vector<TestClient*>& t);
// The client whose turn it is plays a card through its hand and the play button: the card asked
// for, or the first card of its hand that is not dimmed. Returns the card ("" when it could not).
// The time runs on until the play is delivered (300 ms), and, unless `ultima`, across the next
// turn's opening after a trick.
std::string giocaCarta(RoomsWorld& w, const std::vector<TestClient*>& t, const std::string& carta = "",
                       bool ultima = false);
// The table message queue of c holds text (shown in capitals).
bool messaggioTav(TestClient& c, const std::string& text);

}  // namespace tarvola::testing
