/*
 * Builds the panels that open over the table, from the card choosers to the abandon dialog. The
 * shared Overlay constructor makes a hidden backdrop and a panel, to which the derived
 * constructors add their labels, cards and buttons. A panel is loaded with its content, then
 * shown, and it answers through a callback or closes itself with hide. In the two choosers taps go
 * through fselCarta, which ignores a card still moving. The monte chooser keeps its choices in the
 * dimming of the cards, while the companion chooser keeps a single code in selCarta_.
 */
#include "game/table/overlays.h"

#include <algorithm>

#include "assets/art/art.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "game/rules/scoring.h"

namespace tarvola::table {
namespace {

constexpr double kCentroX = 320;
constexpr double kCentroY = 480;

// Adds a centred, wrapping text that lets touches through. The parent owns the field, so the
// returned pointer is good only while the field stays in it.
TextField* label(DisplayObject& parent, const TextMetrics& m, const std::string& name, const std::string& text,
                 const char* font, double size, Color color, double x, double y, double w, double h) {
  auto t = DisplayObject::make<TextField>(m, name);
  t->setFont({font, size, false});
  t->setColor(color);
  t->setAlign(TextAlign::Center);
  t->setBoxSize(w, h);
  t->setWordWrap(true);
  t->setMultiline(true);
  t->setText(text);
  t->x = x;
  t->y = y;
  t->touchEnabled = false;
  return parent.addChild(t);
}

}  // namespace

Overlay::Overlay(const TextMetrics& metrics, TweenEngine& tweens, std::string name, double panelW,
                 double panelH, const std::string& title)
    : DisplayObject(std::move(name)), metrics_(metrics), tweens_(tweens), panelW_(panelW), panelH_(panelH) {
  // The backdrop darkens the table and keeps touches from reaching it.
  auto backdrop = make<Picture>(640, 1400, [](cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }, 0, 220);
  backdrop->name = "sfondo";
  addChild(backdrop);
  auto panel = make<DisplayObject>("pannello");
  // The panel's origin is its middle, and its children are placed from there. In a panel 620 wide
  // the title box starts at -290 and is 580 wide, which leaves 20 on each side.
  panel->x = kCentroX;
  panel->y = kCentroY;
  panel->addChild(make<Picture>(panelW, panelH, [](cairo_t* cr, double w, double h) {
    art::drawPanel(cr, w, h, art::PanelStyle::Dark, 22);
  }, panelW / 2, panelH / 2));
  panel_ = addChild(panel);
  title_ = label(*panel_, metrics, "titolo", title, kFontBebas, 38, art::kGoldLight, -panelW / 2 + 20,
                 -panelH / 2 + 18, panelW - 40, 46);
  visible = false;
}

void Overlay::show() {
  visible = true;
  // The start values are set outright before the tweens, so each opening begins from the same
  // small, transparent state.
  panel_->scaleX = panel_->scaleY = 0.9;
  alpha = 0;
  tweens_.to(this, 0.2, {.alpha = 1});
  tweens_.to(panel_, 0.25, {.scale = 1}, {.ease = Ease::BackOut});
}

// Closes at once, without a fade. The tweens of show are killed first, since one still running
// would go on changing the alpha and scale reset below.
void Overlay::hide() {
  tweens_.killTweensOf(this);
  tweens_.killTweensOf(panel_);
  panel_->scaleX = panel_->scaleY = 1;
  alpha = 1;
  visible = false;
}

Button* Overlay::addButton(const std::string& name, const std::string& text, double x, double y, double w,
                           int style) {
  auto b = art::labelledButton(metrics_, name, w, 64, static_cast<art::ButtonStyle>(style), text);
  // x and y name the button's centre, while the button is placed by its top left corner: a 240
  // wide button asked for at x 0 goes to -120, and half the height of 64 is taken from y.
  b->x = x - w / 2;
  b->y = y - 32;
  return panel_->addChild(b);
}

CardView* Overlay::addCard(const std::string& name, double x, double y, double scale) {
  auto c = make<CardView>(metrics_, name);
  c->x = x;
  c->y = y;
  c->scaleX = c->scaleY = scale;
  return panel_->addChild(c);
}

// ---- the monte chooser ------------------------------------------------------------------

MonteChooser::MonteChooser(const TextMetrics& metrics, TweenEngine& tweens)
    : Overlay(metrics, tweens, "scegliMonte", 620, 420, "Il monte") {
  panel_->y = 370;  // the caller keeps the hand, its seat and the hand's monte label in sight
  // The exchange goes on in the hand too: the backdrop leaves the touches to it.
  if (DisplayObject* sfondo = getChildByName("sfondo")) sfondo->touchEnabled = false;
  label(*panel_, metrics, "lblIstruzioni", "Tocca le carte che vuoi prendere dal monte",
        kFontDejaVu, 18, art::kCreamDark, -280, -150, 560, 50);
  for (int i = 0; i < 5; ++i) {
    // A two-character name makes the card start hidden and lets setCarta show or hide it.
    CardView* c = addCard("c" + std::to_string(i), 0, -10, 1.3);
    c->addTouchListener(TouchPhase::Release, [this, c](TouchEvent&) { fselCarta(*c); });
    cards_.push_back(c);
  }
  Button* ok = addButton("cmdConfermaMonte", "Conferma", 0, 150, 240, static_cast<int>(art::ButtonStyle::Gold));
  ok->onTap = [this](Button&) {
    if (onConferma) onConferma(scelte());
  };
  disponi();
}

// Form 2 has five places, form 1 four. The row is centred with a step of 112, so four cards sit at
// -168, -56, 56 and 168, and five run from -224 to 224.
void MonteChooser::disponi() {
  const int k = forma_ == 2 ? 5 : 4;
  for (int i = 0; i < 5; ++i) {
    cards_[i]->x = (i - (k - 1) / 2.0) * 112;
    // scelte counts visible cards, so a hidden fifth card cannot slip into the choice.
    if (i == 4 && forma_ == 1) cards_[i]->visible = false;
  }
}

void MonteChooser::loadMonte(const std::vector<std::string>& monte) {
  selCarta_.clear();
  // The form has to be settled before disponi, which takes the spacing from it.
  if (monte.size() > 4 && forma_ == 1) forma_ = 2;
  disponi();
  const int k = forma_ == 2 ? 5 : 4;
  for (int i = 0; i < k; ++i) {
    CardView& c = *cards_[i];
    // A slide left over from an earlier tap would move the card off the resting height set next.
    tweens_.killTweensOf(&c);
    c.y = -10;
    // Dimmed means left in the monte, so at the start nothing is chosen.
    c.setScuro(true);
    // Places beyond the end of the monte get an empty code, which hides them.
    c.setCarta(i < static_cast<int>(monte.size()) ? monte[i] : "");
  }
}

void MonteChooser::show(const std::vector<std::string>& monte,
                        std::function<void(const std::vector<std::string>&)> conferma) {
  loadMonte(monte);
  onConferma = std::move(conferma);
  Overlay::show();
}

void MonteChooser::fselCarta(CardView& v) {
  if (v.carta().empty() || tweens_.isTweening(&v)) return;
  // Holds the last card tapped, even when onScelta then refuses the change; the choices themselves
  // are read from the dimming.
  selCarta_ = v.carta();
  // A dimmed card is about to be taken, a bright one to be put back.
  const bool sceglie = v.scuro();
  // The handler is asked before anything changes, so a refusal leaves the card's dimming and
  // height as they were. With no handler set, the tap is accepted.
  if (onScelta && !onScelta(v.carta(), sceglie)) return;
  v.setScuro(!sceglie);
  tweens_.to(&v, 0.1, {.y = sceglie ? -35.0 : -10.0});
}

// The codes come out in place order, not in the order they were tapped.
std::vector<std::string> MonteChooser::scelte() const {
  std::vector<std::string> out;
  for (CardView* c : cards_)
    if (c->visible && !c->carta().empty() && !c->scuro()) out.push_back(c->carta());
  return out;
}

// ---- the companion chooser ---------------------------------------------------------------

CompanionChooser::CompanionChooser(const TextMetrics& metrics, TweenEngine& tweens)
    : Overlay(metrics, tweens, "scegliCompagno", 600, 440, "Chiama il compagno") {
  panel_->y = 390;
  label(*panel_, metrics, "lblIstruzioni", "Chi ha la carta che chiami gioca con te", kFontDejaVu, 18,
        art::kCreamDark, -270, -158, 540, 30);
  const char* maniglie[] = {"9d", "9b", "9c", "9s"};
  for (int i = 0; i < 4; ++i) {
    // The four cards stand at x -192, -64, 64 and 192, and rest at y -8.
    CardView* c = addCard("c" + std::to_string(i), (i - 1.5) * 128, -48 + 40, 1.4);
    c->addTouchListener(TouchPhase::Release, [this, c](TouchEvent&) { fselCarta(*c); });
    c->setCarta(maniglie[i]);
    cards_.push_back(c);
  }
  Button* ok = addButton("cmdConfermaCompagno", "Conferma", 0, 165, 240, static_cast<int>(art::ButtonStyle::Gold));
  ok->onTap = [this](Button&) {
    // With nothing selected the callback receives an empty string, so the receiver has to expect
    // one.
    if (onConferma) onConferma(selCarta_);
  };
}

void CompanionChooser::resetPosizioni(const std::vector<std::string>& mano) {
  selCarta_.clear();
  auto holds = [&](const std::string& c) { return std::find(mano.begin(), mano.end(), c) != mano.end(); };
  // The same suit order as the constructor's cards, so each place keeps its suit when the rank
  // changes.
  const char* suits = "dbcs";
  // The maniglie; the aces when the hand holds all four maniglie; and further down the ranks
  // while the hand holds all four of a rank, so that there is always a card to call.
  char rango = '9';
  // Steps down one rank for each rank held in all four suits. With 9d, 9b, 9c and 9s in hand but
  // not all the 8s, the cards offered are 8d, 8b, 8c and 8s. A hand of twelve can fill three ranks
  // at most, which would end at 6.
  while (rango > '0' && holds(std::string{rango, 'd'}) && holds(std::string{rango, 'b'}) &&
         holds(std::string{rango, 'c'}) && holds(std::string{rango, 's'}))
    --rango;
  for (int i = 0; i < 4; ++i) {
    CardView& c = *cards_[i];
    tweens_.killTweensOf(&c);
    c.y = -48 + 40;
    // The braces build a string of two characters; with parentheses the first argument would be
    // taken as a repeat count.
    const std::string code{rango, suits[i]};
    c.setCarta(code);
    // fselCarta ignores dimmed cards, so a player cannot call a card from their own hand.
    c.setScuro(holds(code));
  }
}

void CompanionChooser::show(const std::vector<std::string>& mano, std::function<void(const std::string&)> conferma) {
  resetPosizioni(mano);
  onConferma = std::move(conferma);
  Overlay::show();
}

void CompanionChooser::fselCarta(CardView& v) {
  if (v.scuro() || v.carta().empty() || tweens_.isTweening(&v)) return;
  // The other cards go back to rest on each accepted tap, so one card at most stands raised.
  for (CardView* c : cards_)
    if (c != &v) tweens_.to(c, 0.1, {.y = -48 + 40.0});
  // A second tap on the selected card cancels the choice.
  if (selCarta_ == v.carta()) {
    selCarta_.clear();
    tweens_.to(&v, 0.1, {.y = -48 + 40.0});
    return;
  }
  selCarta_ = v.carta();
  // Raised means y -33, which is 25 above the rest at -8.
  tweens_.to(&v, 0.1, {.y = -48 + 40 - 25.0});
}

// ---- the monte viewer --------------------------------------------------------------------

MonteViewer::MonteViewer(const TextMetrics& metrics, TweenEngine& tweens)
    : Overlay(metrics, tweens, "mostraMonte", 620, 380, "Il monte") {
  for (int i = 0; i < 5; ++i) cards_.push_back(addCard("c" + std::to_string(i), 0, -28 + 20, 1.3));
  Button* close = addButton("cmdChiudi", "Chiudi", 0, 130, 200, static_cast<int>(art::ButtonStyle::Green));
  close->onTap = [this](Button&) { hide(); };
}

void MonteViewer::loadMostraMonte(const std::vector<std::string>& monte) {
  forma_ = monte.size() > 4 ? 2 : 1;
  const int k = forma_ == 2 ? 5 : 4;
  // Runs over all five places whatever the form: with four cards the fifth gets an empty code and
  // disappears, even if an earlier monte had filled it.
  for (int i = 0; i < 5; ++i) {
    CardView& c = *cards_[i];
    c.x = (i - (k - 1) / 2.0) * 112;
    c.y = -28 + 20;
    c.setCarta(i < k && i < static_cast<int>(monte.size()) ? monte[i] : "");
  }
}

// ---- the taken-cards viewer --------------------------------------------------------------

TakenCardsViewer::TakenCardsViewer(const TextMetrics& metrics, TweenEngine& tweens, EventLoop&)
    : Overlay(metrics, tweens, "mostraCartePrese", 620, 860, "Le carte prese") {
  txtPunti_ = label(*panel_, metrics, "txtPunti", "Punti: 0", kFontBebas, 34, art::kCream, -290, -372, 580, 40);
  title_->y = -410;
  auto window = make<DisplayObject>("scrollerPrese");
  window->y = -330;
  auto mask = make<Picture>(600, 640, [](cairo_t*, double, double) {}, 300, 0);
  mask->visible = false;
  DisplayObject* maskRaw = window->addChild(mask);
  auto content = make<DisplayObject>("_content");
  // The cards in the list take no touches, so the content needs an area of its own for a drag to
  // begin on.
  content->hitArea = Rect{-300, 0, 600, 640};
  content_ = window->addChild(content);
  content_->setMask(maskRaw);
  panel_->addChild(window);
  scroller_ = std::make_unique<KineticScroller>(tweens);
  scroller_->setContent(content_->self());
  scroller_->setBounds({-300, 0, 600, 640});
  content_->addTouchListener(TouchPhase::Down, [this](TouchEvent& e) {
    scroller_->touchDown(e.stagePoint);
    mouseOver_ = true;
  });
  content_->addTouchListener(TouchPhase::Move, [this](TouchEvent& e) {
    // Moves count only between a press and its release, so a pointer merely passing over the list
    // does not drag it.
    if (mouseOver_) scroller_->touchMove(e.stagePoint);
  });
  content_->addTouchListener(TouchPhase::Release, [this](TouchEvent&) {
    scroller_->release();
    mouseOver_ = false;
  });
  content_->onWheel = [this](double dy) { return scroller_->scrollBy(dy); };
  // This label and the next share one position, so showing both would print one text over the
  // other.
  tavSola_ = label(*panel_, metrics, "tavSola", "Sola", kFontBebas, 26, art::kGoldLight, 170, -410, 120, 34);
  tavSola_->visible = false;
  tavLiscio_ = label(*panel_, metrics, "tavLiscio", "Liscio", kFontBebas, 26, art::kGoldLight, 170, -410, 120, 34);
  tavLiscio_->visible = false;
  Button* close = addButton("cmdChiudi", "Chiudi", 0, 375, 200, static_cast<int>(art::ButtonStyle::Green));
  close->onTap = [this](Button&) { hide(); };
}

void TakenCardsViewer::caricacPrs(const std::vector<PreseMembro>& side, int n) {
  // Emptying the list makes a reload replace the old cards and restarts the names from c0.
  content_->removeChildren();
  // Up to six cards fit on one centred line: with n 5 they run from -200 to 200. Longer rows start
  // at -250 and are broken into lines of four.
  const double x0 = n > 6 ? -250 : -(n - 1) / 2.0 * 100;
  double x = x0, y = 100;
  int inRiga = 0;
  int punti = 0;
  for (const PreseMembro& m : side) {
    // The points are added up member by member from the list as it came, while the cards drawn
    // below come from what senzaSegnaposto returns.
    punti += rules::contaPunti(m.cPrs, n);
    const auto carte = rules::senzaSegnaposto(m.cPrs);
    // Restarts for each member, whereas inRiga, x and y run on across the whole side.
    int delMembro = 0;
    for (const std::string& code : carte) {
      auto c = make<CardView>(metrics_, "c" + std::to_string(content_->numChildren()));
      c->setCarta(code);
      c->x = x;
      c->y = y;
      c->scaleX = c->scaleY = 1.2;
      c->touchEnabled = false;
      content_->addChild(c);
      ++delMembro;
      ++inRiga;
      x += 100;
      // Tested before the break after four cards, so a full row moves down once only. With n 8 and
      // a single member, the first eight cards lie at y 100 and 180, and the ninth starts at 350.
      if (inRiga == n) {
        inRiga = 0;
        x = x0;
        y += 170;
      } else if (n > 6 && delMembro % 4 == 0) {
        x = x0;
        y += 80;
      }
    }
  }
  // A strip under the last row keeps the list scrollable to its end.
  content_->hitArea = Rect{-300, 0, 600, std::max(640.0, y + 100)};
  txtPunti_->setText("Punti: " + std::to_string(punti));
  // Goes back to the top without animation, so the position left from a longer list does not carry
  // over.
  scroller_->scrollToPercent(0, false);
}

// ---- the settings panel ------------------------------------------------------------------

TableSettingsPanel::TableSettingsPanel(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host)
    : Overlay(metrics, tweens, "_impostazioniTavolo", 480, 520, "Impostazioni"), host_(host) {
  struct Voce {
    const char* name;
    const char* key;
    const char* text;
    art::Icon icon;
  };
  const Voce voci[] = {{"cmdMusica", "isMusica", "Musica", art::Icon::Music},
                       {"cmdSuoni", "isSound", "Suoni", art::Icon::Sound},
                       {"cmdVibra", "isVibrazione", "Vibrazione", art::Icon::Vibration}};
  double y = -150;
  for (const Voce& v : voci) {
    auto b = make<Button>(v.name, 2);
    for (int look = 1; look <= 2; ++look) {
      // Frame 1 is the look for on and frame 2 the look for off; aggiorna relies on these numbers.
      const bool on = look == 1;
      // Copied so that the drawing function does not refer to voci, which ends with the
      // constructor.
      const art::Icon icon = v.icon;
      b->frame(look)->addChild(make<Picture>(400, 64, [on, icon](cairo_t* cr, double w, double h) {
        art::drawButton(cr, w, h, on ? art::ButtonStyle::Green : art::ButtonStyle::Grey);
        cairo_save(cr);
        cairo_translate(cr, 18, 12);
        art::drawIcon(cr, icon, 40);
        cairo_restore(cr);
        art::drawCenteredText(cr, on ? "SI" : "NO", "Bebas Neue", 28, false, w - 50, h / 2,
                              on ? art::kWhite : art::kCreamDark);
      }));
    }
    // The text goes on the button rather than on a frame, so one label serves both looks.
    label(*b, metrics, "txt", v.text, kFontBebas, 30, art::kWhite, 70, 12, 240, 40)->setAlign(TextAlign::Left);
    b->x = -200;
    b->y = y - 32;
    const std::string key = v.key;
    b->onTap = [this, key](Button&) {
      // The host holds the setting: the tap flips the value read from it, and aggiorna then reads
      // the switches back, so the buttons show what the host reports.
      host_.setInterruttore(key, !host_.interruttore(key));
      aggiorna();
    };
    panel_->addChild(b);
    y += 80;
  }
  lblOff_ = label(*panel_, metrics, "lblOff", "Un giocatore sembra offline", kFontDejaVu, 18, art::kRedLight,
                  -220, 72, 440, 28);
  lblOff_->visible = false;
  Button* abbandona = addButton("cmdAbbandona", "Abbandona il tavolo", 0, 140, 360, static_cast<int>(art::ButtonStyle::Red));
  abbandona->onTap = [this](Button&) {
    hide();
    if (onAbbandona) onAbbandona();
  };
  Button* close = addButton("cmdChiudi", "Chiudi", 0, 215, 200, static_cast<int>(art::ButtonStyle::Green));
  close->onTap = [this](Button&) { hide(); };
  // Has to come after the buttons are added, because toggle looks them up by name. It also calls
  // the host, which must therefore be usable while this panel is being built.
  aggiorna();
}

// The name must be that of a button already on the panel, since the result of the lookup is
// dereferenced.
Button& TableSettingsPanel::toggle(const std::string& name) { return *panel_->findAs<Button>(name); }

void TableSettingsPanel::aggiorna() {
  toggle("cmdMusica").gotoAndStop(host_.interruttore("isMusica") ? 1 : 2);
  toggle("cmdSuoni").gotoAndStop(host_.interruttore("isSound") ? 1 : 2);
  toggle("cmdVibra").gotoAndStop(host_.interruttore("isVibrazione") ? 1 : 2);
}

void TableSettingsPanel::mostraLblOff(bool on) { lblOff_->visible = on; }

// ---- the abandon dialog ------------------------------------------------------------------

AbandonDialog::AbandonDialog(const TextMetrics& metrics, TweenEngine& tweens)
    : Overlay(metrics, tweens, "_abbandona", 520, 340, "Abbandonare il tavolo?") {
  domanda_ = label(*panel_, metrics, "lblDomanda",
                   "Vuoi davvero lasciare il tavolo? La partita finisce per tutti i giocatori.", kFontDejaVu, 20,
                   art::kCream, -230, -90, 460, 90);
  // Takes the same box as the question above, so showForma makes just one of the two visible.
  txt_ = label(*panel_, metrics, "txt", "", kFontDejaVu, 20, art::kCream, -230, -90, 460, 90);
  txt_->visible = false;
  Button* esci = addButton("cmdAbbandonaTavolo", "Abbandona", -120, 105, 210, static_cast<int>(art::ButtonStyle::Red));
  esci->onTap = [this](Button&) {
    // Leaves the dialog open; closing it is up to the receiver.
    if (onAbbandonaTavolo) onAbbandonaTavolo();
  };
  Button* rimani = addButton("cmdRimani", "Rimani", 120, 105, 210, static_cast<int>(art::ButtonStyle::Green));
  rimani->onTap = [this](Button&) { hide(); };
}

void AbandonDialog::showForma(int forma, const std::string& text) {
  // A value other than 2 falls back to form 1, the question.
  forma_ = forma == 2 ? 2 : 1;
  domanda_->visible = forma_ == 1;
  txt_->visible = forma_ == 2;
  // The text is stored in both forms but is seen only in form 2.
  txt_->setText(text);
  show();
}

}  // namespace tarvola::table
