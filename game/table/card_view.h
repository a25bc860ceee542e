#pragma once
// The card view (`_cartaG`): one card face of the 41 pictures (picture 1 before the view first
// receives a card, then suit base + digit), a small text label `txt` holding the code, and the
// dimming overlay `scuro` that marks a card which cannot be chosen now.
//
//   auto v = std::make_shared<CardView>(metrics, "c3");   // a named place starts hidden
//   v->setCarta("9c");                                    // shows the face and the view
//   v->setScuro(true);                                    // dimmed: not playable now
//   v->setCarta("");                                      // hides it again
//
// Views whose name is one character (`c`: the played-card spot, the trump card, the card of a
// table-card place) are not hidden at creation and not shown by receiving a card: their
// animations show them. The view takes touches as one object (touchChildren false), centred on
// its origin, 72 x 112 at scale 1.
#include <memory>
#include <string>

#include "platform/display/display.h"

namespace tarvola::table {

class CardView : public DisplayObject {
 public:
  CardView(const TextMetrics& metrics, std::string name);

  void setCarta(const std::string& code);
  const std::string& carta() const { return carta_; }
  void setScuro(bool dimmed);
  bool scuro() const;
  Clip& faccia() { return *faces_; }
  TextField& etichetta() { return *txt_; }

 private:
  std::string carta_;
  Clip* faces_ = nullptr;
  TextField* txt_ = nullptr;
  DisplayObject* scuro_ = nullptr;
};

}  // namespace tarvola::table
