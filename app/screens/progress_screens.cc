/*
 * Holds the statistics, objectives, ranking and coins screens, which makeProgressScreen() creates
 * by number. Their build() methods lay out named controls with neutral starting values. Their
 * setUp() methods attach the taps and then call the progress subsystem, which supplies the
 * content, so the tree has to be complete by then. The names are the link between the two sides: a
 * renamed label or row must be renamed wherever it is looked up. The ranking also has work at its
 * end, since its destructor stops the running query.
 */
#include "app/screens/progress_screens.h"

#include "app/app.h"
#include "app/screens/progress_art.h"
#include "app/screens/screen_controls.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "game/rules/counters.h"
#include "ui/find.h"

namespace tarvola {

namespace {

// ---- statistics ----------------------------------------------------------------------------

struct RigaStat {
  const char* titolo;
  const char* campi[4];  // gain, loss, draw, total
};
// One entry makes one table row, in this order, and the first is set in bold. The four strings
// become the names of the value labels, in the column order of build(), so they must be unique
// within the screen.
const RigaStat kRigheStat[] = {
    {"Tutte le mani", {"txtw", "txtl", "txtp", "txttot"}},
    {"Liscio", {"txtlw", "txtll", "txtlp", "txtltot"}},
    {"Sola", {"txtsw", "txtsl", "txtsp", "txtstot"}},
    {"Sola chiamata", {"txtscw", "txtscl", "txtscp", "txtsctot"}},
    {"Colonna", {"txtclw", "txtcll", "txtclp", "txtcltot"}},
    {"Colonna chiamata", {"txtclcw", "txtclcl", "txtclcp", "txtclctot"}},
    {"Chi vuole giocare", {"txtcsw", "txtcsl", "txtcsp", "txtcstot"}},
    {"Chi vuole, chiamato", {"txtcscw", "txtcscl", "txtcscp", "txtcsctot"}},
    {"Chiamate", {"txtcw", "txtcl", "txtcp", "txtctot"}},
};

class StatisticsScreen final : public ScreenView {
 public:
  explicit StatisticsScreen(App& a) : ScreenView(a, screen::kStatistiche, "statistiche") {}

  void build() override {
    const TextMetrics& m = metrics();
    addBackground();
    auto panel = std::make_shared<DisplayObject>("pannelloStat");
    panel->x = 20;
    panel->y = 168;
    panel->addChild(art::panelPicture(600, 640, art::PanelStyle::Cream, 24));
    // Column centres; heads and values are boxes 72 wide that start 36 to the left. The first
    // column thus covers 286 to 358, and a head lines up with the values under it.
    const double cols[] = {322, 392, 462, 532};
    const char* heads[] = {"VINTE", "PERSE", "PARI", "TOTALE"};
    // Column heads on a dark band.
    auto band = std::make_shared<Picture>(568, 46, [](cairo_t* cr, double w, double h) {
      art::roundedRect(cr, 0, 0, w, h, 12);
      art::setColor(cr, art::kPanel);
      cairo_fill(cr);
    });
    band->x = 16;
    band->y = 16;
    panel->addChild(band);
    ui::addLabel(*panel, m, "lblStagione", "STAGIONE IN CORSO", styled(ui::headingStyle(), 26, art::kGoldLight, TextAlign::Left),
                 34, 24, 240, 32);
    for (int c = 0; c < 4; ++c) {
      ui::addLabel(*panel, m, std::string("lblCol") + char('0' + c), heads[c],
                   styled(ui::headingStyle(), 24, c == 3 ? art::kGoldLight : art::kCream, TextAlign::Center),
                   cols[c] - 36, 26, 72, 30);
    }
    // Positions are relative to the panel. Nine rows with a step of 62 start at 70 and the last
    // one ends at 566 + 60 = 626, inside the height of 640; a tenth would need a taller panel.
    double y = 70;
    int n = 0;
    for (const RigaStat& r : kRigheStat) {
      // Every second row gets a stripe. It is added before the labels of its row so that the text
      // lies on top of it.
      if (n % 2 == 1) {
        auto stripe = std::make_shared<Picture>(568, 60, [](cairo_t* cr, double w, double h) {
          art::roundedRect(cr, 0, 0, w, h, 10);
          art::setColor(cr, Color::rgb(0xe7d7ad, 0.55));
          cairo_fill(cr);
        });
        stripe->x = 16;
        stripe->y = y;
        panel->addChild(stripe);
      }
      // The row number becomes a single character, '0' to '8' for the nine rows; this way of
      // naming gives digits up to row 9.
      ui::addLabel(*panel, m, std::string("lblRiga") + char('0' + n), r.titolo,
                   styled(ui::inkStyle(), 21, art::kInk, TextAlign::Left), 32, y + 16, 250, 30)
          ->setFont({kFontDejaVu, 21, n == 0});
      for (int c = 0; c < 4; ++c) {
        const Color col = c == 0 ? art::kFelt : c == 1 ? art::kRed : c == 3 ? art::kInk : Color::rgb(0x6b5a44);
        // The zeros stay until mostraStatistiche() is called in setUp().
        ui::addLabel(*panel, m, r.campi[c], "0", styled(ui::headingStyle(), c == 3 ? 34 : 30, col, TextAlign::Center),
                     cols[c] - 36, y + 12, 72, 40);
      }
      y += 62;
      ++n;
    }
    root().addChild(panel);
    // The two single counters as badges below the table.
    addBadge("txtnb", "SENZA PRESE", "mani del chiamante", art::Icon::Target, 20, 824);
    addBadge("txtcapp", "CAPPOTTI", "vinti in chiamata", art::Icon::Trophy, 330, 824);
    addTitleBar("STATISTICHE", "cmdIndietro");
  }

