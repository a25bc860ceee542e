#include "app/screens/main_menu_screen.h"

#include "app/app.h"
#include "app/screens/screen_controls.h"
#include "app/screens/screens.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "ui/find.h"
#include "ui/text_utils.h"

namespace tarvola {

MainMenuScreen::MainMenuScreen(App& a) : ScreenView(a, screen::kMainMenu, "mainMenu") {}

// The members are destroyed in reverse order of declaration, the sheen first and the profile coin
// last, and all of them before the ScreenView base.
MainMenuScreen::~MainMenuScreen() = default;

// Returns a pointer that the screen still owns. It is null for an unknown name, and also for both
// known names until build() has made the coins.
ui::SpinningCoin* MainMenuScreen::spinningCoin(std::string_view name) {
  if (name == "connInCorso") return profileCoin_.get();
  if (name == "isManutenzione") return maintenanceCoin_.get();
  return nullptr;
}

// The panel, icon and caption go into frame 1 of the button, with the icon at x = 90, half the
// panel's width of 180. The name given here is the one setUp() uses to attach the tap handler.
Button* MainMenuScreen::addTile(const std::string& name, const std::string& label, art::Icon icon,
                                double x, double y) {
  auto tile = std::make_shared<Button>(name);
  tile->frame(1)->addChild(art::panelPicture(180, 150, art::PanelStyle::Dark, 22));
  auto pic = art::iconPicture(icon, 64, true);
  pic->x = 90;
  pic->y = 56;
  tile->frame(1)->addChild(pic);
  ui::TextStyle style = ui::headingStyle();
  style.size = 28;
  ui::addLabel(*tile->frame(1), metrics(), "txt", label, style, 0, 98, 180, 36);
  tile->x = x;
  tile->y = y;
  return root().addChild(tile);
}

void MainMenuScreen::build() {
  const TextMetrics& m = metrics();
  addBackground();

  // The user's plate on the top edge; `sfn` is also the developer tap area.
  auto plate = std::make_shared<DisplayObject>("testata");
  // It is added to the plate before the labels and the settings button, so it lies beneath them,
  // and its 600 x 150 panel gives the developer taps a large area.
  auto sfn = std::make_shared<Button>("sfn");
  sfn->pressFeedback = false;
  sfn->frame(1)->addChild(art::panelPicture(600, 150, art::PanelStyle::Dark, 24));
  sfn->x = 20;
  sfn->y = 40;
  plate->addChild(sfn);
  ui::TextStyle name = ui::headingStyle();
  name.size = 46;
  name.color = art::kGoldLight;
  name.align = TextAlign::Left;
  ui::addLabel(*plate, m, "txtUtente", "", name, 50, 58, 330, 54);
  ui::TextStyle small = ui::bodyStyle();
  small.size = 19;
  ui::addLabel(*plate, m, "txtReputazione", "", small, 52, 112, 330, 26);
  small.color = art::kCreamDark;
  ui::addLabel(*plate, m, "txtPunteggio", "", small, 52, 140, 330, 26);
  auto coins = art::iconPicture(art::Icon::Coin, 56, false);
  coins->name = "icoMoneta";
  coins->x = 400;
  coins->y = 70;
  plate->addChild(coins);
  ui::TextStyle purse = ui::headingStyle();
  purse.size = 46;
  purse.color = art::kGoldLight;
  purse.align = TextAlign::Left;
  ui::addLabel(*plate, m, "txtMonete", "", purse, 464, 72, 140, 54);
  ui::addIconButton(*plate, "cmdImpostazioni", art::Icon::Settings, 530, 126, 56);
  root().addChild(plate);
  toEdge(plate.get(), Edge::Top);

  ui::addPicture(root(), logoPicture(400, 190), 120, 196, "logo");

  Button* crea = ui::addButton(root(), m, "cmdCreaStanza", "CREA UNA PARTITA", 60, 400, 520, 104,
                               art::ButtonStyle::Gold);
  stars_ = std::make_unique<ui::Stars>(app.tweens, *crea, Point{40, 18}, Point{486, 84}, 34);
  // The sheen sweeps across the middle of the button, kept inside it by a mask.
  auto sheenHost = std::make_shared<DisplayObject>("lucentezza");
  // The host sits at (260, 52), the centre of the 520 x 104 button, so the sheen's own coordinates
  // are relative to that centre.
  sheenHost->x = 260;
  sheenHost->y = 52;
  sheenHost->scaleX = 2.0;
  sheenHost->touchEnabled = false;
  // The picture draws nothing because its box is what counts: 440 x 92 at (40, 6) leaves an equal
  // margin of 40 at the sides and 6 above and below.
  auto sheenMask = std::make_shared<Picture>(440, 92, [](cairo_t*, double, double) {});
  sheenMask->x = 40;
  sheenMask->y = 6;
  sheenMask->touchEnabled = false;
  // setMask() receives a raw pointer, so the mask also becomes a child of the button, which keeps
  // it in the tree after the local shared_ptr is gone and puts it in the button's coordinates.
  crea->addChild(sheenMask);
  crea->addChild(sheenHost);
  sheenHost->setMask(sheenMask.get());
  sheen_ = std::make_unique<ui::Sheen>(app.tweens, *sheenHost, 92, app.services.random);
  ui::addButton(root(), m, "cmdPub", "TAVOLI PUBBLICI", 60, 520, 520, 84, art::ButtonStyle::Green);

  // The tiles form a grid of 180 x 150 panels: a column step of 210 leaves gaps of 30 and ends at
  // 620, and a row step of 166 leaves a gap of 16.
  addTile("cmdAmici", "AMICI", art::Icon::Friends, 20, 624);
  addTile("cmdClassifica", "CLASSIFICA", art::Icon::Trophy, 230, 624);
  addTile("cmdStatistiche", "STATISTICHE", art::Icon::Stats, 440, 624);
  addTile("cmdObiettivi", "OBIETTIVI", art::Icon::Target, 20, 790);
  addTile("cmdMonete", "MONETE", art::Icon::Wheel, 230, 790);
  addTile("cmdRegole", "REGOLE", art::Icon::Rules, 440, 790);

  // Hidden developer controls on the bottom edge.
  Button* logout = ui::addButton(root(), m, "cmdLogout", "ESCI", 40, 930, 200, 48, art::ButtonStyle::Red);
  Button* test = ui::addButton(root(), m, "cmdTest", "TEST: NO", 400, 930, 200, 48, art::ButtonStyle::Grey);
  // Both buttons exist from the start, so setUp() can attach their handlers whether or not they
  // are ever shown.
  logout->visible = test->visible = false;
  toEdge(logout, Edge::Bottom);
  toEdge(test, Edge::Bottom);

  // The wrong-clock warning, the profile spinner and the maintenance cover, hidden.
  ui::TextStyle warn = ui::bodyStyle();
  warn.align = TextAlign::Center;
  warn.color = art::kRedLight;
  warn.bold = true;
  TextField* orErrato = ui::addLabel(root(), m, "orErrato",
                                     "L'ora del telefono non è corretta: regolala per giocare",
                                     warn, 20, 368, 600, 30);
  orErrato->visible = false;

  // The screen owns the coin while its clip hangs in the display tree under "connInCorso", the
  // same name that spinningCoin() accepts.
  profileCoin_ = std::make_unique<ui::SpinningCoin>(app.loop, 60);
  auto conn = std::make_shared<DisplayObject>("connInCorso");
  conn->addChild(profileCoin_->clip());
  conn->x = 580;
  conn->y = 240;
  conn->visible = false;
  root().addChild(conn);

  maintenanceCoin_ = std::make_unique<ui::SpinningCoin>(app.loop, 140);
  auto cover = std::make_shared<Clip>("isManutenzione");
  // The hit area matches the felt below, from y = -480 to 1440, so the cover takes touches beyond
  // the top and bottom of the layout as well.
  cover->hitArea = Rect{0, -480, 640, 1920};
  cover->addChild(art::feltPicture(640, 1920));
  // Index 0 is the felt because nothing else has been added to the cover yet; the coin and the
  // notice come after it.
  cover->childAt(0)->y = -480;
  maintenanceCoin_->clip()->x = 320;
  maintenanceCoin_->clip()->y = 380;
  cover->addChild(maintenanceCoin_->clip());
  ui::TextStyle notice = ui::headingStyle();
  ui::addLabel(*cover, m, "txt", "", notice, 60, 480, 520, 140);
  cover->visible = false;
  // Added last, so that once visible it lies over the rest of the menu.
  root().addChild(cover);
}

void MainMenuScreen::setUp() {
  App& a = app;
  // 1.
  if (a.IOS) a.displayControl.statusBarDark = true;
  // 3. Fields of this entry and the resets of the other subsystems' fields.
  a.offLineAlTavolo = false;
  a.versioneApp = 25;
  a.punteggiCumulativi.clear();
  // 4.
  button(root(), "cmdImpostazioni")->onTap = [&a](Button&) { a.fcmdImpostazioni(); };
  // 5.
  a.utente = a.store.getString("utente");
  ui::findDeepAs<TextField>(root(), "txtUtente")->setText(ui::toUpper(a.utente));
  // 6. The screen status of the presence record.
  if (!ui::trim(a.utente).empty()) a.db.set("users/" + a.utente + "/oL/st", "2");
  // 3., 7. The room defaults and the start fields; leaving a room ends the lobby's and the
  // table's subscriptions, and `stanza` becomes "".
  a.tavolo.esci();
  a.rooms().mainMenu();
  a.roomBots().mainMenu();
  // 2., 8. The profile (first entry) or the purse and respect from memory.
  a.accounts().profiloMainMenu(a.appAppenaAperta);
  // 9. Developer mode.
  a.nClicLogo = 0;
  button(root(), "sfn")->onTap = [&a](Button&) { a.contaClicLogo(); };
  // 11.
  button(root(), "cmdCreaStanza")->onTap = [&a](Button&) { a.fcmdCreaStanza(); };
  button(root(), "cmdAmici")->onTap = [&a](Button&) { a.fcmdAmici(); };
  // 12.
  a.registerActivation();
  a.displayControl.runInBackground = true;
  // 13.
  button(root(), "cmdLogout")->onTap = [&a](Button&) { a.fcmdLogout(); };
  button(root(), "cmdTest")->onTap = [&a](Button&) { a.fcmdTest(); };
  button(root(), "cmdClassifica")->onTap = [&a](Button&) { a.fcmdClassifica(); };
  button(root(), "cmdStatistiche")->onTap = [&a](Button&) { a.fcmdStatistiche(); };
  button(root(), "cmdPub")->onTap = [&a](Button&) { a.fcmdPub(); };
  button(root(), "cmdObiettivi")->onTap = [&a](Button&) { a.fcmdObiettivi(); };
  button(root(), "cmdMonete")->onTap = [&a](Button&) { a.fcmdMonete(); };
  // 14. No room or venue of an earlier run survives under the user's name.
  a.rooms().rimuoviStanzaEPub();
  // 15.
  a.appAppenaAperta = false;
  button(root(), "cmdRegole")->onTap = [&a](Button&) { a.fcmdRegole(); };
  // 16. The maintenance and version nodes (accounts).
  a.accounts().statoServizio();
  // The inbox, from the first entry on (the request list is read again where it shows).
  a.social().mainMenu();
}

}  // namespace tarvola
