#include "app/screens/friends_screen.h"

#include "app/app.h"
#include "app/screens/social_widgets.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"

namespace tarvola {

FriendsScreen::FriendsScreen(App& a) : ScreenView(a, screen::kAmici, "amici") {}

void FriendsScreen::build() {
  const TextMetrics& m = metrics();
  addBackground();
  ui::ListHost* list = addListHost("scrollerAmici", 5, Rect{30, 170, 580, 660});
  // The empty state sits beside the rows, so that filling the list leaves it alone.
  addEmptyState(*list, art::Icon::Friends, "NESSUN AMICO",
                "Aggiungi un amico con il suo nome utente e invitalo al tuo tavolo.", 420);
  if (DisplayObject* empty = list->getChildByName("vuoto")) empty->visible = false;
  // The lamps' legend above the list.
  ui::TextStyle legend = ui::hintStyle();
  legend.size = 17;
  ui::addLabel(root(), m, "lblLegenda", "Al tavolo e nei locali in alto: tocca CHIEDI per entrare nel loro locale",
               legend, 20, 136, 600, 26);
  toEdge(root().getChildByName("lblLegenda"), Edge::Top);
  Button* add = ui::addButton(root(), m, "cmdAddAmico", "AGGIUNGI", 40, 860, 270, 74, art::ButtonStyle::Gold);
  Button* requests = ui::addButton(root(), m, "cmdRichieste", "RICHIESTE", 330, 860, 270, 74,
                                   art::ButtonStyle::Blue);
  addRequestsBadge(*requests, m, 240, -10);
  toEdge(add, Edge::Bottom);
  toEdge(requests, Edge::Bottom);
  addTitleBar("AMICI", "cmdIndietro");
  // The edit toggle on the title bar: frame 1 off, frame 2 on (the gear on a gold disc).
  auto edit = std::make_shared<Button>("cmdModifica", 2);
  edit->frame(1)->addChild(art::iconPicture(art::Icon::Settings, 64, false));
  edit->frame(2)->addChild(art::iconPicture(art::Icon::Lamp, 64, false));
  auto gear = art::iconPicture(art::Icon::Settings, 52, false);
  gear->x = gear->y = 6;
  edit->frame(2)->addChild(gear);
  edit->x = 548;
  edit->y = 36;
  root().addChild(edit);
  toEdge(edit.get(), Edge::Top);
}

void FriendsScreen::setUp() { app.social().setUpAmici(); }

}  // namespace tarvola
