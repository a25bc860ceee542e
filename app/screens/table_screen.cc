#include "app/screens/table_screen.h"

#include "app/app.h"
#include "app/screens/social_widgets.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"

namespace tarvola {
namespace {

// The play area: a lighter oval of felt inside a gold line, where the cards go down.
std::shared_ptr<Picture> playArea(double w, double h) {
  return DisplayObject::make<Picture>(w, h, [](cairo_t* cr, double bw, double bh) {
    const double r = 150;
    cairo_save(cr);
    cairo_translate(cr, 0, 0);
    cairo_pattern_t* glow = cairo_pattern_create_radial(bw / 2, bh / 2, 20, bw / 2, bh / 2, bh / 1.6);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.16, 0.58, 0.32, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.05, 0.30, 0.16, 0.0);
    art::roundedRect(cr, 6, 6, bw - 12, bh - 12, r);
    cairo_set_source(cr, glow);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(glow);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0.89, 0.70, 0.25, 0.55);
    cairo_stroke(cr);
    art::roundedRect(cr, 14, 14, bw - 28, bh - 28, r - 8);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0.89, 0.70, 0.25, 0.28);
    cairo_stroke(cr);
    cairo_restore(cr);
  });
}

}  // namespace

TableScreen::TableScreen(App& a, int number) : ScreenView(a, number, "tavolo"), host_(a) {}

TableScreen::~TableScreen() { subscriptions_.cancel(); }

void TableScreen::build() {
  const TextMetrics& m = metrics();
  addBackground();
  const double off = app.layout.offSetY;
  // On a tall screen the rows of seats move apart and the play area grows with them.
  auto area = playArea(440, 540 + 1.2 * off);
  area->name = "areaGioco";
  area->x = 100;
  area->y = 75 - 0.6 * off;
  area->touchEnabled = false;
  root().addChild(area);

  widgets_ = std::make_unique<table::TableWidgets>(m, app.tweens, host_, players(), off);
  widgets_->addTo(root());

  // The app's own connection lamp and the settings button, in the top corners.
  auto lamp = DisplayObject::make<Clip>("_conn", 4);
  const art::Icon looks[] = {art::Icon::Connection1, art::Icon::Connection2, art::Icon::Connection3,
                             art::Icon::Connection4};
  for (int i = 0; i < 4; ++i) lamp->frame(i + 1)->addChild(art::iconPicture(looks[i], 34, false));
  lamp->x = 18;
  lamp->y = 18;
  lamp_ = root().addChild(lamp);
  toEdge(lamp_, Edge::Top);
  Button* settings = ui::addIconButton(root(), "cmdImpostazioniTavolo", art::Icon::Settings, 578, 12, 48);
  toEdge(settings, Edge::Top);
  settings->onTap = [this](Button&) { widgets_->impostazioni.show(); };

  // The bidding buttons of the player whose turn it is, over the lower half of the play area;
  // the table's game shows them on the turn and fades them in at the end of the deal.
  struct Bid {
    const char* name;
    const char* label;
    double x, y, w, h;
    art::ButtonStyle style;
  };
  // Below the trump view and its holder's name, above the status line.
  const Bid bids[] = {{"cmdChiama", "CHIAMA", 136, 482, 176, 54, art::ButtonStyle::Gold},
                      {"cmdPassa", "PASSO", 328, 482, 176, 54, art::ButtonStyle::Red},
                      {"cmdSola", "SOLA", 128, 543, 124, 42, art::ButtonStyle::Green},
                      {"cmdColonna", "COLONNA", 258, 543, 124, 42, art::ButtonStyle::Green},
                      {"cmdChiVuole", "CHI VUOLE", 388, 543, 124, 42, art::ButtonStyle::Blue}};
  for (const Bid& b : bids) {
    Button* button = ui::addButton(root(), m, b.name, b.label, b.x, b.y + off, b.w, b.h, b.style);
    button->visible = false;
  }
  // Special (the three declarations out of turn) and the poverella share one place beside the
  // local seat, clear of the table messages: a player sees one or the other. The chi vuole's
  // volunteer takes the place of chiama and passa.
  const Bid altri[] = {{"cmdSpecial", "SPECIALE", 424, 630, 150, 50, art::ButtonStyle::Blue},
                       {"cmdPoverella", "POVERELLA", 424, 630, 150, 50, art::ButtonStyle::Red},
                       {"cmdGiocoIo", "GIOCO IO", 220, 482, 200, 54, art::ButtonStyle::Gold}};
  for (const Bid& b : altri) {
    Button* button = ui::addButton(root(), m, b.name, b.label, b.x, b.y + off, b.w, b.h, b.style);
    button->visible = false;
  }

  // The hand-type banners: the liscio's, and the special game's with its name.
  for (const char* nome : {"tavLiscio", "tavSola"}) {
    auto banner = std::make_shared<DisplayObject>(nome);
    banner->addChild(art::panelPicture(320, 60, art::PanelStyle::Dark, 24));
    ui::addLabel(*banner, m, "txt", std::string(nome) == "tavLiscio" ? "LISCIO" : "SOLA",
                 [] {
                   ui::TextStyle t = ui::headingStyle();
                   t.size = 40;
                   t.color = art::kGoldLight;
                   t.align = TextAlign::Center;
                   return t;
                 }(),
                 0, 6, 320, 50);
    banner->x = 160;
    banner->y = 300 - 0.3 * off;
    banner->visible = false;
    banner->touchEnabled = false;
    root().addChild(banner);
  }

  // The play: the play-card button of the player whose turn it is, and on the left, above the
  // trump card that the hand display shows in its corner, the taken cards and (for the caller of
  // a monte game) the monte it put down; the right is the poverella's and the special's.
  Button* gioca = ui::addButton(root(), m, "cmdGiocaCarta", "GIOCA CARTA", 210, 488 + off, 220, 60,
                                art::ButtonStyle::Gold);
  gioca->visible = false;
  Button* prese = ui::addButton(root(), m, "cmdMostraPrese", "PRESE", 20, 604 + off, 112, 40, art::ButtonStyle::Blue);
  prese->visible = false;
  Button* monte = ui::addButton(root(), m, "cmdMostraMonte", "MONTE", 20, 556 + off, 112, 40, art::ButtonStyle::Blue);
  monte->visible = false;

  ui::TextStyle hint = ui::hintStyle();
  hint.align = TextAlign::Center;
  ui::addLabel(root(), m, "lblStato", "In attesa della smazzata", hint, 120, 590 + off, 400, 30);

  // The table chat's button and panel.
  addTableChat(root(), m, edgeShift(Edge::Top, app.layout), off);

  // The deal's flying cards pass over the status line and the faded buttons; the overlays sit
  // above the corner buttons.
  for (DisplayObject* o : std::initializer_list<DisplayObject*>{
           &widgets_->distribuzione, &widgets_->scegliMonte, &widgets_->scegliCompagno, &widgets_->mostraMonte,
           &widgets_->mostraCartePrese, &widgets_->impostazioni, &widgets_->abbandona})
    root().setChildIndex(o, root().numChildren() - 1);
}

