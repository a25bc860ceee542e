/*
 * Shows the score table of a finished game, or the room's running totals, in one panel laid over
 * its parent. The constructor builds the whole tree once and leaves it hidden. Each mostra() then
 * turns a result into a view through the game functions, writes that view into the existing fields
 * and makes the panel visible, while chiudi() just hides it. The fields are reached by name, so
 * the names given in build() must match those looked up later; a name that is not found is skipped
 * silently.
 */
#include "app/screens/scoreboard_panel.h"

#include <cmath>

#include "app/app.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "ui/find.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace tarvola {

namespace {

// The panel's geometry in design units.
constexpr double kTabX = 24, kTabY = 36, kTabW = 592, kTabH = 912;
// A row is centred in the 592-unit panel: 26 + 540 + 26. The step of 95 leaves 11 units between
// rows of 84.
constexpr double kTabRigaX = 26, kTabRigaW = 540, kTabRigaH = 84, kTabPasso = 95;
// The fifth row ends at 8 + 4 * 95 + 84 = 472, just inside the 476-unit window; the sixth starts
// at 483, out of sight until the list scrolls.
constexpr double kTabListaY = 298, kTabListaH = 476;  // five rows in the window
// The columns of a row: name, hand points, settlement, running total.
constexpr double kTabColNome = 22, kTabColNomeW = 230, kTabColPunti = 262, kTabColPartita = 352, kTabColTotale = 446, kTabColW = 84;

const Color kTabVerde = Color::rgb(0x1f7a3c);
const Color kTabRosso = Color::rgb(0xa8261c);

// Takes the style by value, so the caller's base style is left unchanged.
ui::TextStyle stileTab(ui::TextStyle s, double size, Color color, TextAlign align) {
  s.size = size;
  s.color = color;
  s.align = align;
  return s;
}

// A rounded plate with a rim, for the rows and the side tiles.
std::shared_ptr<Picture> piastraTab(double w, double h, Color body, Color top, Color rim, double radius = 16) {
  // Captures by copy, because the picture may be drawn after this function has returned.
  return std::make_shared<Picture>(w, h, [=](cairo_t* cr, double pw, double ph) {
    const double r = radius;
    // Four corner arcs, clockwise from the top right; cairo joins them with the straight sides.
    // The inset of 1 keeps the 2-unit rim inside the picture's bounds.
    cairo_new_sub_path(cr);
    cairo_arc(cr, pw - r - 1, r + 1, r, -M_PI / 2, 0);
    cairo_arc(cr, pw - r - 1, ph - r - 1, r, 0, M_PI / 2);
    cairo_arc(cr, r + 1, ph - r - 1, r, M_PI / 2, M_PI);
    cairo_arc(cr, r + 1, r + 1, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, ph);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, body.r, body.g, body.b, body.a);
    cairo_set_source(cr, g);
    // Keeps the path after filling, so the same outline can be stroked for the rim.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the gradient, so the local one can be released here.
    cairo_pattern_destroy(g);
    art::setColor(cr, rim);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  });
}

// Green for a gain, red for a loss; zero takes the caller's neutral colour.
Color coloreTab(int v, Color zero) { return v > 0 ? kTabVerde : (v < 0 ? kTabRosso : zero); }

// Reads the sign and size of an already formatted score. "+12" gives 12 and "-3" gives -3, while
// empty, non-numeric or out-of-range text gives 0 and so ends up in the neutral colour.
int numeroTab(const std::string& s) {
  try {
    return std::stoi(s);
  } catch (...) {
    return 0;
  }
}

// Turns the hand's code into its title. Only "n" depends on isCmp. An unknown code gives an empty
// string, which mostra() uses to keep the small banner hidden.
std::string tipoPartitaTab(const std::string& tPt, bool isCmp) {
  if (tPt == "n") return isCmp ? "COL COMPAGNO" : "A MONTE";
  if (tPt == "sl") return "SOLA";
  if (tPt == "cl") return "COLONNA";
  if (tPt == "css") return "CHI VUOLE GIOCARE";
  if (tPt == "ls") return "LISCIO";
  if (tPt == "abb") return "PARTITA ABBANDONATA";
  return "";
}