  void setUp() override {
    App& a = app;
    button(root(), "cmdIndietro")->onTap = [&a](Button&) { a.tornaAMainMenuDaStat(); };
    app.progress().mostraStatistiche();
  }

 private:
  // The value label takes the field's plain name, like the cells of the table. The container gets
  // the prefix "badge_", so that a search for "txtnb" finds the text and not the panel around it.
  void addBadge(const std::string& field, const std::string& title, const std::string& line, art::Icon icon, double x,
                double y) {
    const TextMetrics& m = metrics();
    auto badge = std::make_shared<DisplayObject>("badge_" + field);
    badge->x = x;
    badge->y = y;
    badge->addChild(art::panelPicture(290, 110, art::PanelStyle::Dark, 20));
    auto pic = art::iconPicture(icon, 56, true);
    pic->x = 46;
    pic->y = 55;
    badge->addChild(pic);
    ui::addLabel(*badge, m, field, "0", styled(ui::headingStyle(), 50, art::kGoldLight, TextAlign::Left), 86, 14, 100, 56);
    ui::addLabel(*badge, m, "lbl", title, styled(ui::headingStyle(), 22, art::kCream, TextAlign::Left), 150, 22, 130, 50);
    ui::addLabel(*badge, m, "sub", line, styled(ui::hintStyle(), 14, art::kCreamDark, TextAlign::Left), 86, 72, 196, 24);
    badge->touchEnabled = false;
    root().addChild(badge);
  }
};

// ---- objectives ----------------------------------------------------------------------------

struct TitoloObiettivo {
  // The key that matches Obiettivo::riga from the rules; titoloDi() compares it as text.
  const char* riga;
  const char* titolo;
  art::Icon icon;
};
const TitoloObiettivo kTitoli[] = {
    {"_tot", "Mani giocate", art::Icon::Play},        {"_w", "Mani vinte", art::Icon::Trophy},
    {"_sw", "Sole vinte", art::Icon::Star},           {"_ploc", "Partite ospitate", art::Icon::Lamp},
    {"_cw", "Chiamate vinte", art::Icon::Target},     {"_ucc", "Prese con la briscola", art::Icon::Close},
    {"_arr", "Aperture di briscola", art::Icon::Arrow}, {"_capp", "Cappotti", art::Icon::Coin},
    {"_str", "Strisci", art::Icon::Stats},
};
const char* titoloDi(const std::string& riga) {
  for (const TitoloObiettivo& t : kTitoli)
    if (riga == t.riga) return t.titolo;
  // An objective without an entry in the table still gets its row, with a blank title.
  return "";
}

class ObjectivesScreen final : public ScreenView {
 public:
  explicit ObjectivesScreen(App& a) : ScreenView(a, screen::kObiettivi, "obiettivi") {}

