/*
 * Gives screens their shared building blocks: helpers create controls and attach them to the root
 * clip or to a given parent, whose shared ownership keeps them alive. The raw pointers handed back
 * are for wiring, and hold only while the control stays in that tree.
 */
#include "app/screen_view.h"

#include "app/app.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "ui/find.h"

namespace tarvola {

ScreenView::ScreenView(App& a, int number, std::string name)
    : app(a), number_(number), root_(std::make_shared<Clip>(std::move(name))) {}

ScreenView::~ScreenView() = default;

Clip* ScreenView::connectionLamp() { return ui::findDeepAs<Clip>(*root_, "_conn"); }

const TextMetrics& ScreenView::metrics() const { return app.stage.textMetrics(); }

void ScreenView::toEdge(DisplayObject* control, Edge edge) {
  // Adds to y instead of setting it, so a second call on the same control shifts it again.
  if (control) control->y += edgeShift(edge, app.layout);
}

void ScreenView::addBackground() { ui::addFeltBackground(*root_, app.layout.offSetY); }

Button* ScreenView::addTitleBar(const std::string& title, const std::string& backName) {
  auto bar = std::make_shared<DisplayObject>("barraTitolo");
  bar->addChild(art::panelPicture(640, 150, art::PanelStyle::Dark, 0));
  bar->childAt(0)->y = -40;  // the plate reaches a little above the top edge
  ui::addLabel(*bar, metrics(), "lblTitolo", title, ui::titleStyle(), 100, 34, 440, 70);
  Button* back = nullptr;
  // An empty backName leaves the bar without a button, and the caller gets nullptr.
  if (!backName.empty()) back = ui::addIconButton(*bar, backName, art::Icon::Back, 22, 26, 76);
  root_->addChild(bar);
  toEdge(bar.get(), Edge::Top);
  return back;
}

ui::ListHost* ScreenView::addListHost(const std::string& name, int variant, Rect window) {
  auto host = std::make_shared<ui::ListHost>(app.tweens, name, variant, window);
  root_->addChild(host);
  host->setUp(app.stage, app.layout);
  return host.get();
}

void ScreenView::addListSheet(ui::ListHost& host, double width) {
  auto sheet = art::panelPicture(width, 1, art::PanelStyle::Cream, 20);
  sheet->name = "sfn";
  // Index 0 draws the sheet behind whatever the content already holds.
  host.content().addChildAt(sheet, 0);
}

void ScreenView::addEmptyState(DisplayObject& parent, art::Icon icon, const std::string& title,
                               const std::string& line, double centreY) {
  auto card = std::make_shared<DisplayObject>("vuoto");
  card->addChild(art::panelPicture(520, 300, art::PanelStyle::Glass, 24));
  auto pic = art::iconPicture(icon, 110, true);
  pic->x = 260;
  pic->y = 90;
  card->addChild(pic);
  ui::addLabel(*card, metrics(), "lblVuoto", title, ui::headingStyle(), 20, 160, 480, 44);
  ui::TextStyle hint = ui::hintStyle();
  ui::addLabel(*card, metrics(), "txtVuoto", line, hint, 40, 210, 440, 70);
  // Centres the 520 by 300 card: 60 is left on each side of a 640 wide parent, and the top sits
  // half the height above centreY, so centreY 400 gives y 250.
  card->x = 60;
  card->y = centreY - 150;
  card->touchEnabled = false;
  card->touchChildren = false;
  parent.addChild(card);
}

}  // namespace tarvola
