#include "app/screens/venues_screen.h"

#include "app/app.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "rooms/messages.h"
#include "rooms/rooms.h"
#include "ui/text_utils.h"

namespace tarvola {

VenuesScreen::VenuesScreen(App& a) : ScreenView(a, screen::kPub, "pub") {}

void VenuesScreen::build() {
  const TextMetrics& m = metrics();
  addBackground();
  ui::ListHost* list = addListHost("scrollerPub", 5, Rect{0, 150, 640, 810});
  // The list's background: stretched under the rows as they come.
  auto sfn = std::make_shared<Picture>(640, 1, [](cairo_t*, double, double) {});
  sfn->name = "sfn";
  // Index 0 keeps the background below rows added later. Its own drawing function paints nothing.
  list->content().addChildAt(sfn, 0);
  // The empty state, with the button that opens a public room.
  auto empty = std::make_shared<DisplayObject>("lblNoLoc");
  empty->addChild(art::panelPicture(540, 330, art::PanelStyle::Glass, 24));
  auto lamp = art::iconPicture(art::Icon::Lamp, 110, true);
  lamp->x = 270;
  lamp->y = 92;
  empty->addChild(lamp);
  ui::addLabel(*empty, m, "lblVuoto", "NESSUN TAVOLO APERTO", ui::headingStyle(), 20, 164, 500, 44);
  ui::addLabel(*empty, m, "txtVuoto", "Apri un tavolo pubblico: chiunque potrà sedersi a giocare con te.",
               styled(ui::hintStyle(), 19, art::kCreamDark, TextAlign::Center), 40, 214, 460, 70);
  empty->x = 50;
  empty->y = 300;
  // The message and the create button are separate children of the root, so they must be shown and
  // hidden together. Keeping the button outside also leaves it tappable while the message ignores
  // touches.
  empty->visible = false;
  empty->touchEnabled = false;
  root().addChild(empty);
  Button* create = ui::addButton(root(), m, "cmdCreaStanza", "APRI UN TAVOLO", 120, 660, 400, 92,
                                 art::ButtonStyle::Gold);
  create->visible = false;
  addTitleBar("TAVOLI PUBBLICI", "cmdIndietro");
}

void VenuesScreen::setUp() { app.rooms().setUpPub(); }

std::shared_ptr<DisplayObject> makeVenueRow(const TextMetrics& m, const std::string& host, int mod, int pst, int g,
                                            const std::string& max) {
  using S = art::ButtonStyle;
  auto row = std::make_shared<Button>("elPub");
  row->frame(1)->addChild(art::panelPicture(600, 118, art::PanelStyle::Dark, 20));
  row->x = 20;
  auto lamp = art::iconPicture(art::Icon::Lamp, 40, false);
  lamp->x = 22;
  lamp->y = 20;
  row->addChild(lamp);
  ui::addLabel(*row, m, "txtLocale", rooms::testi::localeDi(host),
               styled(ui::headingStyle(), 34, art::kGoldLight, TextAlign::Left), 74, 14, 360, 46);
  // The mode and stake chips: clips whose frame is the value, as the room's buttons.
  auto modo = std::make_shared<Clip>("cmdModalita", 2);
  modo->frame(1)->addChild(art::buttonPicture(150, 40, S::Green, "MONTE"));
  modo->frame(2)->addChild(art::buttonPicture(150, 40, S::Blue, "COMPAGNO"));
  modo->x = 74;
  modo->y = 64;
  modo->touchEnabled = false;
  row->addChild(modo);
  auto posta = std::make_shared<Clip>("cmdPosta", 6);
  for (int i = 0; i < 6; ++i) {
    const int v = rooms::kPoste[static_cast<size_t>(i)];
    posta->frame(i + 1)->addChild(art::buttonPicture(150, 40, S::Gold, std::to_string(v) + (v == 1 ? " MONETA" : " MONETE")));
  }
  posta->x = 236;
  posta->y = 64;
  posta->touchEnabled = false;
  row->addChild(posta);
  // Players of the maximum.
  auto seats = art::iconPicture(art::Icon::Friends, 44, false);
  seats->x = 440;
  seats->y = 38;
  row->addChild(seats);
  ui::addLabel(*row, m, "txtG", "", styled(ui::headingStyle(), 44, art::kCream, TextAlign::Right), 484, 30, 44, 56);
  ui::addLabel(*row, m, "txtMax", "", styled(ui::headingStyle(), 30, art::kCreamDark, TextAlign::Left), 530, 42, 60,
               40);
  ui::addLabel(*row, m, "loc", host, ui::hintStyle(), 0, 0, 1, 1)->visible = false;
  showVenueValues(*row, mod, pst, g, max);
  return row;
}

void showVenueValues(DisplayObject& row, int mod, int pst, int g, const std::string& max) {
  if (auto* modo = dynamic_cast<Clip*>(row.getChildByName("cmdModalita"))) modo->gotoAndStop(mod);
  if (auto* posta = dynamic_cast<Clip*>(row.getChildByName("cmdPosta"))) posta->gotoAndStop(rooms::framePosta(pst));
  if (auto* giocatori = dynamic_cast<TextField*>(row.getChildByName("txtG"))) giocatori->setText(std::to_string(g));
  if (auto* massimo = dynamic_cast<TextField*>(row.getChildByName("txtMax"))) massimo->setText("/" + max);
}

}  // namespace tarvola
