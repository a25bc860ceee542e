/*
 * Turns a screen number into the object that draws that screen, and holds the two plainest screens
 * itself: the start-up screen and a blank one. The factory hands back a new, owned view, and the
 * layout of these two is made in their build(), not in their constructors. The logo and form sheet
 * helpers only create pictures, so a caller adds its own fields and buttons afterwards.
 */
#include "app/screens/screens.h"

#include "app/app.h"
#include "app/screens/account_screens.h"
#include "app/screens/friends_screen.h"
#include "app/screens/main_menu_screen.h"
#include "app/screens/progress_screens.h"
#include "app/screens/room_screen.h"
#include "app/screens/rules_screen.h"
#include "app/screens/table_screen.h"
#include "app/screens/venues_screen.h"
#include "assets/art/pictures.h"

namespace tarvola {

namespace {

// The start-up screen: the felt and the logo, under the loading overlay.
class StartupScreen final : public ScreenView {
 public:
  explicit StartupScreen(App& app) : ScreenView(app, screen::kAvvio, "avvio") {}
  void build() override {
    ui::addFeltBackground(root(), 480);  // the offsets are not known yet: cover any screen
    ui::addPicture(root(), logoPicture(520, 260), 60, 200, "logo");
    // Shown by the start-up when the service does not answer (App::showUnreachable).
    auto box = std::make_shared<DisplayObject>("irraggiungibile");
    // The box is built in full but hidden, so showing the message later only takes its text and
    // the visible flag.
    box->visible = false;
    ui::addPicture(*box, art::panelPicture(560, 190, art::PanelStyle::Dark, 24), 40, 560, "sfn");
    // The icon spans x 68 to 124, so both labels start at 130; being 450 wide they end at 580,
    // inside the panel's right edge at 600.
    ui::addPicture(*box, art::iconPicture(art::Icon::Connection4, 56, false), 68, 590, "icona");
    ui::TextStyle heading = ui::headingStyle();
    heading.align = TextAlign::Center;
    ui::addLabel(*box, app.stage.textMetrics(), "lblTitolo", "SERVIZIO NON RAGGIUNGIBILE", heading, 130, 586, 450, 48);
    ui::TextStyle style = ui::bodyStyle();
    style.align = TextAlign::Center;
    ui::addLabel(*box, app.stage.textMetrics(), "txt", "", style, 130, 640, 450, 100);
    root().addChild(box);
  }
};

// Screen 14: blank, passed through when the room screen must be entered again.
class BlankScreen final : public ScreenView {
 public:
  explicit BlankScreen(App& app) : ScreenView(app, screen::kVuota, "vuota") {}
  void build() override { addBackground(); }
};

}  // namespace

std::shared_ptr<Picture> logoPicture(double w, double h) {
  return std::make_shared<Picture>(w, h, [](cairo_t* cr, double pw, double ph) {
    art::drawLogo(cr, pw, ph);
  });
}

// The sheet goes in front of what parent already holds, so add it before the fields that lie on
// it. It takes no touches itself. The returned pointer does not own the sheet; parent does.
DisplayObject* addFormSheet(DisplayObject& parent, double x, double y, double w, double h) {
  auto sheet = art::panelPicture(w, h, art::PanelStyle::Cream, 26);
  sheet->name = "sfnForm";
  sheet->x = x;
  sheet->y = y;
  sheet->touchEnabled = false;
  return parent.addChild(sheet);
}

// Fixed numbers are matched first, then the range of tables, then the progress screens. The result
// is never null, since a number matching none of these gets a blank screen.
std::unique_ptr<ScreenView> makeScreen(App& app, int n) {
  switch (n) {
    case screen::kAvvio: return std::make_unique<StartupScreen>(app);
    case screen::kLogin: return std::make_unique<LoginScreen>(app);
    case screen::kRegistrazione: return std::make_unique<RegistrationScreen>(app);
    case screen::kMainMenu: return std::make_unique<MainMenuScreen>(app);
    case screen::kRegole: return std::make_unique<RulesScreen>(app);
    case screen::kVuota: return std::make_unique<BlankScreen>(app);
    case screen::kStanza: return std::make_unique<RoomScreen>(app);
    case screen::kPub: return std::make_unique<VenuesScreen>(app);
    case screen::kAmici: return std::make_unique<FriendsScreen>(app);
    default: break;
  }
  // One class serves the tables and is told its number. The test relies on the numbers from
  // kTavolo3 to kTavolo8 being consecutive, with no other screen's number between them.
  if (n >= screen::kTavolo3 && n <= screen::kTavolo8) return std::make_unique<TableScreen>(app, n);
  // A null result means the number is not a progress screen, and control falls through to the
  // blank one.
  if (auto progress = makeProgressScreen(app, n)) return progress;
  // Numbers without a screen of their own are refused by App::gotoScreen before this.
  return std::make_unique<BlankScreen>(app);
}

}  // namespace tarvola
