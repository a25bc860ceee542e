/*
 * Builds one card out of stacked layers (shadow, face, hidden code label, dimming overlay) and
 * keeps them in step with the code the view holds. Receiving a code updates the label and the
 * face, and an empty one hides the view. The length of the view's name decides whether a new code
 * also makes it visible, so renaming a view changes how it behaves.
 */
#include "game/table/card_view.h"

#include "assets/art/art.h"
#include "assets/art/cards.h"
#include "assets/art/pictures.h"

namespace tarvola::table {

CardView::CardView(const TextMetrics& metrics, std::string name) : DisplayObject(std::move(name)) {
  // A soft shadow under the card lifts it from the felt.
  auto shadow = make<Picture>(art::kCardWidth + 8, art::kCardHeight + 8, [](cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
    art::roundedRect(cr, 3, 6, w - 6, h - 6, 9);
    cairo_fill(cr);
  }, (art::kCardWidth + 8) / 2, (art::kCardHeight + 8) / 2 - 2);
  addChild(shadow);
  faces_ = addChild(art::cardFacesClip("faccia"));
  // The code, for the console and for tests; the face already says it to a player.
  txt_ = addChild(make<TextField>(metrics, "txt"));
  txt_->setFont({kFontDejaVu, 10, false});
  txt_->setBoxSize(30, 14);
  txt_->setText("");
  txt_->visible = false;
  scuro_ = addChild(make<Picture>(art::kCardWidth, art::kCardHeight, [](cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0.02, 0.06, 0.04, 0.55);
    art::roundedRect(cr, 0, 0, w, h, 7);
    cairo_fill(cr);
  }, art::kCardWidth / 2, art::kCardHeight / 2));
  scuro_->name = "scuro";
  scuro_->visible = false;
  touchChildren = false;
  if (this->name.size() > 1) visible = false;
}

void CardView::setCarta(const std::string& code) {
  carta_ = code;
  txt_->setText(code);
  // Returning here leaves the face on its last picture, so art::cardFaceIndex is not asked for an
  // empty code.
  if (code.empty()) {
    visible = false;
    return;
  }
  faces_->gotoAndStop(art::cardFaceIndex(code));
  if (name.size() > 1) visible = true;
}

void CardView::setScuro(bool dimmed) { scuro_->visible = dimmed; }
bool CardView::scuro() const { return scuro_->visible; }

}  // namespace tarvola::table