// Does nothing if the path is missing or leads to something other than a text field.
void testoTab(DisplayObject& root, std::string_view path, const std::string& t) {
  if (auto* f = ui::findDeepAs<TextField>(root, path)) f->setText(t);
}

}  // namespace

// Joins the parent straight away, so it covers whatever the parent already holds. root_ must exist
// before build(), which fills it.
ScoreboardPanel::ScoreboardPanel(App& app, DisplayObject& parent) : app_(app) {
  root_ = std::make_shared<Clip>("finePartita");
  parent.addChild(root_);
  build();
  root_->visible = false;
}

// Reads the edge shifts once, at construction. The sheet stretches between the two groups: with su
// = -40 and giu = 60 it starts at 36 - 40 = -4 and is 912 + 100 = 1012 high, ending at 1008, which
// is the normal end of 948 moved by 60.
void ScoreboardPanel::build() {
  const TextMetrics& m = app_.stage.textMetrics();
  const LayoutOffsets& lay = app_.layout;
  const double su = edgeShift(Edge::Top, lay), giu = edgeShift(Edge::Bottom, lay);
  DisplayObject& p = *root_;

  // A veil over the room, then the cream sheet reaching from the top group to the bottom one.
  auto velo = std::make_shared<Picture>(640, 1920, [](cairo_t* cr, double w, double h) {
    art::setColor(cr, Color::rgb(0x000000, 0.6));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  });
  velo->y = -480;
  p.addChild(velo);
  ui::addPicture(p, art::panelPicture(kTabW, kTabH + giu - su, art::PanelStyle::Cream, 28), kTabX, kTabY + su,
                 "sfn");

  // The top group: title, banner, comment, the sides' totals and the column headings.
  auto alto = std::make_shared<DisplayObject>("intestazionePunteggi");
  ui::addLabel(*alto, m, "lblTitolo", "FINE PARTITA", stileTab(ui::titleStyle(), 56, art::kInk, TextAlign::Center),
               kTabX, 48, kTabW, 64);
  auto banner = std::make_shared<DisplayObject>("tavSola");
  banner->addChild(piastraTab(300, 36, art::kGoldDark, art::kGold, art::kGoldDark, 18));
  ui::addLabel(*banner, m, "txt", "", stileTab(ui::headingStyle(), 26, art::kInk, TextAlign::Center), 0, 3, 300, 32);
  banner->x = 170;
  banner->y = 110;
  banner->visible = false;
  alto->addChild(banner);
  auto commento = std::make_shared<DisplayObject>("txtCommento");
  // A faint copy of the comment, one unit right and down, serves as its shadow. It must be added
  // before `txt` to lie beneath it, and mostra() has to write the same text to both.
  ui::addLabel(*commento, m, "txt2", "", stileTab(ui::headingStyle(), 34, Color::rgb(0x000000, 0.08), TextAlign::Center),
               kTabX + 21, 151, kTabW - 40, 46);
  ui::addLabel(*commento, m, "txt", "", stileTab(ui::headingStyle(), 34, art::kInk, TextAlign::Center), kTabX + 20,
               150, kTabW - 40, 46);
  alto->addChild(commento);
  // Layout 1: the two sides' points.
  auto lati = std::make_shared<DisplayObject>("punti");
  const struct {
    const char* nome;
    const char* etichetta;
    double x;
    Color body, top, rim;
  } tessere[] = {
      {"puntiA", "lblPuntiA", 48, Color::rgb(0xe9d9a8), Color::rgb(0xfbf0cf), art::kGoldDark},
      {"puntiB", "lblPuntiB", 332, Color::rgb(0xbcd3ee), Color::rgb(0xe3eefb), art::kBlue},
  };
  for (const auto& t : tessere) {
    ui::addPicture(*lati, piastraTab(260, 66, t.body, t.top, t.rim, 18), t.x, 200);
    ui::addLabel(*lati, m, t.etichetta, "", stileTab(ui::headingStyle(), 22, Color::rgb(0x5a4630), TextAlign::Left),
                 t.x + 16, 205, 170, 28);
    // The name becomes `lblpuntiAPunti`, distinct from the caption `lblPuntiA` and the number
    // field `puntiA`.
    ui::addLabel(*lati, m, "lbl" + std::string(t.nome) + "Punti", "PUNTI",
                 stileTab(ui::hintStyle(), 16, Color::rgb(0x6b5a44), TextAlign::Left), t.x + 16, 235, 120, 24);
    ui::addLabel(*lati, m, t.nome, "0", stileTab(ui::titleStyle(), 54, art::kInk, TextAlign::Right), t.x + 130, 202,
                 114, 62);
  }
  alto->addChild(lati);
  // Layout 2: a wide banner in the sides' place.
  auto fascia = std::make_shared<DisplayObject>("tavLiscio");
  fascia->addChild(piastraTab(496, 70, Color::rgb(0x2a1d12, 0.88), Color::rgb(0x4a3522, 0.88), art::kGold, 20));
  ui::addLabel(*fascia, m, "txt", "", stileTab(ui::headingStyle(), 38, art::kGoldLight, TextAlign::Center), 0, 12, 496,
               48);
  fascia->x = 72;
  fascia->y = 198;
  fascia->visible = false;
  alto->addChild(fascia);
  // The headings use panel coordinates, while the row fields are placed inside a row inside the
  // list. Adding both offsets lines them up: PUNTI sits at 26 + 24 + 262 = 312.
  const struct {
    const char* nome;
    const char* t;
    double x, w;
    TextAlign a;
  } colonne[] = {{"lblColNome", "GIOCATORE", kTabRigaX + kTabX + kTabColNome, kTabColNomeW, TextAlign::Left},
                 {"lblColPunti", "PUNTI", kTabRigaX + kTabX + kTabColPunti, kTabColW, TextAlign::Center},
                 {"lblColPartita", "PARTITA", kTabRigaX + kTabX + kTabColPartita, kTabColW, TextAlign::Center},
                 {"lblColTotale", "TOTALE", kTabRigaX + kTabX + kTabColTotale, kTabColW, TextAlign::Center}};
  for (const auto& c : colonne) {
    ui::addLabel(*alto, m, c.nome, c.t, stileTab(ui::headingStyle(), 22, Color::rgb(0x6b5a44), c.a), c.x, 270, c.w, 26);
  }
  // Children keep their unshifted positions, and the group moves as a whole. The list and the
  // sheet add the same shift themselves.
  alto->y += su;
  p.addChild(alto);

  // The score list: thirteen rows 95 units apart.
  auto lista = std::make_shared<ui::ListHost>(app_.tweens, "scrollerPunteggi", 3,
                                              Rect{kTabX, kTabListaY + su, kTabW, kTabListaH});
  // A borrowed pointer: the tree under root_ keeps the list alive.
  lista_ = lista.get();
  p.addChild(lista);
  // A fixed pool of rows, built once and hidden. mostra() reuses them and creates none.
  for (int i = 0; i < game::kRighePunteggi; ++i) {
    auto riga = std::make_shared<DisplayObject>("g" + std::to_string(i));
    auto aspetto = std::make_shared<Clip>("aspetto", 2);
    aspetto->frame(1)->addChild(piastraTab(kTabRigaW, kTabRigaH, Color::rgb(0xeadbb0), Color::rgb(0xfff6dd), art::kGoldDark));
    aspetto->frame(2)->addChild(piastraTab(kTabRigaW, kTabRigaH, Color::rgb(0xb7cdea), Color::rgb(0xe6f0fc), art::kBlue));
    riga->addChild(aspetto);
    ui::addLabel(*riga, m, "txtUtente", "", stileTab(ui::headingStyle(), 36, art::kInk, TextAlign::Left), kTabColNome, 18,
                 kTabColNomeW, 48);
    ui::addLabel(*riga, m, "txtPuntiPartita", "", stileTab(ui::headingStyle(), 34, Color::rgb(0x5a4630), TextAlign::Center),
                 kTabColPunti, 19, kTabColW, 46);
    ui::addLabel(*riga, m, "txtPunti", "", stileTab(ui::headingStyle(), 38, art::kInk, TextAlign::Center), kTabColPartita, 17,
                 kTabColW, 50);
    ui::addLabel(*riga, m, "txtPuntiTotali", "", stileTab(ui::headingStyle(), 38, art::kInk, TextAlign::Center),
                 kTabColTotale, 17, kTabColW, 50);
    riga->x = kTabRigaX;
    riga->y = 8 + i * kTabPasso;
    riga->visible = false;
    lista_->content().addChild(riga);
  }

  // The bottom group: the respect box and the buttons.
  auto basso = std::make_shared<DisplayObject>("comandiPunteggi");
  auto rispetto = std::make_shared<DisplayObject>("_rispetto");
  rispetto->addChild(art::panelPicture(520, 72, art::PanelStyle::Dark, 20));
  ui::addLabel(*rispetto, m, "txtRisp", "", stileTab(ui::headingStyle(), 36, art::kGoldLight, TextAlign::Center), 0, 3,
               520, 40);
  ui::addLabel(*rispetto, m, "txtRispTot", "", stileTab(ui::bodyStyle(), 16, art::kCreamDark, TextAlign::Center), 0, 43,
               520, 24);
  rispetto->x = 60;
  rispetto->y = 780;
  basso->addChild(rispetto);
  using S = art::ButtonStyle;
  // mostra() passes framePronto straight to this button, so it has to be 1 (not ready) or 2
  // (ready).
  auto pronto = std::make_shared<Button>("cmdPronto", 2);
  pronto->frame(1)->addChild(art::buttonPicture(262, 70, S::Red, "NON PRONTO"));
  pronto->frame(2)->addChild(art::buttonPicture(262, 70, S::Green, "PRONTO"));
  pronto->x = 46;
  pronto->y = 862;
  basso->addChild(pronto);
  ui::addButton(*basso, m, "cmdChiudiPunteggi", "CHIUDI", 332, 862, 262, 70, S::Grey);
  basso->y += giu;
  p.addChild(basso);
}

