// The hand display: layouts and scales for 1..12 cards and the re-layout after each play,
// selection under the legality rule, taps refused while a card moves, the throw, the table-card
// places' slide and the arrow.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rules/legality.h"
#include "game/table/widgets_fixture.h"

namespace tarvola::table::testing {
namespace {

// One expected layout for a hand of s cards; the two row counts add up to s.
struct LayoutCase {
  int s;
  int sopra, sotto;          // cards per row (sotto 0: one row)
  double ySopra, ySotto;
  double passoSopra, passoSotto;
  double scala;
};

// The step for one card is written as 0 although the layout code uses 147: a lone card sits at x 0
// whatever the step, so the check cannot tell them apart.
const LayoutCase kLayouts[] = {
    {1, 1, 0, 0, 0, 0, 0, 1.45},        {2, 2, 0, 0, 0, 147, 0, 1.45},
    {3, 3, 0, 0, 0, 147, 0, 1.45},      {4, 4, 0, 0, 0, 117, 0, 1.35},
    {5, 5, 0, 0, 0, 92, 0, 1.25},       {6, 3, 3, -80, 38.35, 97, 97, 1.173},
    {7, 4, 3, -80, 38.35, 97, 97, 1.173}, {8, 4, 4, -80, 38.35, 97, 97, 1.173},
    {9, 5, 4, -80, 38.35, 92, 97, 1.173}, {10, 5, 5, -80, 38.35, 92, 92, 1.173},
    {11, 6, 5, -71.7, 41.8, 74, 74, 1.126}, {12, 6, 6, -71.7, 41.8, 74, 74, 1.126},
};

// Checks k places from index from as one row centred on x 0. Four cards with a step of 117 are
// expected at -175.5, -58.5, 58.5 and 175.5.
void expectRow(const std::vector<Point>& pos, int from, int k, double y, double step) {
  for (int i = 0; i < k; ++i) {
    EXPECT_DOUBLE_EQ(pos[from + i].y, y) << "place " << from + i;
    EXPECT_NEAR(pos[from + i].x, (i - (k - 1) / 2.0) * step, 1e-9) << "place " << from + i;
  }
}

TEST(HandLayout, RowsSpacingAndScaleForEveryHandSize) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.s);
    const LayoutMano l = layoutMano(c.s);
    ASSERT_EQ(static_cast<int>(l.posizioni.size()), c.s);
    EXPECT_DOUBLE_EQ(l.scala, c.scala);
    expectRow(l.posizioni, 0, c.sopra, c.ySopra, c.passoSopra);
    if (c.sotto) expectRow(l.posizioni, c.sopra, c.sotto, c.ySotto, c.passoSotto);
  }
  EXPECT_TRUE(layoutMano(0).posizioni.empty());
  // A size above the maximum is clamped to twelve places, not refused.
  EXPECT_EQ(layoutMano(15).posizioni.size(), 12u);
}

// Twelve different codes, so removing one by value shortens the hand by exactly one card.
const std::vector<std::string> kDodici = {"9s", "6s", "2s", "8d", "4d", "0d", "9c", "7c", "3c", "5b", "1b", "0b"};

std::vector<CardView*> visibili(HandDisplay& h) {
  std::vector<CardView*> out;
  for (int i = 0; i < kMaxCarteInMano; ++i)
    if (h.place(i).visible) out.push_back(&h.place(i));
  return out;
}

// Compares the k-th visible place with the k-th layout position, so it also works once thrown
// places have left hidden gaps. The ASSERT on the count leaves this helper before the loop could
// index past the visible places; the calling test still goes on.
void expectRestingLayout(HandDisplay& h, int s) {
  const LayoutMano l = layoutMano(s);
  const auto v = visibili(h);
  ASSERT_EQ(static_cast<int>(v.size()), s);
  for (int k = 0; k < s; ++k) {
    EXPECT_NEAR(v[k]->x, l.posizioni[k].x, 1e-6) << v[k]->carta();
    EXPECT_NEAR(v[k]->y, l.posizioni[k].y, 1e-6) << v[k]->carta();
    EXPECT_NEAR(v[k]->scaleX, l.scala, 1e-6) << v[k]->carta();
  }
}

// Takes the hand by value, so the caller's own list keeps the card.
std::vector<std::string> senza(std::vector<std::string> mano, const std::string& c) {
  std::erase(mano, c);
  return mano;
}

