// The interface services on the loop's clock: message box, table-message queue, loading guard,
// sounds and vibrations with their settings, the small text functions, the keyboard lift.
#include <gtest/gtest.h>

#include "app/screen_view.h"
#include "headless/test_world.h"
#include "ui/text_utils.h"

namespace tarvola::testing {
namespace {

// Drives the interface services through a test client on a clock that moves only when a test
// advances it, which lets the checks fall one millisecond on either side of a deadline. The
// fixture's tests mostly call the app, advance the world, then read back what the box, queue,
// panel or recorder holds. The plain tests below build their own world when they need other client
// options, or none at all for the text functions. Settings go through the client's store, which
// the sounds and vibrations follow.
class UiTest : public ::testing::Test {
 protected:
  TestWorld world;
  // Members are initialised in this order, and it matters: the client needs the world, and the
  // services below are reached through the client's app.
  TestClient& c = world.addClient("anna");
  ui::InterfaceServices& ui = c.app->ui;
  std::string tableText() const {
    // The cast is unchecked, so the clip must hold a child named txt that really is a TextField.
    return static_cast<TextField*>(ui.tableMessages.clip().getChildByName("txt"))->text();
  }
};

// The second message comes 3000 ms after the first, whose own four seconds would end 1000 ms
// later. Still seeing the text 3999 ms after the second shows that the earlier deadline was
// dropped.
TEST_F(UiTest, MessageBoxReplacesTheTextAndRestartsItsFourSeconds) {
  c.app->msgBox("prima");
  world.advance(3000);
  c.app->msgBox("Seconda è qui");
  EXPECT_EQ(c.msgBoxText(), "SECONDA È QUI");
  world.advance(3999);
  EXPECT_EQ(c.msgBoxText(), "SECONDA È QUI");
  // The 1 completes the four seconds; the 500 leaves time for the box to go before its text reads
  // as empty.
  world.advance(1 + 500);
  EXPECT_EQ(c.msgBoxText(), "");
}

// Texts are compared after upper-casing, so "liscio!" and "LISCIO!" count as one entry. The
// message on show stays in the queue until it ends, which makes the size 3 and not 2.
TEST_F(UiTest, TableMessagesQueueOneAtATimeWithoutDuplicates) {
  c.app->msgBoxTav("Striscio!");
  world.advance(100);
  c.app->msgBoxTav("liscio!");
  c.app->msgBoxTav("LISCIO!");  // already waiting
  c.app->msgBoxTav("terza");
  EXPECT_EQ(ui.tableMessages.messaggiTav().size(), 3u);
  EXPECT_EQ(tableText(), "STRISCIO!");
  std::vector<std::string> shown{tableText()};
  // Samples every 100 ms for at most 8.1 seconds and keeps a text only when it is visible and new.
  // The limit of four leaves room for an unexpected extra message to spoil the comparison.
  for (int i = 0; i < 81 && shown.size() < 4; ++i) {
    world.advance(100);
    if (ui.tableMessages.clip().visible && tableText() != shown.back()) shown.push_back(tableText());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"STRISCIO!", "LISCIO!", "TERZA"}));
  world.advance(3000);
  EXPECT_TRUE(ui.tableMessages.messaggiTav().empty());
  EXPECT_FALSE(ui.tableMessages.clip().visible);
}

TEST_F(UiTest, ATableMessageThatNoLongerHoldsIsWithdrawnWaitingOrShowing) {
  for (const char* t : {"prima", "seconda", "terza", "quarta"}) c.app->msgBoxTav(t);
  world.advance(100);
  // Waiting: it leaves the queue, the one showing stays with its time.
  ui.tableMessages.ritira("Terza");
  ui.tableMessages.ritira("assente");
  EXPECT_EQ(ui.tableMessages.messaggiTav(), (std::deque<std::string>{"PRIMA", "SECONDA", "QUARTA"}));
  EXPECT_EQ(tableText(), "PRIMA");
  // Showing: it goes at once and the next one has its whole time.
  ui.tableMessages.ritira("prima");
  EXPECT_EQ(ui.tableMessages.messaggiTav(), (std::deque<std::string>{"SECONDA", "QUARTA"}));
  EXPECT_TRUE(ui.tableMessages.clip().visible);
  EXPECT_EQ(tableText(), "SECONDA");
  world.advance(2500);
  EXPECT_EQ(tableText(), "SECONDA");
  // The last one withdrawn while it shows: nothing is left on screen.
  world.advance(500);
  ASSERT_EQ(tableText(), "QUARTA");
  ui.tableMessages.ritira("quarta");
  EXPECT_FALSE(ui.tableMessages.clip().visible);
  EXPECT_TRUE(ui.tableMessages.messaggiTav().empty());
  world.advance(3000);
  EXPECT_FALSE(ui.tableMessages.clip().visible);
}

