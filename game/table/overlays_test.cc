// The choosers, the viewers, the settings panel and the abandon dialog.
#include <gtest/gtest.h>

#include "game/rules/scoring.h"
#include "game/table/widgets_fixture.h"

namespace tarvola::table::testing {
namespace {

// Drives the table's overlays the way a player would, tapping cards and the buttons found under
// "pannello/", then reads back card looks, positions, visibility and what the callbacks received.
// Each test builds its own Bench, so choices and stored switches don't carry over, but the steps
// inside one test build on each other. Where a tap moves a card, the clock is advanced before an
// exact position is compared. Loading a new hand or monte into an open chooser must also drop the
// earlier choice, which both chooser tests check by reloading halfway.
TEST(MonteChooser, FourOrFiveCardsChosenAndConfirmed) {
  Bench b;
  MonteChooser& m = b.widgets.scegliMonte;
  std::vector<std::string> confermate;
  m.show({"3c", "9b", "1d", "6s"}, [&](const std::vector<std::string>& s) { confermate = s; });
  EXPECT_TRUE(m.visible);
  EXPECT_EQ(m.forma(), 1);
  EXPECT_FALSE(m.card(4).visible);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(m.card(i).scuro());
    EXPECT_DOUBLE_EQ(m.card(i).y, -10);
  }
  m.fselCarta(m.card(1));
  b.advance(100);
  m.fselCarta(m.card(3));
  b.advance(100);
  EXPECT_EQ(m.selCarta(), "6s");
  EXPECT_DOUBLE_EQ(m.card(1).y, -35);
  m.fselCarta(m.card(3));  // un-chosen
  b.advance(100);
  EXPECT_DOUBLE_EQ(m.card(3).y, -10);
  m.findAs<Button>("pannello/cmdConfermaMonte")->tap();
  EXPECT_EQ(confermate, std::vector<std::string>{"9b"});
  // The exchange rule may refuse a choice: the card stays as it was.
  m.onScelta = [](const std::string& c, bool) { return c != "3c"; };
  m.fselCarta(m.card(0));
  EXPECT_TRUE(m.card(0).scuro());

  m.loadMonte({"3c", "9b", "1d", "6s", "0d"});
  EXPECT_EQ(m.forma(), 2);
  EXPECT_TRUE(m.card(4).visible);
  EXPECT_EQ(m.card(4).carta(), "0d");
  EXPECT_TRUE(m.scelte().empty());
}

// The candidates keep a fixed order of d, b, c, s whatever the order of the hand. With 9b and 9s
// held, indices 1 and 3 are dimmed; the 8d in the hand changes nothing, because the nines are not
// all held.
TEST(CompanionChooser, ManiglieOrTheAcesWhenAllFourAreHeld) {
  Bench b;
  CompanionChooser& c = b.widgets.scegliCompagno;
  std::string chiamata = "?";
  c.show({"9b", "9s", "7c", "2d", "8d"}, [&](const std::string& s) { chiamata = s; });
  const char* maniglie[] = {"9d", "9b", "9c", "9s"};
  const bool dimmed[] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.card(i).carta(), maniglie[i]);
    EXPECT_EQ(c.card(i).scuro(), dimmed[i]) << i;
  }
  c.findAs<Button>("pannello/cmdConfermaCompagno")->tap();
  EXPECT_EQ(chiamata, "");  // nothing chosen: the caller refuses it
  c.fselCarta(c.card(1));   // held: refused
  EXPECT_EQ(c.selCarta(), "");
  // Choosing card 2 releases card 0 without a second tap on it, and the chosen card ends higher,
  // which means a smaller y.
  c.fselCarta(c.card(0));
  b.advance(100);
  c.fselCarta(c.card(2));  // one at a time
  b.advance(100);
  EXPECT_EQ(c.selCarta(), "9c");
  EXPECT_LT(c.card(2).y, c.card(0).y);
  c.findAs<Button>("pannello/cmdConfermaCompagno")->tap();
  EXPECT_EQ(chiamata, "9c");

  // Holding all four nines moves the offer to the eights, where 8c and 8s dim indices 2 and 3. The
  // 9c chosen before must be gone too, although show is not called again.
  c.resetPosizioni({"9d", "9b", "9c", "9s", "8c", "8s", "1b"});
  const char* assi[] = {"8d", "8b", "8c", "8s"};
  const bool assiDimmed[] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.card(i).carta(), assi[i]);
    EXPECT_EQ(c.card(i).scuro(), assiDimmed[i]) << i;
  }
  EXPECT_EQ(c.selCarta(), "");
  // All four maniglie and all four aces: the next rank down, so that one card is always free.
  c.resetPosizioni({"9d", "9b", "9c", "9s", "8d", "8b", "8c", "8s"});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.card(i).carta()[0], '7') << i;
    EXPECT_FALSE(c.card(i).scuro()) << i;
  }
  // One seven in the hand only dims its own card: the rank moves down again only when all four are
  // held.
  c.resetPosizioni({"9d", "9b", "9c", "9s", "8d", "8b", "8c", "8s", "7b"});
  EXPECT_EQ(c.card(1).carta(), "7b");
  EXPECT_TRUE(c.card(1).scuro());
  EXPECT_FALSE(c.card(0).scuro());
  // The rank is worked out afresh from the nines on each reset, so a hand without the full set
  // returns to them.
  c.resetPosizioni({"9d", "2b"});
  EXPECT_EQ(c.card(0).carta(), "9d");
  EXPECT_TRUE(c.card(0).scuro());
}