TEST(HandDisplay, TwelveThenElevenThenTenCardsCloseTheGap) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  h.showCarte(kDodici);
  expectRestingLayout(h, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(h.place(i).carta(), kDodici[i]);

  auto mano = senza(kDodici, "8d");
  h.giocaCarta("8d", mano);
  b.advance(400);  // the throw ends: seat 0's place shows the card, the thrown place hides
  EXPECT_TRUE(b.widgets.posto(0).card().visible);
  EXPECT_EQ(b.widgets.posto(0).card().carta(), "8d");
  // 8d is the fourth code of kDodici, hence place 3.
  EXPECT_FALSE(h.place(3).visible);
  b.advance(500);  // 0.6 s delay + 0.3 s
  expectRestingLayout(h, 11);
  // Exact equality works here because the tween has ended on the layout's own value.
  EXPECT_DOUBLE_EQ(h.place(0).scaleX, 1.126);  // 6 + 5 keeps the smaller scale

  mano = senza(mano, "0b");
  h.giocaCarta("0b", mano);
  b.advance(900);
  expectRestingLayout(h, 10);
  EXPECT_DOUBLE_EQ(h.place(0).scaleX, 1.173);  // 5 + 5
  // giocaCarta asks the host for the play sound once per throw, and there were two throws.
  EXPECT_EQ(b.host.gioca, 2);
}

TEST(HandDisplay, FiveCardsAreOneRowSixAreTwoRowsOfThree) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  h.showCarte({"9s", "8d", "4d", "9c", "5b"});
  expectRestingLayout(h, 5);
  h.showCarte({"9s", "8d", "4d", "9c", "5b", "1b"});
  expectRestingLayout(h, 6);
  // Six cards split into three and three, so place 3 is the first of the lower row.
  EXPECT_DOUBLE_EQ(h.place(3).y, 38.35);
}

TEST(HandDisplay, SelectingAnotherCardPutsTheFirstBack) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  h.showCarte({"9s", "8d", "4d", "9c", "5b"});
  h.fselCarta(h.place(1));
  b.advance(100);
  EXPECT_EQ(h.selCarta(), "8d");
  // A row of five rests at y 0, and a selected card rises 25 above its rest.
  EXPECT_DOUBLE_EQ(h.place(1).y, -25);
  h.fselCarta(h.place(3));
  b.advance(100);
  EXPECT_EQ(h.selCarta(), "9c");
  EXPECT_DOUBLE_EQ(h.place(1).y, 0);
  EXPECT_DOUBLE_EQ(h.place(3).y, -25);
  h.fselCarta(h.place(3));  // a second tap out of turn puts it back
  b.advance(100);
  EXPECT_EQ(h.selCarta(), "");
  EXPECT_DOUBLE_EQ(h.place(3).y, 0);
  // Two selections and one put-back, each with its own sound.
  EXPECT_EQ(b.host.sel, 3);
}

TEST(HandDisplay, TapsAreRefusedWhileACardMoves) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  h.showCarte({"9s", "8d", "4d", "9c", "5b"});
  h.fselCarta(h.place(1));
  // The rise takes 100 ms, so after 50 the tween is still running and the next tap must change
  // nothing.
  b.advance(50);  // the card is still rising
  EXPECT_TRUE(h.siStaMovendoQualcheCarta());
  h.fselCarta(h.place(2));
  EXPECT_EQ(h.selCarta(), "8d");
  b.advance(50);
  EXPECT_FALSE(h.siStaMovendoQualcheCarta());
  // During a throw the second tap does not play either.
  int giocate = 0;
  h.onGioca = [&](const std::string&) { ++giocate; };
  h.setTurnoDiGioco(true);
  h.giocaCarta("9s", {"8d", "4d", "9c", "5b"});
  // giocaCarta has cleared the selection and 9s is in flight, so this tap on 8d neither plays it
  // nor selects it.
  h.fselCarta(h.place(1));
  EXPECT_EQ(giocate, 0);
  EXPECT_EQ(h.selCarta(), "");
}