void TableScreen::setUp() {
  // The light status bar over the dark felt of the table (the menu and the room ask for the dark one).
  if (app.IOS) app.displayControl.statusBarDark = false;
  app.social().setUpTavolo();
  widgets_->offline.giocatoreOffline.clear();
  // The seating order of the game started (the rooms' member list before any start).
  const std::vector<std::string>& ord =
      app.tavolo.partenza() ? app.tavolo.partenza()->ord : app.rooms().giocatoriStanza;
  if (!ord.empty() && !app.utente.empty()) {
    refreshOrdineGiocatori(ord, app.utente);
  } else {
    widgets_->etichettaSedili({app.utente.empty() ? std::string("tu") : app.utente}, app.utente);
  }
}

void TableScreen::refreshOrdineGiocatori(const std::vector<std::string>& ord, const std::string& utente) {
  widgets_->etichettaSedili(ord, utente);
  // The table chat: every seat shows its player's items at once, quick phrases from this
  // client's own list.
  for (int k = 0; k < widgets_->players(); ++k) {
    table::Seat& seat = widgets_->seat(k);
    seat.frase = [this](int g, int i) { return app.social().frase(g, i); };
    seat.mettitiInAscoltoPerIMessaggi();
  }
  subscriptions_.cancel();
  subscriptions_ = app.loop.after(3000, [this] {
    for (int k = 0; k < widgets_->players(); ++k) widgets_->seat(k).mettitiInAscoltoPerOnlineStato();
  });
}

}  // namespace tarvola
