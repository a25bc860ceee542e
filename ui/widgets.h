#pragma once
// The building blocks of the app's look, shared by the overlays and every screen: the felt
// background that reaches the real screen edges, title bars with the back button, cream forms,
// labels, input fields with their plates, and buttons. All in stage units; each adds what it
// makes to `parent` and returns it.
#include <memory>
#include <string>

#include "assets/art/art.h"
#include "platform/display/display.h"

namespace tarvola::ui {

struct TextStyle {
  const char* family = kFontDejaVu;
  double size = 22;
  bool bold = false;
  Color color = Color::rgb(0xffffff);
  TextAlign align = TextAlign::Left;
};

// Text styles of the app.
TextStyle titleStyle();    // Bebas Neue 56, gold, centred: screen titles
TextStyle headingStyle();  // Bebas Neue 34, cream, centred
TextStyle bodyStyle();     // DejaVu 22, cream
TextStyle inkStyle();      // DejaVu 22, dark brown: text on cream forms
TextStyle hintStyle();     // DejaVu 18, muted
// The style with its size, colour and alignment replaced.
TextStyle styled(TextStyle s, double size, Color color, TextAlign align);

// A label: a non-editable text field with the box (x, y, w, h).
TextField* addLabel(DisplayObject& parent, const TextMetrics& metrics, const std::string& name,
                    const std::string& text, const TextStyle& style, double x, double y, double w,
                    double h);
// An input field on a rounded white plate; the plate is the picture `name` + "Sfondo".
TextField* addInputField(DisplayObject& parent, const TextMetrics& metrics,
                         const std::string& name, double x, double y, double w, double h = 60,
                         bool password = false);
// A labelled gradient button (art::labelledButton) at (x, y).
Button* addButton(DisplayObject& parent, const TextMetrics& metrics, const std::string& name,
                  const std::string& label, double x, double y, double w, double h,
                  art::ButtonStyle style);
// An icon button: the icon in a size x size box whose top-left is (x, y).
Button* addIconButton(DisplayObject& parent, const std::string& name, art::Icon icon, double x,
                      double y, double size);
// A picture of the art toolkit at (x, y).
Picture* addPicture(DisplayObject& parent, std::shared_ptr<Picture> picture, double x, double y,
                    const std::string& name = "");
// The felt that fills the design and the bands above and below it (offSetY units each).
Picture* addFeltBackground(DisplayObject& parent, double offSetY);

}  // namespace tarvola::ui
