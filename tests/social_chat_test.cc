// The chat in whole Apps: the room chat between three players, its transcript shown as text, the
// unread dot and the empty line not sent; the table chat's pages, its send rules and timings, and
// the bubbles on the seats of every client.
#include <gtest/gtest.h>

#include "app/screens/table_screen.h"
#include "social/quick_phrases.h"
#include "tests/social_world.h"
#include "ui/text_utils.h"

namespace tarvola::testing {
namespace {

TEST(QuickPhrases, TheGreetingFollowsTheHour) {
  EXPECT_EQ(social::msgUte(15)[0][2], "Buongiorno");
  EXPECT_EQ(social::msgUte(16)[0][2], "Buonasera");
  EXPECT_EQ(social::msgUte(9)[2][2], "Ben Fatto!");
  EXPECT_EQ(social::msgUte(9)[5][5], "Non so se ti conviene");
}

TEST(RoomChat, ThreePlayersTalkAndEveryLineIsShownAsText) {
  SocialWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  TestClient& carla = *t[2];
  w.world.advance(600);  // the chat is followed 500 ms after entry
  auto parla = [&](TestClient& c, const std::string& line) {
    if (!c.shows("msgStanza")) w.premi(c, "cmdMsg", 100);
    ASSERT_TRUE(c.type("msgStanza/txt", line));
    w.premi(c, "msgStanza/cmdInvia", 200);
  };
  parla(bruno, "ciao a tutti");
  EXPECT_EQ(w.valore("stanza/anna/m"), "bruno$$ciao a tutti");
  EXPECT_EQ(w.testo(bruno, "msgStanza/txt"), "");
  EXPECT_TRUE(anna.shows("_not"));  // unread, on the closed panel
  parla(carla, "<b>io</b> & co, $$ fine");
  parla(anna, "   ");  // nothing after trimming: not sent
  EXPECT_EQ(w.valore("stanza/anna/m"), "carla$$<b>io</b> & co, $$ fine");
  parla(anna, "pronti?");
  for (TestClient* c : {&anna, &bruno, &carla}) {
    const std::string chat = w.testo(*c, "msgStanza/txtChat");
    const std::string b = c == &bruno ? "IO:" : "bruno:";
    const std::string k = c == &carla ? "IO:" : "carla:";
    const std::string a = c == &anna ? "IO:" : "anna:";
    EXPECT_EQ(chat, b + "  ciao a tutti\n" + k + "  <b>io</b> & co, \n" + a + "  pronti?\n") << c->name;
  }
  // Closing the panel shows the players again and clears the dot.
  w.premi(anna, "msgStanza/cmdChiudiChat", 100);
  EXPECT_FALSE(anna.shows("msgStanza"));
  EXPECT_TRUE(anna.shows("scrollerStanza"));
  EXPECT_FALSE(anna.shows("_not"));
  // A line as long as a novel is cut where it is shown.
  w.world.database.write("stanza/anna/m", "dario$$" + std::string(5000, 'z'));
  w.world.advance(100);
  EXPECT_LT(w.testo(bruno, "msgStanza/txtChat").size(), 600u);
}

// Everybody at the table: three players through the room's start.
std::vector<TestClient*> alTavolo(SocialWorld& w) {
  auto t = w.tavolo({"anna", "bruno", "carla"});
  for (size_t i = 1; i < t.size(); ++i) w.pronto(*t[i]);
  w.world.advance(6000);
  w.premi(*t[0], "cmdStartPartita", 5500);
  w.world.advance(6000);  // the deal and its animation
  return t;
}

table::Seat* sedile(TestClient& c, const std::string& nome) {
  auto* s = dynamic_cast<TableScreen*>(c.app->currentScreen());
  if (!s) return nullptr;
  for (int k = 0; k < s->widgets().players(); ++k) {
    if (s->widgets().seat(k).nome() == nome) return &s->widgets().seat(k);
  }
  return nullptr;
}

TEST(TableChat, AnEmoticonShowsOnEverySeatAndTheButtonRestsTenSeconds) {
  SocialWorld w;
  auto t = alTavolo(w);
  TestClient& anna = *t[0];
  ASSERT_EQ(anna.screen(), screen::tavoloPer(3));
  w.premi(anna, "pulsanteChat/cmdMsg", 100);
  ASSERT_TRUE(anna.shows("_msg/pagEmo"));
  EXPECT_FALSE(anna.shows("_msg/pagFrasi"));
  w.premi(anna, "_msg/pagEmo/emo7", 100);
  EXPECT_EQ(w.valore("users/anna/m"), "e7");
  EXPECT_FALSE(anna.shows("_msg"));
  DisplayObject* chat = anna.find("pulsanteChat/cmdMsg");
  EXPECT_DOUBLE_EQ(chat->alpha, 0.3);
  for (TestClient* c : t) {
    table::Seat* s = sedile(*c, "anna");
    ASSERT_NE(s, nullptr) << c->name;
    EXPECT_TRUE(s->bubbleEmoticon().visible) << c->name;
    EXPECT_EQ(static_cast<Clip*>(s->bubbleEmoticon().getChildByName("em"))->currentFrame(), 7) << c->name;
  }
  // The slot empties after 3 s; the bubble goes after 3.5 s and a 0.5 s fade.
  w.world.advance(2900);
  EXPECT_EQ(w.valore("users/anna/m"), "");
  // Inert while dimmed: the panel does not open.
  w.premi(anna, "pulsanteChat/cmdMsg", 100);
  EXPECT_FALSE(anna.shows("_msg"));
  w.world.advance(1100);
  EXPECT_FALSE(sedile(*t[1], "anna")->bubbleEmoticon().visible);
  // 10 s after sending the button fades back in over 0.5 s.
  w.world.advance(5700);
  EXPECT_LT(chat->alpha, 0.5);
  w.world.advance(600);
  EXPECT_DOUBLE_EQ(chat->alpha, 1);
  w.premi(anna, "pulsanteChat/cmdMsg", 100);
  EXPECT_TRUE(anna.shows("_msg"));
}

TEST(TableChat, QuickPhrasesAndFreeTextReachTheSeats) {
  SocialWorld w;
  auto t = alTavolo(w);
  TestClient& bruno = *t[1];
  TestClient& carla = *t[2];
  // The phrases' pages: the tab from the emoticons goes to group 0, the group tabs to the others.
  w.premi(bruno, "pulsanteChat/cmdMsg", 100);
  w.premi(bruno, "_msg/cmdTxt", 100);
  EXPECT_EQ(w.testo(bruno, "_msg/pagFrasi/txt1"), "Ciao");
  w.premi(bruno, "_msg/pagFrasi/cmdTxt3", 100);
  EXPECT_EQ(w.testo(bruno, "_msg/pagFrasi/txt3"), "Ben Fatto!");
  w.premi(bruno, "_msg/pagFrasi/txt3", 100);
  EXPECT_EQ(w.valore("users/bruno/m"), "m22");
  table::Seat* s = sedile(carla, "bruno");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->bubbleMsg().visible);
  EXPECT_EQ(s->msgText().text(), "Ben Fatto!");
  // Free text, shown as typed, once the button is back.
  w.world.advance(10600);
  w.premi(bruno, "pulsanteChat/cmdMsg", 100);
  w.premi(bruno, "_msg/cmdMsg", 100);
  ASSERT_TRUE(bruno.shows("_msg/pagTesto"));
  w.premi(bruno, "_msg/pagTesto/cmdInvia", 100);  // nothing typed: nothing sent
  EXPECT_EQ(w.valore("users/bruno/m"), "");
  ASSERT_TRUE(bruno.type("_msg/pagTesto/txt", "  <i>forza</i>, $$ dai  "));
  w.premi(bruno, "_msg/pagTesto/cmdInvia", 100);
  EXPECT_EQ(w.valore("users/bruno/m"), "t<i>forza</i>, $$ dai");
  EXPECT_EQ(sedile(carla, "bruno")->msgText().text(), "<i>forza</i>, $$ dai");
  // A text longer than the bubble holds is cut where it is shown.
  w.world.database.write("users/bruno/m", "t" + std::string(500, 'a'));
  w.world.advance(100);
  EXPECT_EQ(sedile(carla, "bruno")->msgText().text(), std::string(60, 'a'));
}

}  // namespace
}  // namespace tarvola::testing