  void build() override {
    const TextMetrics& m = metrics();
    addBackground();
    double y = 160;
    // The rows follow the order of the rules, and each is named after its objective. They are 84
    // high with a step of 88, so nine rows would run from y = 160 to 948.
    for (const rules::Obiettivo& o : rules::obiettivi()) {
      auto row = std::make_shared<DisplayObject>(o.riga);
      row->x = 20;
      row->y = y;
      row->addChild(art::panelPicture(600, 84, art::PanelStyle::Dark, 18));
      // The level colour: a stripe along the row's left edge (frames 1..4).
      auto colore = std::make_shared<Clip>("colore", 4);
      // Frames count from 1 and level l is drawn on frame l, so the level can be used directly as
      // the frame number.
      for (int l = 1; l <= 4; ++l) colore->frame(l)->addChild(progress_art::levelBarPicture(l, 10, 62));
      colore->x = 10;
      colore->y = 10;
      row->addChild(colore);
      // The badge: an empty ring under the level icon (frames 1..4), hidden at level 0.
      auto vuoto = progress_art::levelPicture(0, 60);
      vuoto->x = 62;
      vuoto->y = 40;
      row->addChild(vuoto);
      auto ico = std::make_shared<Clip>("ico", 4);
      for (int l = 1; l <= 4; ++l) ico->frame(l)->addChild(progress_art::levelPicture(l, 60));
      ico->x = 62;
      ico->y = 40;
      row->addChild(ico);
      ui::addLabel(*row, m, "lblTitolo", titoloDi(o.riga), styled(ui::headingStyle(), 30, art::kCream, TextAlign::Left),
                   104, 10, 300, 38);
      ui::addLabel(*row, m, "txt", "0 / 0", styled(ui::headingStyle(), 30, art::kGoldLight, TextAlign::Right), 380,
                   10, 200, 38);
      // The bar towards the target.
      auto track = progress_art::levelBarPicture(0, 476, 14);
      track->x = 104;
      track->y = 54;
      row->addChild(track);
      auto barra = progress_art::levelBarPicture(3, 476, 14);
      barra->name = "barra";
      barra->x = 104;
      barra->y = 54;
      // The scale is the share of the target reached: 0 is empty, 0.5 gives 238 of the 476 units
      // and 1 fills the track. A value above 1 would run past the track.
      barra->scaleX = 0;
      row->addChild(barra);
      row->touchEnabled = false;
      root().addChild(row);
      y += 88;
    }
    addTitleBar("OBIETTIVI", "cmdIndietro");
  }

  void setUp() override {
    App& a = app;
    button(root(), "cmdIndietro")->onTap = [&a](Button&) { a.tornaAMainMenuDaStat(); };
    app.progress().mostraObiettivi();
  }
};

// ---- rankings ------------------------------------------------------------------------------

class RankingScreen final : public ScreenView {
 public:
  explicit RankingScreen(App& a) : ScreenView(a, screen::kClassifica, "classifica") {}
  // Leaving the screen by any way ends its query (not when the screen was entered again: the new
  // one's query is running then, and this one is discarded after it).
  ~RankingScreen() override {
    if (app.Screen != screen::kClassifica) app.progress().lasciaClassifica();
  }