// Writes one view row into the pooled row with the same index. An index beyond the pool finds no
// `g` node and is ignored.
void ScoreboardPanel::riempiRiga(int i, const game::RigaPunteggio& r, bool totali) {
  DisplayObject* riga = lista_->content().getChildByName("g" + std::to_string(i));
  if (!riga) return;
  riga->visible = true;
  // The row's aspetto value is used directly as the frame number: 1 for the gold plate, 2 for the
  // blue one.
  if (auto* a = dynamic_cast<Clip*>(riga->getChildByName("aspetto"))) a->gotoAndStop(r.aspetto);
  auto campo = [&](const char* nome) { return dynamic_cast<TextField*>(riga->getChildByName(nome)); };
  if (auto* f = campo("txtUtente")) f->setText(r.nome);
  if (auto* f = campo("txtPuntiPartita")) {
    f->visible = r.puntiVisibili;
    f->setText(r.puntiPartita);
    f->setColor(r.aspetto == 2 ? art::kBlue : Color::rgb(0x5a4630));
  }
  if (auto* f = campo("txtPunti")) {
    f->setText(r.resoconto);
    // The field shows text, so its sign is read back from the string to choose the colour.
    f->setColor(coloreTab(numeroTab(r.resoconto), art::kInk));
  }
  if (auto* f = campo("txtPuntiTotali")) {
    f->setText(r.totale);
    // In the totals view the running total stays in plain ink; after a game it is coloured by
    // sign.
    f->setColor(totali ? art::kInk : coloreTab(numeroTab(r.totale), art::kInk));
  }
}

