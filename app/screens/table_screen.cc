#include "app/screens/table_screen.h"

#include <cmath>
#include <numbers>

#include "app/app.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"

namespace tarvola {

TableScreen::TableScreen(App& a, int number) : ScreenView(a, number, "tavolo") {}

void TableScreen::build() {
  const TextMetrics& m = metrics();
  addBackground();
  // The seats on an ellipse, seat 0 (the local player) at the bottom, the others in turn order
  // clockwise.
  const int n = players();
  for (int i = 0; i < n; ++i) {
    const double angle = std::numbers::pi / 2 + 2 * std::numbers::pi * i / n;
    const double cx = 320 + 230 * std::cos(angle);
    const double cy = 430 + 300 * std::sin(angle);
    auto seat = std::make_shared<DisplayObject>("seat" + std::to_string(i));
    seat->addChild(art::seatPlatePicture(170, 56, i == 0));
    ui::TextStyle style = ui::headingStyle();
    style.size = 28;
    ui::addLabel(*seat, m, "txt", i == 0 ? "TU" : "POSTO " + std::to_string(i + 1), style, 0, 10, 170, 36);
    seat->x = cx - 85;
    seat->y = cy - 28;
    root().addChild(seat);
  }
  auto trump = art::cardBackPicture();
  trump->name = "briscola";
  trump->x = 320;
  trump->y = 430;
  root().addChild(trump);
  ui::TextStyle hint = ui::hintStyle();
  ui::addLabel(root(), m, "lblStato", "In attesa della smazzata", hint, 120, 510, 400, 30);
}

}  // namespace tarvola