// An empty text is not shown. A real one is still visible 2699 ms after the call and gone, from
// the queue too, at 2700.
TEST_F(UiTest, TableMessageTimingAndEmptyText) {
  c.app->msgBoxTav("");
  EXPECT_FALSE(ui.tableMessages.clip().visible);
  c.app->msgBoxTav("uno");
  world.advance(2500 + 199);
  EXPECT_TRUE(ui.tableMessages.clip().visible);
  world.advance(1);
  EXPECT_FALSE(ui.tableMessages.clip().visible);
  EXPECT_TRUE(ui.tableMessages.messaggiTav().empty());
}

// Hiding the loading view must also cancel its guard: 3000 + 5000 ms is well past the four
// seconds, yet no message appears. Left showing for four seconds, the guard hides the view, stops
// the coin and reports the error.
TEST_F(UiTest, LoadingGuard) {
  c.app->mostraLoading();
  world.advance(3000);
  c.app->mostraLoading(false);
  world.advance(5000);
  EXPECT_EQ(c.msgBoxText(), "");
  c.app->mostraLoading();
  world.advance(2000);
  c.app->mostraLoading();  // a new show restarts the guard
  world.advance(3999);
  EXPECT_TRUE(ui.loading.visible());
  EXPECT_TRUE(ui.loading.moneta().spinning());
  world.advance(1);
  EXPECT_FALSE(ui.loading.visible());
  EXPECT_FALSE(ui.loading.moneta().spinning());
  EXPECT_EQ(c.msgBoxText(), "ERRORE DI CONNESSIONE");
}

TEST_F(UiTest, ConsoleShowsTheNewestLineFirst) {
  c.app->console("uno");
  c.app->console("due");
  // Searching backwards from position 0 is a starts-with test, so older console lines may follow
  // these two.
  EXPECT_EQ(ui.consoleView.text().rfind("due\nuno\n", 0), 0u);
}

// With music off and sound on, suonaVinto stays silent and suonoGioca plays; with the two swapped,
// suonoSel is silent and macarena plays. The timer sound also needs a table on screen.
TEST_F(UiTest, SoundsFollowTheirSettings) {
  c.store.set("isMusica", false);
  c.store.set("isSound", true);
  c.audio.clear();
  c.app->suoni().suonaVinto();
  c.app->suoni().suonoGioca();
  c.app->suoni().suonoTimerScadendo();  // not at the table
  EXPECT_EQ(c.audio.played(), std::vector<Sound>{Sound::sGioca});
  c.app->gotoScreen(screen::tavoloPer(4));
  c.app->suoni().suonoTimerScadendo();
  EXPECT_EQ(c.audio.played().back(), Sound::sTimerScadendo);
  EXPECT_NE(c.app->suoni().chTimerScaduto, -1);
  c.store.set("isSound", false);
  c.store.set("isMusica", true);
  c.audio.clear();
  c.app->suoni().suonoSel();
  c.app->suoni().macarena();
  EXPECT_EQ(c.audio.played(), std::vector<Sound>{Sound::sMacarena});
}

TEST_F(UiTest, VibrationsPlayTheirPatternsOnlyWhenOn) {
  c.haptics.clear();
  c.app->vibrazioni().vibraSel();
  c.app->vibrazioni().vibraImpatto();
  c.app->vibrazioni().vibraTurno();
  c.app->vibrazioni().vibraSola();
  EXPECT_EQ(c.haptics.patterns(), (std::vector<std::vector<int>>{
                                      {0, 7}, {0, 15}, {0, 15, 15, 30},
                                      {0, 15, 15, 30, 15, 15, 30, 15, 15, 30}}));
  c.store.set("isVibrazione", false);
  c.haptics.clear();
  // A sound is played here as well, so a vibration set off by a sound would be caught despite the
  // setting.
  c.app->suoni().suonoSel();
  c.app->vibrazioni().vibraSola();
  EXPECT_TRUE(c.haptics.calls().empty());
}

TEST(UiVibrations, IosFiresTheGeneratorsAndPreparesThemAgain) {
  TestWorld world;
  ClientOptions options;
  options.device.ios = true;
  TestClient& c = world.addClient("anna", options);
  // Cleared first so that only the calls made by vibraTurno are counted: one feedback, then one
  // prepare, in that order.
  c.haptics.clear();
  c.app->vibrazioni().vibraTurno();
  ASSERT_EQ(c.haptics.calls().size(), 2u);
  EXPECT_EQ(c.haptics.calls()[0].type, RecordingHaptics::Call::Type::Feedback);
  EXPECT_EQ(c.haptics.calls()[0].kind, HapticKind::Notification);
  EXPECT_EQ(c.haptics.calls()[1].type, RecordingHaptics::Call::Type::Prepare);
  c.haptics.clear();
  c.app->vibrazioni().vibraSola();
  EXPECT_EQ(c.haptics.patterns().size(), 1u);  // the long pattern on both platforms
}