// Refills the whole panel, so nothing from the previous result may be left behind. `totali`
// selects the room's standings over the last game, and `ospite` decides whether the ready button
// is shown and where the close button goes.
void ScoreboardPanel::mostra(const game::RisultatoPartita& r, bool totali, bool ospite, int framePronto) {
  // The list is set up on the first showing, and the flag keeps it to that one call.
  if (primaVolta_) {
    lista_->setUp(app_.stage, app_.layout);
    primaVolta_ = false;
  }
  const game::VistaPunteggi v = totali ? game::mostraPunteggiTotali(r) : game::mostraPunteggi(r);
  DisplayObject& p = *root_;
  lista_->scrollToTop();
  testoTab(p, "lblTitolo", totali ? "TOTALI" : "FINE PARTITA");
  // The hand type: a small banner in layout 1, the wide one in layout 2.
  const std::string tipo = tipoPartitaTab(r.tPt, r.isCmp);
  // Hidden in the totals, outside layout 1 and for a hand type without a title.
  if (DisplayObject* b = ui::findDeep(p, "tavSola")) b->visible = !totali && v.layout == 1 && !tipo.empty();
  testoTab(p, "tavSola/txt", tipo);
  if (DisplayObject* f = ui::findDeep(p, "punti")) f->visible = v.layout == 1;
  if (DisplayObject* f = ui::findDeep(p, "tavLiscio")) f->visible = v.layout == 2;
  testoTab(p, "tavLiscio/txt", totali ? "CLASSIFICA DEL LOCALE" : tipo);
  testoTab(p, "puntiA", std::to_string(v.puntiA));
  testoTab(p, "puntiB", std::to_string(v.puntiB));
  // With Ch empty the side is called SQUADRA A; otherwise the name is added in capitals.
  testoTab(p, "lblPuntiA", r.Ch.empty() ? "SQUADRA A" : "SQUADRA DI " + ui::toUpper(r.Ch));
  testoTab(p, "lblPuntiB", "AVVERSARI");
  if (DisplayObject* f = ui::findDeep(p, "lblColPunti")) f->visible = !totali && !r.abbandono();
  if (DisplayObject* f = ui::findDeep(p, "lblColPartita")) f->visible = !totali;
  // The rows.
  for (int i = 0; i < game::kRighePunteggi; ++i) {
    // Hides every pooled row first, since the previous result may have had more rows than this
    // one.
    if (DisplayObject* riga = lista_->content().getChildByName("g" + std::to_string(i))) riga->visible = false;
  }
  for (size_t i = 0; i < v.righe.size(); ++i) riempiRiga(static_cast<int>(i), v.righe[i], totali);
  // The comment, in both fields; the respect box.
  // A long comment is set smaller, so that it fits on its line.
  for (const char* campo : {"txtCommento/txt", "txtCommento/txt2"}) {
    auto* f = ui::findDeepAs<TextField>(p, campo);
    if (!f) continue;
    FontSpec font = f->font();
    // Restarts from 34 each time, so a short comment regains its full size after a long one. The
    // size drops by 2 until the line fits in 592 - 48 = 544 units, and stops at 20 even if it is
    // still too wide.
    font.size = 34;
    while (font.size > 20 && app_.stage.textMetrics().lineWidth(font, v.commento) > kTabW - 48) font.size -= 2;
    f->setFont(font);
    // At size 26 both fields move down by (34 - 26) / 2 = 4, to 154 and 155, which preserves the
    // one-unit shadow offset.
    f->y = (f->name == "txt" ? 150 : 151) + (34 - font.size) / 2;  // centred on the line
    f->setText(v.commento);
  }
  // Used just for the colour: green above zero, light red below, gold at zero.
  const int rispetto = r.resocontoLocale * r.posta;
  testoTab(p, "txtRisp", game::testoRispetto(r.resocontoLocale, r.posta));
  if (auto* f = ui::findDeepAs<TextField>(p, "txtRisp")) {
    f->setColor(rispetto > 0 ? Color::rgb(0x8fe3a0) : (rispetto < 0 ? art::kRedLight : art::kGoldLight));
  }
  testoTab(p, "txtRispTot", "RISPETTO TOTALE: " + std::to_string(r.rispettoTotale));
  // The ready toggle is a guest's; the host closes the panel alone.
  if (auto* b = ui::findDeepAs<Button>(p, "comandiPunteggi/cmdPronto")) {
    // The search starts at this panel's root, so it cannot pick up the lobby's own `cmdPronto`.
    b->visible = ospite;
    b->gotoAndStop(framePronto);
  }
  // Beside the ready button for a guest; alone for the host, centred at (640 - 262) / 2 = 189.
  if (DisplayObject* c = ui::findDeep(p, "cmdChiudiPunteggi")) c->x = ospite ? 332 : 189;
  // Shown last, once the contents are complete.
  p.visible = true;
}

// The tree and its contents remain in place for the next mostra().
void ScoreboardPanel::chiudi() { root_->visible = false; }

// Visibility is itself the open state; no separate flag has to be kept in step.
bool ScoreboardPanel::aperto() const { return root_->visible; }

}  // namespace tarvola
