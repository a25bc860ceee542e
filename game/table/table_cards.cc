/*
 * Shows and animates the cards in the middle of the table and the sign of the trump suit. A card
 * place uses its card's code as its state: while the code is empty the next card slides in, and
 * clearing it makes that possible again. The trump view switches between two forms by showing and
 * hiding the same children, and its opening slide starts from both cards lying at x 0. Resets stop
 * running tweens before they set positions.
 */
#include "game/table/table_cards.h"

#include <cmath>

#include "assets/art/art.h"
#include "assets/art/cards.h"
#include "assets/art/palette.h"
#include "platform/display/utf8.h"

namespace tarvola::table {

int tiltCasuale(TableHost& host) {
  // Two draws: the first picks the size, the second the sign. Draws of 0.5 and 0.3 give 6, then
  // -6; the cap covers a first draw of 1.
  int t = static_cast<int>(std::floor(host.casuale() * 12));
  if (t > 11) t = 11;
  return host.casuale() < 0.5 ? -t : t;
}

TableCardPlace::TableCardPlace(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host,
                               std::string name, bool localSeat)
    : DisplayObject(std::move(name)), tweens_(tweens), host_(host), localSeat_(localSeat) {
  card_ = addChild(make<CardView>(metrics, "c"));
  card_->y = restY();
  card_->visible = false;
  touchEnabled = false;
  touchChildren = false;
}

void TableCardPlace::animaCarta() {
  const int tilt = tiltCasuale(host_);
  // The card must still hold its old code here; setting the new one before this call would
  // suppress the slide.
  const bool empty = card_->carta().empty();
  card_->visible = true;
  if (!empty) return;
  tweens_.killTweensOf(card_);
  tweens_.killTweensOf(this);
  visible = true;
  alpha = 1;
  card_->y = 220;
  card_->rotation = 0;
  tweens_.to(card_, 0.4, {.y = restY(), .rotation = static_cast<double>(tilt)}, {.ease = Ease::QuadOut});
  tweens_.delayedCall(0.3, [this] { host_.vibraImpatto(); });
}

void TableCardPlace::svuota() {
  // A slide still running would overwrite the y and rotation set below.
  tweens_.killTweensOf(card_);
  card_->setCarta("");
  card_->visible = false;
  card_->y = restY();
  card_->rotation = 0;
}

TrumpView::TrumpView(const TextMetrics& metrics, TweenEngine& tweens)
    : DisplayObject("cTrionfo"), tweens_(tweens) {
  plate_ = addChild(make<Picture>(150, 34, [](cairo_t* cr, double w, double h) {
    art::drawSeatPlate(cr, w, h, false);
  }, 75, -66));
  c_ = addChild(make<CardView>(metrics, "c"));
  // Added after the trump card, so it lies on top and can hide it.
  cSu_ = addChild(make<CardView>(metrics, "cSu"));
  cSu_->visible = true;  // the back (picture 1) covers the trump card
  txtUtenteCarta_ = addChild(make<TextField>(metrics, "txtUtenteCarta"));
  txtUtenteCarta_->setFont({kFontBebas, 24, false});
  txtUtenteCarta_->setColor(art::kGoldLight);
  txtUtenteCarta_->setAlign(TextAlign::Center);
  txtUtenteCarta_->setBoxSize(150, 30);
  txtUtenteCarta_->x = -75;
  txtUtenteCarta_->y = 67;
  txtUtenteCarta_->touchEnabled = false;
  touchEnabled = false;
  setForma(1);
}

void TrumpView::setForma(int forma) {
  // Every value except 2 becomes form 1.
  forma_ = forma == 2 ? 2 : 1;
  cSu_->visible = forma_ == 1;
  plate_->visible = forma_ == 2;
  txtUtenteCarta_->visible = forma_ == 2;
}

void TrumpView::setTrionfo(const std::string& carta, const std::string& holder) {
  c_->setCarta(carta);
  c_->visible = !carta.empty();
  txtUtenteCarta_->setText(utf8::toUpper(holder));
}

void TrumpView::rimettiSotto() {
  tweens_.killTweensOf(c_);
  tweens_.killTweensOf(cSu_);
  c_->x = 0;
  cSu_->x = 0;
}

void TrumpView::mostraTrionfo() {
  tweens_.to(cSu_, 1, {.x = -33}, {.ease = Ease::QuadOut});
  tweens_.to(c_, 1, {.x = 33}, {.ease = Ease::QuadOut});
}

void TrumpView::mostraTrionfoCompagno() {
  visible = true;
  alpha = 0;
  tweens_.to(this, 1, {.alpha = 1});
}

namespace {
// A sign's frame is its index plus 1; the constructor and frameOf share this order, so picture and
// lookup agree.
const char kSemiDelSegno[] = {'d', 'c', 's', 'b'};
}

TableSuitSign::TableSuitSign() : Clip("semeTavolo", 4) {
  for (int i = 0; i < 4; ++i) {
    const char suit = kSemiDelSegno[i];
    frame(i + 1)->addChild(make<Picture>(76, 76, [suit](cairo_t* cr, double w, double h) {
      // A cream medallion with a gold rim, the suit's sign inside.
      cairo_arc(cr, w / 2, h / 2 + 2, w / 2 - 2, 0, 2 * M_PI);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
      cairo_fill(cr);
      cairo_arc(cr, w / 2, h / 2, w / 2 - 4, 0, 2 * M_PI);
      art::setColor(cr, art::kCream);
      // Keeps the circle's path, which the rim stroke below reuses.
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 3.5);
      art::setColor(cr, art::kGold);
      cairo_stroke(cr);
      art::drawSuitPip(cr, suit, w / 2, h / 2, h * 0.5);
    }, 38, 38));
  }
  touchEnabled = false;
}

int TableSuitSign::frameOf(char suit) {
  for (int i = 0; i < 4; ++i)
    if (kSemiDelSegno[i] == suit) return i + 1;
  return 1;
}

void TableSuitSign::setSemeTavolo(char suit) { gotoAndStop(frameOf(suit)); }

}  // namespace tarvola::table