TEST(MonteViewer, FormFollowsTheMonteSize) {
  Bench b;
  MonteViewer& v = b.widgets.mostraMonte;
  v.loadMostraMonte({"3c", "9b", "1d", "6s"});
  EXPECT_EQ(v.forma(), 1);
  EXPECT_FALSE(v.card(4).visible);
  // Reloading the same viewer must bring the fifth card back after the four-card form hid it.
  v.loadMostraMonte({"3c", "9b", "1d", "6s", "2c"});
  EXPECT_EQ(v.forma(), 2);
  EXPECT_EQ(v.card(4).carta(), "2c");
  v.show();
  v.findAs<Button>("pannello/cmdChiudi")->tap();
  EXPECT_FALSE(v.visible);
}

TEST(TakenCardsViewer, TheSidesCardsOneTrickPerRowAndTheirPoints) {
  Bench b(4);
  TakenCardsViewer& t = b.widgets.mostraCartePrese;
  t.caricacPrs({}, 4);
  EXPECT_EQ(t.content().numChildren(), 0);
  EXPECT_EQ(t.txtPunti().text(), "Punti: 0");
  // Two defenders of a sola: their piles one after the other.
  t.caricacPrs({{"bruno", {"", "9c", "3c", "4c", "1c"}}, {"dario", {"8s", "2s", "0s", "5d"}}}, 4);
  // The empty entry is dropped before placing, so the piles give 4 + 4 = 8 cards and 9c becomes
  // child 0.
  ASSERT_EQ(t.content().numChildren(), 8);
  // Each member's pile is counted by itself and the results are added, rather than counting one
  // joined pile.
  EXPECT_EQ(t.txtPunti().text(), "Punti: " + std::to_string(rules::contaPunti({"9c", "3c", "4c", "1c"}, 4) +
                                                          rules::contaPunti({"8s", "2s", "0s", "5d"}, 4)));
  // Four cards run from x -150 to 150, a step of 100 centred on 0. The second member starts a new
  // row 170 lower, at 100 + 170 = 270.
  EXPECT_DOUBLE_EQ(t.content().childAt(0)->x, -150);
  EXPECT_DOUBLE_EQ(t.content().childAt(0)->y, 100);
  EXPECT_DOUBLE_EQ(t.content().childAt(3)->x, 150);
  EXPECT_DOUBLE_EQ(t.content().childAt(4)->x, -150);
  EXPECT_DOUBLE_EQ(t.content().childAt(4)->y, 270);
  // With more than 6 players a member's pile also breaks after every fourth card.
  Bench big(8);
  // Six cards split as 4 + 2, so child 4, the fifth card, goes back to the left edge at x -250.
  big.widgets.mostraCartePrese.caricacPrs({{"ugo", {"1c", "2c", "3c", "4c", "5c", "6c"}}}, 8);
  DisplayObject& c = big.widgets.mostraCartePrese.content();
  EXPECT_DOUBLE_EQ(c.childAt(0)->x, -250);
  EXPECT_DOUBLE_EQ(c.childAt(4)->x, -250);
  EXPECT_DOUBLE_EQ(c.childAt(4)->y, 180);
}

TEST(TableSettingsPanel, TogglesInvertTheStoreAndShowTheirLook) {
  Bench b;
  TableSettingsPanel& p = b.widgets.impostazioni;
  EXPECT_EQ(p.toggle("cmdSuoni").currentFrame(), 1);
  p.toggle("cmdSuoni").tap();
  EXPECT_FALSE(b.host.interruttore("isSound"));
  EXPECT_EQ(p.toggle("cmdSuoni").currentFrame(), 2);
  // Two taps must end where they began, with the switch on.
  p.toggle("cmdVibra").tap();
  p.toggle("cmdVibra").tap();
  EXPECT_TRUE(b.host.interruttore("isVibrazione"));
  EXPECT_EQ(p.toggle("cmdMusica").currentFrame(), 1);
  // The panel is shown first so that the check after the tap proves it was hidden by the button.
  p.show();
  p.findAs<Button>("pannello/cmdAbbandona")->tap();
  EXPECT_FALSE(p.visible);
  EXPECT_TRUE(b.widgets.abbandona.visible);
  EXPECT_EQ(b.widgets.abbandona.forma(), 1);
}

TEST(AbandonDialog, BothFormsStayAndTheCallback) {
  Bench b;
  AbandonDialog& d = b.widgets.abbandona;
  int abbandoni = 0;
  d.onAbbandonaTavolo = [&] { ++abbandoni; };
  d.showForma(2, "BRUNO è offline: chiudi il tavolo a sue spese?");
  EXPECT_EQ(d.forma(), 2);
  EXPECT_TRUE(d.findAs<TextField>("pannello/txt")->visible);
  EXPECT_FALSE(d.findAs<TextField>("pannello/lblDomanda")->visible);
  // The callback must run exactly once per tap; hiding the dialog is checked separately, through
  // cmdRimani.
  d.findAs<Button>("pannello/cmdAbbandonaTavolo")->tap();
  EXPECT_EQ(abbandoni, 1);
  d.findAs<Button>("pannello/cmdRimani")->tap();
  EXPECT_FALSE(d.visible);
}

}  // namespace
}  // namespace tarvola::table::testing
