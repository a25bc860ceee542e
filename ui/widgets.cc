/*
 * Text styles and small factories that build a widget, place it and add it to a parent. Each
 * factory returns a plain pointer for further changes, while the parent owns the widget, so the
 * pointer must not be used once the child is gone. Children added later are drawn above earlier
 * ones, which makes the order of calls matter.
 */
#include "ui/widgets.h"

#include "assets/art/palette.h"
#include "assets/art/pictures.h"

namespace tarvola::ui {

TextStyle titleStyle() { return {kFontBebas, 56, false, art::kGoldLight, TextAlign::Center}; }
TextStyle headingStyle() { return {kFontBebas, 34, false, art::kCream, TextAlign::Center}; }
TextStyle bodyStyle() { return {kFontDejaVu, 22, false, art::kCream, TextAlign::Left}; }
TextStyle inkStyle() { return {kFontDejaVu, 22, false, art::kInk, TextAlign::Left}; }
TextStyle hintStyle() { return {kFontDejaVu, 18, false, art::kCreamDark, TextAlign::Center}; }

// Works on a copy, so the base style stays unchanged; the font family and weight carry over.
TextStyle styled(TextStyle s, double size, Color color, TextAlign align) {
  s.size = size;
  s.color = color;
  s.align = align;
  return s;
}

TextField* addLabel(DisplayObject& parent, const TextMetrics& metrics, const std::string& name,
                    const std::string& text, const TextStyle& style, double x, double y, double w,
                    double h) {
  auto field = std::make_shared<TextField>(metrics, name);
  field->setFont({style.family, style.size, style.bold});
  field->setColor(style.color);
  field->setAlign(style.align);
  field->setBoxSize(w, h);
  field->setWordWrap(true);
  field->setText(text);
  field->x = x;
  field->y = y;
  // Lets a touch reach what lies under the label, such as a row or a button.
  field->touchEnabled = false;
  return parent.addChild(field);
}

TextField* addInputField(DisplayObject& parent, const TextMetrics& metrics,
                         const std::string& name, double x, double y, double w, double h,
                         bool password) {
  auto plate = std::make_shared<Picture>(w, h, [](cairo_t* cr, double pw, double ph) {
    // The path is inset by 1, so the outline, 2 wide and centred on it, stays inside the picture.
    art::roundedRect(cr, 1, 1, pw - 2, ph - 2, 12);
    art::setColor(cr, Color::rgb(0xffffff));
    // Keeps the path, which the stroke below uses again.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    art::setColor(cr, art::kGoldDark);
    cairo_stroke(cr);
  });
  plate->name = name + "Sfondo";
  plate->x = x;
  plate->y = y;
  plate->touchEnabled = false;
  // The plate is added before the field so that it lies beneath the text.
  parent.addChild(plate);

  auto field = std::make_shared<TextField>(metrics, name);
  const double size = h * 0.5;
  field->setFont({kFontDejaVu, size, false});
  field->setColor(art::kInk);
  // The box is one text line high plus padding, and 28 narrower than the plate to leave 14 on each
  // side.
  field->setBoxSize(w - 28, metrics.lineHeight({kFontDejaVu, size, false}) + 2 * TextField::kPadding);
  field->x = x + 14;
  // Centres the line in the plate. With h 60 and a box 40 high, the field sits 10 below the
  // plate's top, and the hit area starts at -10 to reach back up over the whole plate.
  field->y = y + (h - field->boxHeight()) / 2;
  field->editable = true;
  field->setDisplayAsPassword(password);
  // The whole plate takes the touch that focuses the field.
  field->hitArea = Rect{-14, -(h - field->boxHeight()) / 2, w, h};
  return parent.addChild(field);
}

Button* addButton(DisplayObject& parent, const TextMetrics& metrics, const std::string& name,
                  const std::string& label, double x, double y, double w, double h,
                  art::ButtonStyle style) {
  auto button = art::labelledButton(metrics, name, w, h, style, label);
  button->x = x;
  button->y = y;
  return parent.addChild(button);
}

Button* addIconButton(DisplayObject& parent, const std::string& name, art::Icon icon, double x,
                      double y, double size) {
  auto button = std::make_shared<Button>(name);
  button->frame(1)->addChild(art::iconPicture(icon, size, false));
  button->x = x;
  button->y = y;
  return parent.addChild(button);
}

Picture* addPicture(DisplayObject& parent, std::shared_ptr<Picture> picture, double x, double y,
                    const std::string& name) {
  picture->x = x;
  picture->y = y;
  // An empty name keeps the one the picture already has.
  if (!name.empty()) picture->name = name;
  return parent.addChild(picture);
}

// Covers the screen and the extra bands above and below: with offSetY 60 the felt is 1080 high and
// runs from -60 to 1020. Add it before the other children, or it will hide them.
Picture* addFeltBackground(DisplayObject& parent, double offSetY) {
  auto felt = art::feltPicture(640, 960 + 2 * offSetY);
  felt->name = "sfondo";
  felt->y = -offSetY;
  felt->opaque = true;
  felt->touchEnabled = false;
  return parent.addChild(felt);
}

}  // namespace tarvola::ui