TEST(UiText, SmallFunctions) {
  EXPECT_EQ(ui::mettiSegno(5), "+5");
  EXPECT_EQ(ui::mettiSegno(0), "0");
  EXPECT_EQ(ui::mettiSegno(-5), "-5");
  EXPECT_EQ(ui::trim("  anna \t\n"), "anna");
  EXPECT_EQ(ui::trim(""), "");
  EXPECT_EQ(ui::trim(" \n "), "");
  EXPECT_EQ(ui::objectLength(nlohmann::json{{"a", 1}, {"b", 2}}), 2u);
  // Anything that is not a JSON object has length 0, including null and plain text.
  EXPECT_EQ(ui::objectLength(nullptr), 0u);
  EXPECT_EQ(ui::objectLength("testo"), 0u);
  EXPECT_EQ(ui::toUpper("la partita è già chiusa"), "LA PARTITA È GIÀ CHIUSA");
  // A byte that is not UTF-8 shows as U+FFFD; the letters after it are still upper-cased.
  EXPECT_EQ(ui::toUpper("a\xff" "è\xfe" "ù"), "A\xEF\xBF\xBD" "È\xEF\xBF\xBD" "Ù");
  ApproximateTextMetrics metrics;
  TextField f(metrics);
  f.setFont({kFontDejaVu, 20, false});
  // The odd height forces a half pixel, so the rounding gets tested; the height of 100 further
  // down gives exactly 10 + 38 = 48.
  f.setBoxSize(200, 101);
  f.setText("una riga");
  ASSERT_EQ(f.textHeight(), 24);  // one line of 20-pixel type
  ui::verticalAlignTextField(f, 10);
  EXPECT_EQ(f.y, 49);  // centred in the box: 10 + (101 - 24) / 2 = 48.5, rounded to 49
  f.setBoxSize(200, 100);
  ui::verticalAlignTextField(f, 10);
  EXPECT_EQ(f.y, 48);
}

TEST(UiKeyboardLift, RisesByTheOverlapPlusFiftyAndReturns) {
  TestWorld world;
  ClientOptions options;
  // A signed-out client stays on the login screen, whose fields this test needs.
  options.loggedIn = false;
  TestClient& c = world.addClient("anna", options);
  ASSERT_EQ(c.screen(), screen::kLogin);
  DisplayObject& root = c.app->currentScreen()->root();
  DisplayObject* logo = root.getChildByName("logo");
  const double before = logo->y;
  // A touch near the bottom, a keyboard whose top is at 600 pixels (molY 1 on 640 x 960).
  c.app->stage.tapAt({320, 915});
  c.app->ui.keyboardLift.onKeyboardShow(root, 600);
  world.advance(150);
  // The touch point plus 50 reaches 965, which is 365 below the keyboard's top at 600, so the
  // screen's children rise by 365.
  EXPECT_DOUBLE_EQ(logo->y, before - (915 + 50 - 600));
  c.app->ui.keyboardLift.onKeyboardHide(root);
  world.advance(150);
  EXPECT_DOUBLE_EQ(logo->y, before);
  // A field well above the keyboard: no lift.
  c.app->stage.tapAt({320, 300});
  c.app->ui.keyboardLift.onKeyboardShow(root, 600);
  world.advance(150);
  // 300 + 50 = 350 does not reach the keyboard at 600, so nothing moves and schermRipos stays
  // false.
  EXPECT_DOUBLE_EQ(logo->y, before);
  EXPECT_FALSE(c.app->ui.keyboardLift.schermRipos());
}

// Frame 1 is the button for music on, frame 2 for off. The same button pointer is read again after
// the panel was closed and reopened, so the panel must keep its buttons alive between showings.
TEST_F(UiTest, SettingsTogglesFlipTheStore) {
  ASSERT_TRUE(c.tap("cmdImpostazioni"));
  auto* musica = static_cast<Button*>(c.find("cmdMusica"));
  EXPECT_EQ(musica->currentFrame(), 1);
  ASSERT_TRUE(c.tap("cmdMusica"));
  EXPECT_EQ(c.store.get("isMusica"), nlohmann::json(false));
  EXPECT_EQ(musica->currentFrame(), 2);
  ASSERT_TRUE(c.tap("_impostazioniTavolo/cmdChiudi"));
  EXPECT_FALSE(c.shows("_impostazioniTavolo"));
  ASSERT_TRUE(c.tap("cmdImpostazioni"));
  EXPECT_EQ(musica->currentFrame(), 2);
}

}  // namespace
}  // namespace tarvola::testing