  void build() override {
    addBackground();
    ui::ListHost* list = addListHost("scrollerClassifica", 5, Rect{0, 150, 640, 690});
    auto sfn = std::make_shared<Picture>(640, 1, [](cairo_t*, double, double) {});
    sfn->name = "sfn";
    // Index 0 puts this invisible strip, as wide as the layout, ahead of whatever the content
    // already holds.
    list->content().addChildAt(sfn, 0);
    // A shade above the user's own row, so that the list seems to pass under it.
    auto shade = std::make_shared<Picture>(640, 140, [](cairo_t* cr, double, double h) {
      cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
      cairo_pattern_add_color_stop_rgba(g, 0, 0.02, 0.16, 0.08, 0);
      // The shade goes from clear to almost full strength in the first 40 percent, which is 56 of
      // its 140 units, so the rows fade out before they reach the user's own row.
      cairo_pattern_add_color_stop_rgba(g, 0.4, 0.02, 0.16, 0.08, 0.85);
      cairo_pattern_add_color_stop_rgba(g, 1, 0.02, 0.16, 0.08, 0.95);
      cairo_set_source(cr, g);
      cairo_paint(cr);
      cairo_pattern_destroy(g);
    });
    shade->name = "ombraTuo";
    shade->y = 820;
    // The shade lies over the lower part of the list and must not take the touches meant for it.
    shade->touchEnabled = false;
    root().addChild(shade);
    toEdge(shade.get(), Edge::Bottom);
    ui::addLabel(root(), metrics(), "lblTuo", "LA TUA POSIZIONE",
                 styled(ui::headingStyle(), 22, art::kGoldLight, TextAlign::Left), 34, 842, 300, 26);
    toEdge(root().getChildByName("lblTuo"), Edge::Bottom);
    // This name makes makeRankingRow() choose the light style for the user's own row. The row is
    // added after the shade, so it stays clear of the fade.
    std::shared_ptr<DisplayObject> mine = makeRankingRow(metrics(), "elTuoPunteggio");
    mine->y = 870;
    root().addChild(mine);
    toEdge(mine.get(), Edge::Bottom);
    addTitleBar("CLASSIFICA", "cmdIndietro");
  }

  void setUp() override {
    App& a = app;
    // The way back goes through the progress subsystem, unlike the other three screens, which call
    // App directly.
    button(root(), "cmdIndietro")->onTap = [&a](Button&) { a.progress().tornaAMainMenuDaClassifica(); };
    app.progress().setUpClassifica();
  }
};

// ---- coins and the wheel -------------------------------------------------------------------

constexpr double kRaggioRuota = 220;
// The rays, the wheel and the pointer are all placed from this height and from x = 320, so they
// move together when it changes.
constexpr double kCentroRuotaY = 512;

class CoinsScreen final : public ScreenView {
 public:
  explicit CoinsScreen(App& a) : ScreenView(a, screen::kMonete, "monete") {}

