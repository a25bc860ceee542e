/*
 * Shows the rules as one long text block on a scrolling sheet. build() lays out and measures the
 * text, and setUp() then wires the back button, which it finds by name.
 */
#include "app/screens/rules_screen.h"

#include "app/app.h"
#include "app/screens/rules_text.h"
#include "assets/art/palette.h"
#include "ui/find.h"

namespace tarvola {

RulesScreen::RulesScreen(App& a) : ScreenView(a, screen::kRegole, "regole") {}

void RulesScreen::build() {
  addBackground();
  ui::ListHost* host = addListHost("scrollerReg", 4, Rect{0, 130, 640, 830});
  addListSheet(*host, 600);
  auto text = app.stage.makeTextField("txtRegole");
  text->setFont({kFontDejaVu, 21, false});
  text->setColor(art::kInk);
  text->setMultiline(true);
  text->setWordWrap(true);
  text->setBoxSize(548, 100);
  text->setRichText(kTestoRegole);
  // The height of 100 was a placeholder. Width, font and wrapping must be set before measuring,
  // since they decide how many lines the text takes.
  text->setBoxHeight(text->textHeight() + 2 * TextField::kPadding);
  text->x = 46;
  text->touchEnabled = false;
  auto block = std::make_shared<DisplayObject>("regola");
  block->addChild(text);
  text->y = 26;
  // A bottom margin below the text, so the sheet ends beneath it.
  auto spacer = std::make_shared<Picture>(10, 10, [](cairo_t*, double, double) {});
  // The spacer draws nothing but ends 16 + 10 = 26 units below the text, matching the 26-unit
  // margin above it and at the sides.
  spacer->y = text->y + text->boxHeight() + 16;
  spacer->touchEnabled = false;
  block->addChild(spacer);
  host->addRow(block, 16);
  // These indexes rely on the sheet being added to the content before the text block.
  host->content().childAt(0)->x = 20;
  host->content().childAt(0)->y = 16;
  host->content().childAt(1)->x = 0;
  addTitleBar("REGOLE");
}

void RulesScreen::setUp() {
  App& a = app;
  // Capturing the reference binds the handler to the App itself, so it stays valid after setUp()
  // returns.
  ui::findDeepAs<Button>(root(), "cmdIndietro")->onTap = [&a](Button&) { a.tornaAMainMenuDaStat(); };
}

}  // namespace tarvola