TEST(HandDisplay, TheLegalityRuleDimsWhatCannotBePlayed) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  rules::VistaTavolo v;
  v.utente = "anna";
  v.giocatoriStanza = {"anna", "bruno", "carla", "dario"};
  v.cMan = {"9s", "9c", "2c", "5b"};
  v.trf = 's';
  v.primoDiMano = "bruno";
  v.carteATerra = {{"anna", ""}, {"bruno", "3c"}, {"carla", "6c"}, {"dario", ""}};
  v.sqA = {""};
  v.sqB = {""};
  // The lambda captures v by reference, so the later changes to the table and the teams reach the
  // next check without setting the requirement again.
  h.setRequisito([&] { return rules::cartaGiocabile(v); });
  h.showCarte(v.cMan);
  // Chosen out of turn before anything was led...
  v.carteATerra["bruno"] = "";
  v.carteATerra["carla"] = "";
  h.fselCarta(h.place(2));
  b.advance(100);
  EXPECT_EQ(h.selCarta(), "2c");
  // ...then bruno leads 3c and carla's 6c must be beaten: only 9c stays bright, 2c drops back.
  v.carteATerra["bruno"] = "3c";
  v.carteATerra["carla"] = "6c";
  h.controllaCarteGiocabili();
  // Gives resCarte its 0.1 s to lower 2c before its y is checked.
  b.advance(100);
  EXPECT_TRUE(h.place(0).scuro());
  EXPECT_FALSE(h.place(1).scuro());
  EXPECT_TRUE(h.place(2).scuro());
  EXPECT_TRUE(h.place(3).scuro());
  EXPECT_EQ(h.selCarta(), "");
  EXPECT_DOUBLE_EQ(h.place(2).y, 0);
  // A refused card selects nothing and stays down.
  h.fselCarta(h.place(3));
  b.advance(100);
  EXPECT_EQ(h.selCarta(), "");
  EXPECT_DOUBLE_EQ(h.place(3).y, 0);
  // With a teammate winning both coppe are playable.
  v.sqA = {"carla", "anna"};
  v.sqB = {"bruno", "dario"};
  // The teams changed without a tap, so the dimming has to be asked for again.
  h.controllaCarteGiocabili();
  EXPECT_FALSE(h.place(2).scuro());
  EXPECT_TRUE(h.place(0).scuro());
  h.resetScuri();
  EXPECT_FALSE(h.place(0).scuro());
}

TEST(HandDisplay, TheSecondTapPlaysOnlyDuringThePlayTurn) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  std::vector<std::string> giocate;
  h.onGioca = [&](const std::string& c) { giocate.push_back(c); };
  h.showCarte({"9s", "8d", "4d"});
  // Through the stage: the place's own listener.
  ASSERT_TRUE(b.stage.tapObject(&h.place(1)));
  // Lets the rise finish; a second tap on a card still moving would be refused and the play would
  // not be reported.
  b.advance(100);
  EXPECT_EQ(h.selCarta(), "8d");
  // Without the turn flag the next tap would put 8d back instead of playing it.
  h.setTurnoDiGioco(true);
  ASSERT_TRUE(b.stage.tapObject(&h.place(1)));
  EXPECT_EQ(giocate, std::vector<std::string>{"8d"});
}

TEST(HandDisplay, DuringTheMonteExchangeTapsGoToTheExchange) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  std::vector<std::string> toccate;
  h.stoFacendoMonte = true;
  h.onCartaMonte = [&](CardView& c) { toccate.push_back(c.carta()); };
  h.showCarte({"9s", "8d", "4d"});
  h.fselCarta(h.place(2));
  EXPECT_EQ(toccate, std::vector<std::string>{"4d"});
  // The exchange branch returns before the selection code, so the tapped card is handed over and
  // nothing becomes selected.
  EXPECT_EQ(h.selCarta(), "");
}

TEST(TableCardPlace, SlidesInOnlyWhenEmpty) {
  Bench b;
  TableCardPlace& p = b.widgets.posto(2);
  // animaCarta comes before the code is set: the card then starts at y 220, has made its impact by
  // 300 ms and rests at -32 by 400 ms.
  p.animaCarta();
  p.card().setCarta("7c");
  EXPECT_DOUBLE_EQ(p.card().y, 220);
  b.advance(300);
  EXPECT_EQ(b.host.impatti, 1);
  b.advance(100);
  EXPECT_DOUBLE_EQ(p.card().y, -32);
  EXPECT_DOUBLE_EQ(p.card().rotation, 7);  // casuale 0.6: 7 degrees, positive
  // The same card again: no second slide.
  p.animaCarta();
  p.card().setCarta("7c");
  EXPECT_DOUBLE_EQ(p.card().y, -32);
  // Long enough for a whole slide, so an impact count still at 1 shows that none took place.
  b.advance(400);
  EXPECT_EQ(b.host.impatti, 1);
  p.svuota();
  EXPECT_FALSE(p.card().visible);
}