  void build() override {
    const TextMetrics& m = metrics();
    addBackground();
    // The rays reach 90 beyond the wheel, to a radius of 310, and are added first, so what shows
    // of them is the part around the rim.
    auto raggi = progress_art::raysPicture(kRaggioRuota + 90);
    raggi->name = "raggi";
    raggi->x = 320;
    raggi->y = kCentroRuotaY;
    raggi->touchEnabled = false;
    root().addChild(raggi);
    auto ruota = std::make_shared<DisplayObject>("ruota");
    ruota->x = 320;
    ruota->y = kCentroRuotaY;
    ruota->addChild(progress_art::wheelPicture(kRaggioRuota));
    // The lights are children of the wheel, so they turn with it and stay on their sectors. The
    // number in the name is the sector's index, counted clockwise from the top while the wheel is
    // not rotated.
    for (int k = 0; k < 8; ++k) {
      auto luce = progress_art::sectorLightPicture(kRaggioRuota, k);
      luce->name = "luce" + std::to_string(k);
      luce->visible = false;
      ruota->addChild(luce);
    }
    ruota->touchEnabled = false;
    root().addChild(ruota);
    auto pointer = progress_art::pointerPicture(56, 70);
    pointer->name = "freccia";
    pointer->x = 320 - 28;
    // The pointer starts at y = 512 - 220 - 40 = 252 and its tip is at about 320.6. The wheel
    // begins at 292 and its rim is 26.4 deep, so the tip just reaches into the sector at the top.
    // It belongs to the root and not to the wheel, so it stays still during a spin.
    pointer->y = kCentroRuotaY - kRaggioRuota - 40;
    root().addChild(pointer);

    // The invitation and the countdown share the top of the screen; one shows at a time.
    auto giraMsg = std::make_shared<DisplayObject>("giraMsg");
    giraMsg->x = 320;
    giraMsg->y = 214;
    // The box is centred on the container's origin, so scaling the container makes the text grow
    // from its middle.
    ui::addLabel(*giraMsg, m, "txt", "GIRA LA RUOTA GRATIS!", styled(ui::titleStyle(), 50, art::kGoldLight, TextAlign::Center),
                 -280, -30, 560, 60);
    giraMsg->touchEnabled = false;
    root().addChild(giraMsg);
    toEdge(giraMsg.get(), Edge::Top);
    auto cd = std::make_shared<DisplayObject>("txtCountDown");
    cd->x = 110;
    cd->y = 166;
    cd->addChild(art::panelPicture(420, 96, art::PanelStyle::Glass, 22));
    ui::addLabel(*cd, m, "lbl", "PROSSIMA GIRATA GRATIS TRA", styled(ui::hintStyle(), 16, art::kCreamDark, TextAlign::Center),
                 10, 8, 400, 22);
    const char* units[] = {"h", "m", "s"};
    const char* fields[] = {"tH", "tM", "tS"};
    for (int i = 0; i < 3; ++i) {
      // The digits are right-aligned in boxes at x = 40, 160 and 280, with the unit 4 units after
      // each box, so one and two digits end at the same place.
      const double x = 40 + i * 120;
      ui::addLabel(*cd, m, fields[i], "0", styled(ui::titleStyle(), 52, art::kCream, TextAlign::Right), x, 28, 70, 60);
      ui::addLabel(*cd, m, std::string("u") + units[i], units[i], styled(ui::headingStyle(), 28, art::kGoldLight, TextAlign::Left),
                   x + 74, 50, 30, 34);
    }
    // The screen starts with the invitation showing. The two overlap, with the text at y 184 to
    // 244 and this panel at 166 to 262, so showing one means hiding the other.
    cd->visible = false;
    cd->touchEnabled = false;
    root().addChild(cd);
    toEdge(cd.get(), Edge::Top);

    Button* gira = ui::addButton(root(), m, "cmdGira", "GIRA", 140, 770, 360, 88, art::ButtonStyle::Gold);
    // The button's own caption is empty because the icon and a separate label, "txt", are placed
    // on it below.
    Button* video = ui::addButton(root(), m, "cmdGiraVideo", "", 140, 868, 360, 72, art::ButtonStyle::Green);
    auto play = art::iconPicture(art::Icon::Play, 44, false);
    play->x = 24;
    play->y = 14;
    video->addChild(play);
    ui::addLabel(*video, m, "txt", "GIRA CON UN VIDEO", styled(ui::headingStyle(), 32, art::kCream, TextAlign::Center), 60,
                 18, 280, 40);
    toEdge(gira, Edge::BottomHalf);
    toEdge(video, Edge::BottomHalf);
    addTitleBar("MONETE", "cmdIndietro");
    // The purse, in the title bar's corner.
    auto purse = std::make_shared<DisplayObject>("borsa");
    purse->x = 470;
    purse->y = 44;
    purse->addChild(art::panelPicture(150, 54, art::PanelStyle::Glass, 27));
    auto coin = art::iconPicture(art::Icon::Coin, 40, false);
    coin->x = 8;
    coin->y = 7;
    purse->addChild(coin);
    ui::addLabel(*purse, m, "txtMonete", "0", styled(ui::headingStyle(), 34, art::kGoldLight, TextAlign::Right), 50, 8,
                 88, 40);
    purse->touchEnabled = false;
    root().addChild(purse);
    toEdge(purse.get(), Edge::Top);
  }

