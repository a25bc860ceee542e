/*
 * Builds the panel once, hidden and closed to touches, then puts each new line at the head of the
 * text field and hands it to the sink.
 */
#include "ui/console.h"

#include "assets/art/art.h"
#include "assets/art/palette.h"

namespace tarvola::ui {

Console::Console(UiContext& ui, DisplayObject& layer, Sink sink) : sink_(std::move(sink)) {
  clip_ = std::make_shared<Clip>("_console");
  clip_->visible = false;
  clip_->touchEnabled = false;
  clip_->touchChildren = false;
  auto sfn = std::make_shared<Picture>(600, 300, [](cairo_t* cr, double w, double h) {
    art::drawPanel(cr, w, h, art::PanelStyle::Glass, 12, 4);
  });
  sfn->x = 20;
  sfn->y = 640;
  clip_->addChild(sfn);
  auto txt = ui.stage.makeTextField("txtConsole");
  txt->setFont({kFontDejaVu, 15, false});
  txt->setColor(art::kCream);
  txt->setMultiline(true);
  txt->setWordWrap(true);
  txt->setBoxSize(576, 284);
  txt->x = 32;
  txt->y = 648;
  // The clip owns the field; this plain pointer stays valid while clip_ keeps its child.
  txtConsole_ = clip_->addChild(txt);
  layer.addChild(clip_);
}

void Console::console(std::string_view text) {
  // The whole text is rebuilt at each call: after "a", logging "b" leaves "b\na\n".
  std::string content(text);
  content += "\n";
  content += txtConsole_->text();
  txtConsole_->setText(content);
  if (sink_) sink_(text);
}

const std::string& Console::text() const { return txtConsole_->text(); }

}  // namespace tarvola::ui
