/*
 * Wraps the drawing functions in display objects and assembles some of them into a card clip and a
 * labelled button. Each drawer keeps copies of the arguments it needs and takes its dimensions
 * from the picture, so it does not depend on the caller's variables when it runs. The card clip is
 * filled through cardFaceIndex, so building and lookup share one numbering.
 */
#include "assets/art/pictures.h"

#include <algorithm>
#include <cmath>

#include "assets/art/palette.h"
#include "platform/display/text.h"

namespace tarvola::art {

std::shared_ptr<Picture> feltPicture(double w, double h) {
  auto p = DisplayObject::make<Picture>(w, h, [](cairo_t* cr, double bw, double bh) { drawFelt(cr, bw, bh); });
  p->opaque = true;
  return p;
}

std::shared_ptr<Picture> panelPicture(double w, double h, PanelStyle style, double radius) {
  return DisplayObject::make<Picture>(
      w, h, [style, radius](cairo_t* cr, double bw, double bh) { drawPanel(cr, bw, bh, style, radius); });
}

std::shared_ptr<Picture> buttonPicture(double w, double h, ButtonStyle style, std::string label) {
  return DisplayObject::make<Picture>(w, h, [style, label](cairo_t* cr, double bw, double bh) {
    drawButton(cr, bw, bh, style, label);
  });
}

std::shared_ptr<Picture> iconPicture(Icon icon, double size, bool centred) {
  double o = centred ? size / 2 : 0;
  return DisplayObject::make<Picture>(
      size, size, [icon](cairo_t* cr, double bw, double) { drawIcon(cr, icon, bw); }, o, o);
}

std::shared_ptr<Picture> seatPlatePicture(double w, double h, bool highlighted) {
  return DisplayObject::make<Picture>(
      w, h, [highlighted](cairo_t* cr, double bw, double bh) { drawSeatPlate(cr, bw, bh, highlighted); });
}

// An invalid code still gives a picture; drawCardFace decides what it shows.
std::shared_ptr<Picture> cardPicture(const std::string& code) {
  auto p = DisplayObject::make<Picture>(
      kCardWidth, kCardHeight, [code](cairo_t* cr, double bw, double bh) { drawCardFace(cr, bw, bh, code); },
      kCardWidth / 2, kCardHeight / 2);
  p->resolution = 1;
  return p;
}

std::shared_ptr<Picture> cardBackPicture() {
  auto p = DisplayObject::make<Picture>(
      kCardWidth, kCardHeight, [](cairo_t* cr, double bw, double bh) { drawCardBack(cr, bw, bh); },
      kCardWidth / 2, kCardHeight / 2);
  p->resolution = 1;
  return p;
}

int cardFaceIndex(std::string_view code) {
  if (!isCardCode(code)) return 1;
  // The suit letter is read only after the validity check, and "s" is what remains after the other
  // three. For example, "7d" gives 22 + 7 = 29.
  int base = code[1] == 'c' ? 2 : code[1] == 'b' ? 12 : code[1] == 'd' ? 22 : 32;
  return base + (code[0] - '0');
}

std::shared_ptr<Clip> cardFacesClip(const std::string& name) {
  // One back plus four suits of ten digits makes 41; the count must follow any change to the
  // loops.
  auto clip = DisplayObject::make<Clip>(name, 41);
  clip->frame(1)->addChild(cardBackPicture());
  for (char suit : {'c', 'b', 'd', 's'}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      std::string code{digit, suit};
      clip->frame(cardFaceIndex(code))->addChild(cardPicture(code));
    }
  }
  return clip;
}

std::shared_ptr<Button> labelledButton(const TextMetrics& metrics, const std::string& name, double w,
                                       double h, ButtonStyle style, const std::string& label) {
  auto button = DisplayObject::make<Button>(name);
  // The picture gets no label, because the text field below carries it and would otherwise be
  // doubled.
  button->frame(1)->addChild(buttonPicture(w, h, style));
  auto txt = DisplayObject::make<TextField>(metrics, "txt");
  // Half the button's height, but at least 8: a height of 40 gives 20, and 12 gives 8 instead of
  // 6.
  txt->setFont({kFontBebas, std::max(8.0, h * 0.5), false});
  txt->setColor(style == ButtonStyle::Gold ? kInk : kWhite);
  txt->setAlign(TextAlign::Center);
  txt->setBoxSize(w, h);
  txt->setText(label);
  // Centre the line vertically in the button's body.
  txt->y = std::round((h - txt->textHeight()) / 2 - TextField::kPadding);
  // Keeps the label from taking the taps meant for the button beneath it.
  txt->touchEnabled = false;
  button->addChild(txt);
  return button;
}

}  // namespace tarvola::art