  void setUp() override {
    App& a = app;
    button(root(), "cmdIndietro")->onTap = [&a](Button&) { a.tornaAMainMenuDaStat(); };
    button(root(), "cmdGira")->onTap = [&a](Button&) { a.progress().fcmdGira(); };
    button(root(), "cmdGiraVideo")->onTap = [&a](Button&) { a.progress().fcmdGiraVideo(); };
    // Comes last, when the wheel, the lights, the countdown and both spin buttons exist and have
    // their handlers.
    app.progress().setUpMonete();
  }
};

}  // namespace

// Builds a row with blank name and position, for the list or for the user's own place. The name
// also selects the style: "elTuoPunteggio" gives the light panel with dark text. The caller sets y
// and adds the row to a parent.
std::shared_ptr<DisplayObject> makeRankingRow(const TextMetrics& m, const std::string& name) {
  const bool mine = name == "elTuoPunteggio";
  auto row = std::make_shared<DisplayObject>(name);
  row->x = 20;
  row->addChild(art::panelPicture(600, 64, mine ? art::PanelStyle::Cream : art::PanelStyle::Dark, 18));
  const Color text = mine ? art::kInk : art::kCream;
  auto disc = std::make_shared<Picture>(48, 48, [mine](cairo_t* cr, double w, double) {
    // 6.2832 is slightly more than two pi, so the circle closes without a gap.
    cairo_arc(cr, w / 2, w / 2, w / 2 - 2, 0, 6.2832);
    art::setColor(cr, mine ? art::kGoldDark : art::kPanelEdge);
    cairo_fill(cr);
  });
  disc->x = 14;
  disc->y = 8;
  row->addChild(disc);
  ui::addLabel(*row, m, "txtPos", "", styled(ui::headingStyle(), 26, art::kCream, TextAlign::Center), 8, 17, 60, 32);
  const char* medals[] = {"_primo", "_secondo", "_terzo"};
  for (int i = 0; i < 3; ++i) {
    // The medals have their origin at the centre, and (38, 32) is the centre of the disc: 14 + 24
    // and 8 + 24. At 56 units they cover the 48 unit disc and the number on it. They start hidden,
    // one for each of the first three places.
    auto medal = progress_art::medalPicture(i + 1, 56);
    medal->name = medals[i];
    medal->x = 38;
    medal->y = 32;
    medal->visible = false;
    row->addChild(medal);
  }
  ui::addLabel(*row, m, "txtUtente", "", styled(ui::headingStyle(), 34, text, TextAlign::Left), 84, 12, 330, 42);
  ui::addLabel(*row, m, "txtPt", "0", styled(ui::headingStyle(), 34, mine ? art::kInk : art::kGoldLight, TextAlign::Right),
               410, 12, 140, 42);
  auto star = art::iconPicture(art::Icon::Star, 28, false);
  star->x = 558;
  star->y = 18;
  row->addChild(star);
  row->touchEnabled = false;
  // Together with the line above this keeps the row and its parts out of touch handling, so a drag
  // that starts on a row is left to what contains it.
  row->touchChildren = false;
  return row;
}

// The one way to these classes, which are local to the file. The caller owns the result and must
// be ready for null, which means that the number belongs to none of the four screens. The App is
// kept by reference and has to outlive the screen.
std::unique_ptr<ScreenView> makeProgressScreen(App& app, int number) {
  switch (number) {
    case screen::kStatistiche: return std::make_unique<StatisticsScreen>(app);
    case screen::kClassifica: return std::make_unique<RankingScreen>(app);
    case screen::kObiettivi: return std::make_unique<ObjectivesScreen>(app);
    case screen::kMonete: return std::make_unique<CoinsScreen>(app);
  }
  return nullptr;
}

}  // namespace tarvola
