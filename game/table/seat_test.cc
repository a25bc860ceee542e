// Seats: the order from each local player, the six layouts and their offsets, the turn ring on
// the manual clock, the connection looks and messages from presence values, the offline record.
#include <gtest/gtest.h>

#include "game/table/widgets_fixture.h"

namespace tarvola::table::testing {
namespace {

const std::vector<std::string> kNomi = {"anna", "bruno", "carla", "dario", "elena", "fabio", "gina", "ugo"};

TEST(SeatOrder, TurnOrderFromEveryLocalPlayerForThreeToEight) {
  for (int n = 3; n <= 8; ++n) {
    Bench b(n);
    const std::vector<std::string> ord(kNomi.begin(), kNomi.begin() + n);
    for (int me = 0; me < n; ++me) {
      SCOPED_TRACE(std::to_string(n) + " players, local " + ord[me]);
      b.widgets.etichettaSedili(ord, ord[me]);
      for (int k = 0; k < n; ++k) {
        EXPECT_EQ(b.widgets.seat(k).nome(), ord[(me + k) % n]);
        EXPECT_TRUE(b.widgets.seat(k).visible);
      }
      EXPECT_EQ(b.widgets.seat(1).label().text().size(), ord[(me + 1) % n].size());
      EXPECT_EQ(b.widgets.seatDi(" " + ord[me] + " "), &b.widgets.seat(0));
    }
  }
}

TEST(SeatLayout, CounterClockwiseUpTheRightAcrossTheTopDownTheLeft) {
  for (int n = 3; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const auto l = layoutSedili(n);
    ASSERT_EQ(static_cast<int>(l.size()), n);
    EXPECT_EQ(l[0].lato, Lato::Basso);
    EXPECT_DOUBLE_EQ(l[0].rotation, 0);
    // Walking the seats in turn order goes around the centre counter-clockwise on screen: the
    // sides come in the order right, top, left, and along each side the seats go the right way.
    int fase = 0;
    for (int k = 1; k < n; ++k) {
      const int f = l[k].lato == Lato::Destra ? 1 : l[k].lato == Lato::Alto ? 2 : 3;
      EXPECT_GE(f, fase) << "seat " << k;
      if (f == fase) {
        if (f == 1) {
          EXPECT_LT(l[k].seat.y, l[k - 1].seat.y);  // up the right side
        } else if (f == 2) {
          EXPECT_LT(l[k].seat.x, l[k - 1].seat.x);  // right to left across the top
        } else {
          EXPECT_GT(l[k].seat.y, l[k - 1].seat.y);  // down the left side
        }
      }
      fase = f;
      const double rot = f == 1 ? -90 : f == 2 ? 180 : 90;
      EXPECT_DOUBLE_EQ(l[k].rotation, rot);
      // The table-card place lies towards the centre, 24 to 30 units clear of the plate.
      const double gap = std::abs(l[k].place.x - l[k].seat.x) + std::abs(l[k].place.y - l[k].seat.y) -
                         kSeatHeight / 2;
      EXPECT_GE(gap, 24);
      EXPECT_LE(gap, 30);
      EXPECT_LT(std::abs(l[k].place.x - 320), std::abs(l[k].seat.x - 320) + 1e-9);
    }
  }
  // Which sides: 4 right/top/left, 7 without a top seat, 8 with one.
  EXPECT_EQ(layoutSedili(4)[2].lato, Lato::Alto);
  for (const auto& p : layoutSedili(7)) EXPECT_NE(p.lato, Lato::Alto);
  EXPECT_EQ(layoutSedili(8)[4].lato, Lato::Alto);
  EXPECT_EQ(layoutSedili(5)[2].lato, Lato::Alto);
  EXPECT_EQ(layoutSedili(5)[3].lato, Lato::Alto);
}

TEST(SeatLayout, TheDeviceOffsetMovesEachRowByItsShare) {
  const double off = 60;
  struct Case {
    int n, seat;
    double dy;  // how much the seat and its place move (negative: up)
  };
  const Case cases[] = {
      {4, 0, off}, {4, 1, 0},      {4, 2, -off},     {5, 2, -off},     {5, 3, -off},    {5, 4, 0},
      {6, 1, 0},   {6, 2, -off / 2}, {6, 3, -off},   {6, 4, -off / 2}, {7, 1, 0},       {7, 2, -off / 2},
      {7, 3, -off}, {7, 4, -off},  {7, 5, -off / 2}, {8, 3, -off},     {8, 4, -off},    {8, 6, -off / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.seat));
    const auto a = layoutSedili(c.n, 0), b = layoutSedili(c.n, off);
    EXPECT_DOUBLE_EQ(b[c.seat].seat.y - a[c.seat].seat.y, c.dy);
    if (c.seat != 0) {
      EXPECT_DOUBLE_EQ(b[c.seat].place.y - a[c.seat].place.y, c.dy);
    }
  }
  EXPECT_DOUBLE_EQ(layoutSedili(7, off)[0].place.y - layoutSedili(7)[0].place.y, off);
  EXPECT_DOUBLE_EQ(layoutSedili(8, off)[0].place.y - layoutSedili(8)[0].place.y, 2 * off);
  // The widgets stand where the layout says and the places' positions are saved.
  Bench b(8, off);
  const auto l = layoutSedili(8, off);
  for (int k = 0; k < 8; ++k) {
    EXPECT_DOUBLE_EQ(b.widgets.seat(k).y, l[k].seat.y);
    EXPECT_DOUBLE_EQ(b.widgets.posizioniCarte()[k].x, l[k].place.x);
    EXPECT_DOUBLE_EQ(b.widgets.posizioniCarte()[k].y, l[k].place.y);
  }
  EXPECT_DOUBLE_EQ(b.widgets.seat(4).label().scaleX, -1);  // the top seat reads upright
  EXPECT_DOUBLE_EQ(b.widgets.seat(1).label().scaleX, 1);
}

TEST(TurnRing, WarnsAtFiftySecondsAndRunsOutAtSixtyOne) {
  Bench b(4);
  b.widgets.etichettaSedili({"anna", "bruno", "carla", "dario"}, "anna");
  Seat& me = b.widgets.seat(0);
  me.iniziaTimer();
  EXPECT_TRUE(me.ring().visible);
  EXPECT_DOUBLE_EQ(me.bar().x, 73);
  b.advance(30500);
  EXPECT_NEAR(me.bar().x, 0, 0.05);
  EXPECT_EQ(me.bar().tint.toRgb(), 0x5ad16au);  // the red starts in the second half
  b.advance(19499);
  EXPECT_EQ(b.host.avvisi, 0);
  b.advance(1);
  EXPECT_EQ(b.host.avvisi, 1);
  b.advance(10999);
  EXPECT_EQ(b.host.proprioOffline, 0);
  EXPECT_TRUE(b.widgets.offline.giocatoreOffline.empty());
  b.advance(1);
  EXPECT_DOUBLE_EQ(me.bar().x, -73);
  EXPECT_EQ(me.bar().tint.toRgb(), 0xcc3333u);
  EXPECT_EQ(b.host.proprioOffline, 1);
  EXPECT_EQ(b.widgets.offline.giocatoreOffline, "anna");
  EXPECT_TRUE(b.widgets.impostazioni.findAs<TextField>("pannello/lblOff")->visible);

  // Another player's ring: its own icon goes offline; the record keeps the first one.
  Seat& bruno = b.widgets.seat(1);
  bruno.iniziaTimer();
  b.advance(61000);
  EXPECT_EQ(bruno.conn().currentFrame(), 4);
  EXPECT_EQ(b.widgets.offline.giocatoreOffline, "anna");
  EXPECT_EQ(b.host.avvisi, 1);  // only the local seat warns
}

TEST(TurnRing, StoppingCancelsTheWarning) {
  Bench b(4);
  b.widgets.etichettaSedili({"anna", "bruno", "carla", "dario"}, "anna");
  Seat& me = b.widgets.seat(0);
  me.iniziaTimer();
  b.advance(20000);
  me.iniziaTimer();  // a new turn restarts the ring and the warning
  b.advance(45000);
  EXPECT_EQ(b.host.avvisi, 0);
  me.stopTimer();
  EXPECT_FALSE(me.ring().visible);
  b.advance(30000);
  EXPECT_EQ(b.host.avvisi, 0);
  EXPECT_EQ(b.host.proprioOffline, 0);
  EXPECT_GE(b.host.avvisiFermati, 1);
  // A seat without a name runs no ring.
  Bench empty(4);
  empty.widgets.seat(2).iniziaTimer();
  EXPECT_FALSE(empty.widgets.seat(2).timerAttivo());
}

TEST(Presence, ConnectionLooksAndMessagesFromPresenceValues) {
  struct Case {
    int64_t age;  // seconds behind now (or a code when code > 0)
    int64_t code;
    int st;
    std::optional<int> v;
    int look;
    std::string message;  // "" none
  };
  const std::string N = "BRUNO";
  const Case cases[] = {
      {0, 0, 4, 250, 1, ""},
      {0, 0, 4, 201, 1, ""},
      {0, 0, 4, 200, 2, ""},
      {5, 0, 4, 150, 2, ""},
      {0, 0, 4, 60, 3, ""},
      {0, 0, 4, 50, 3, ""},
      {31, 0, 4, 250, 4, N + " è disconnesso, abbandona il tavolo dal tasto impostazioni o prova ad attendere ancora"},
      {0, 506, 4, {}, 4, N + " ha completamente chiuso l'app, abbandona il tavolo dal tasto impostazioni"},
      {0, 502, 4, {}, 4, N + " non fa azione da più di un minuto, abbandona il tavolo dal tasto impostazioni o prova ad attendere ancora"},
      {0, 501, 4, {}, 4, N + " ha l'app in background da più di un minuto"},
      {0, 500, 4, {}, 4, N + " è disconnesso, abbandona il tavolo dal tasto impostazioni o prova ad attendere ancora"},
      {0, 0, 3, 250, 4, ""},  // fresh but not at a table: gone, without a message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.age) + "/" + std::to_string(c.v.value_or(-1)));
    Bench b(4);
    b.widgets.etichettaSedili({"anna", "bruno", "carla", "dario"}, "anna");
    Presenza p{.t = c.code ? c.code : b.host.ora - c.age, .st = c.st, .v = c.v};
    b.widgets.seat(1).controllaConn(p);
    EXPECT_EQ(b.widgets.seat(1).conn().currentFrame(), c.look);
    if (c.message.empty()) {
      EXPECT_TRUE(b.host.messaggi.empty());
    } else {
      EXPECT_EQ(b.host.messaggi, std::vector<std::string>{c.message});
    }
    EXPECT_EQ(b.widgets.offline.giocatoreOffline, c.look == 4 ? "bruno" : "");
  }
}

TEST(Presence, TheFirstGonePlayerIsRecordedUntilSeenAgain) {
  Bench b(4);
  b.widgets.etichettaSedili({"anna", "bruno", "carla", "dario"}, "anna");
  const int64_t now = b.host.ora;
  b.widgets.seat(1).controllaConn({.t = 502, .st = 4});
  b.widgets.seat(2).controllaConn({.t = now - 40, .st = 4});
  EXPECT_EQ(b.widgets.offline.giocatoreOffline, "bruno");
  EXPECT_EQ(b.widgets.seat(2).conn().currentFrame(), 4);
  b.widgets.abbandona.showForma(2, "Chiudi il tavolo a spese di BRUNO?");
  // carla coming back changes nothing; bruno coming back clears it and closes the dialog.
  b.widgets.seat(2).controllaConn({.t = now, .st = 4, .v = 300});
  EXPECT_EQ(b.widgets.offline.giocatoreOffline, "bruno");
  EXPECT_TRUE(b.widgets.abbandona.visible);
  b.widgets.seat(1).controllaConn({.t = now, .st = 4, .v = 300});
  EXPECT_EQ(b.widgets.offline.giocatoreOffline, "");
  EXPECT_FALSE(b.widgets.abbandona.visible);
  EXPECT_FALSE(b.widgets.impostazioni.findAs<TextField>("pannello/lblOff")->visible);
  // The local seat records itself but gives no message and keeps its icon.
  b.widgets.seat(0).controllaConn({.t = 501, .st = 4});
  EXPECT_EQ(b.widgets.offline.giocatoreOffline, "anna");
  EXPECT_EQ(b.host.messaggi.size(), 2u);
  EXPECT_EQ(b.widgets.seat(0).conn().currentFrame(), 1);
}

TEST(Presence, SubscriptionPollAndLeavingTheTable) {
  Bench b(4);
  b.widgets.etichettaSedili({"anna", "bruno", "carla", "dario"}, "anna");
  Seat& bruno = b.widgets.seat(1);
  bruno.mettitiInAscoltoPerOnlineStato();
  bruno.mettitiInAscoltoPerOnlineStato();  // once only
  ASSERT_EQ(b.host.ascolti.count("bruno"), 1u);
  b.host.ascolti["bruno"]({.t = 502, .st = 4});
  EXPECT_EQ(b.host.messaggi.size(), 1u);
  // The poll repeats the check every 20 s while he stays gone.
  b.host.risposte["bruno"] = Presenza{.t = 502, .st = 4};
  b.advance(20000);
  EXPECT_EQ(b.host.messaggi.size(), 2u);
  b.advance(20000);
  EXPECT_EQ(b.host.messaggi.size(), 3u);
  // After the app has left the table the next value ends the subscription and shows nothing.
  b.host.tavolo = false;
  b.host.ascolti["bruno"]({.t = 502, .st = 4});
  EXPECT_EQ(b.host.ascolti.count("bruno"), 0u);
  EXPECT_EQ(b.host.messaggi.size(), 3u);
}

TEST(ChatBubbles, AMessageGrowsStaysAndFades) {
  Bench b(4);
  b.widgets.etichettaSedili({"anna", "bruno", "carla", "dario"}, "anna");
  Seat& s = b.widgets.seat(2);
  s.msgIn("tForza ragazzi!");
  EXPECT_TRUE(s.bubbleMsg().visible);
  EXPECT_EQ(s.msgText().text(), "Forza ragazzi!");
  EXPECT_EQ(b.host.msg, 1);
  b.advance(1500);
  EXPECT_NEAR(s.bubbleMsg().scaleX, 0.7, 1e-9);
  b.advance(2500);
  EXPECT_FALSE(s.bubbleMsg().visible);
  EXPECT_DOUBLE_EQ(s.bubbleMsg().alpha, 1);
  s.msgIn("e3");
  EXPECT_TRUE(s.bubbleEmoticon().visible);
  s.frase = [](int r, int c) { return r == 1 && c == 2 ? std::string("Bella giocata") : std::string(); };
  s.msgIn("m12");
  EXPECT_EQ(s.msgText().text(), "Bella giocata");
  s.msgIn("x");  // unknown kinds and bad numbers are ignored
  s.msgIn("eZ");
  EXPECT_EQ(b.host.msg, 3);
}

}  // namespace
}  // namespace tarvola::table::testing