TEST(TrumpAndSuitSign, BothFormsAndTheSigns) {
  Bench b;
  TrumpView& t = b.widgets.trionfo;
  t.setForma(1);
  t.setTrionfo("7s");
  // In form 1 the cover is shown as soon as the trump is set; in form 2, further down, it is
  // hidden and the holder's name appears in capitals.
  EXPECT_TRUE(t.cover().visible);
  t.mostraTrionfo();
  b.advance(1000);
  EXPECT_DOUBLE_EQ(t.cover().x, -33);
  EXPECT_DOUBLE_EQ(t.card().x, 33);
  t.rimettiSotto();
  EXPECT_DOUBLE_EQ(t.card().x, 0);
  t.setForma(2);
  t.setTrionfo("9d", "bruno");
  EXPECT_FALSE(t.cover().visible);
  EXPECT_EQ(t.holder().text(), "BRUNO");
  t.mostraTrionfoCompagno();
  b.advance(1000);
  EXPECT_DOUBLE_EQ(t.alpha, 1);
  // Each suit has its own frame, in the order d, c, s, b from 1 to 4.
  const std::pair<char, int> signs[] = {{'d', 1}, {'c', 2}, {'s', 3}, {'b', 4}};
  for (auto [suit, frame] : signs) {
    b.widgets.semeTavolo.setSemeTavolo(suit);
    EXPECT_EQ(b.widgets.semeTavolo.currentFrame(), frame);
  }
}

TEST(HandDisplay, TheArrowBobsUntilStopped) {
  Bench b;
  HandDisplay& h = b.widgets.hand;
  EXPECT_DOUBLE_EQ(h.freccia().alpha, 0);
  h.avviaFrecciaTra(3000);
  // One millisecond short of the delay, so the next step pins the exact moment of the start.
  b.advance(2999);
  EXPECT_DOUBLE_EQ(h.freccia().alpha, 0);
  b.advance(1);
  EXPECT_DOUBLE_EQ(h.freccia().alpha, 1);
  // A leg of the bobbing lasts one second: down to -230, then back up to -260.
  b.advance(1000);
  EXPECT_DOUBLE_EQ(h.freccia().y, -230);
  b.advance(1000);
  EXPECT_DOUBLE_EQ(h.freccia().y, -260);
  // Stops halfway through a leg, so there is a running tween for fermaFreccia to kill.
  b.advance(500);
  h.fermaFreccia();
  EXPECT_DOUBLE_EQ(h.freccia().alpha, 0);
  EXPECT_FALSE(b.tweens.isTweening(&h.freccia()));
}

TEST(CardView, NamedPlacesHideAndShowTheSpotDoesNot) {
  ApproximateTextMetrics m;
  CardView place(m, "c4"), spot(m, "c");
  EXPECT_FALSE(place.visible);
  EXPECT_TRUE(spot.visible);
  // No code has been received yet, so the face is still on picture 1.
  EXPECT_EQ(place.faccia().currentFrame(), 1);
  place.setCarta("0c");
  EXPECT_TRUE(place.visible);
  EXPECT_EQ(place.faccia().currentFrame(), 2);
  place.setCarta("9s");
  // The frame is the suit's base plus the digit: 2 + 0 for 0c, 32 + 9 for 9s and, below, 12 + 1
  // for 1b.
  EXPECT_EQ(place.faccia().currentFrame(), 41);
  EXPECT_EQ(place.etichetta().text(), "9s");
  spot.visible = false;
  spot.setCarta("1b");
  // A view with a one-character name takes the new face but stays hidden until somebody shows it.
  EXPECT_FALSE(spot.visible);
  EXPECT_EQ(spot.faccia().currentFrame(), 13);
  place.setCarta("");
  EXPECT_FALSE(place.visible);
}

}  // namespace
}  // namespace tarvola::table::testing

namespace tarvola::table::testing {

// The loop, the tween engine and the host are declared outside the inner scope, so they outlive
// the display and can still run its timer.
TEST(HandDisplay, AHandLeftWhileItsArrowWaitsLeavesNothingBehind) {
  ManualClock clock;
  EventLoop loop{clock};
  TweenEngine tweens{loop};
  ApproximateTextMetrics metrics;
  RecordingHost host;
  {
    HandDisplay h(metrics, tweens, host);
    h.showCarte({"9s", "8d"});
    h.avviaFrecciaTra(3000);  // the turn opened, then the table was left
  }
  // Runs past the 3000 ms start. If the destructor did not cancel the timer, its callback would
  // use a display already destroyed.
  loop.advance(clock, 4000);  // the arrow's start is not run on the display that has gone
}

}  // namespace tarvola::table::testing
