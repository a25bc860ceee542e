#pragma once
// The developer console `console`: a text field `txtConsole` on a glass panel `_console`, newest
// line first, never cleared. Hidden unless the developer shows it; every line also goes to an
// optional sink (the program's trace on stderr).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/ui_context.h"

namespace tarvola::ui {

class Console {
 public:
  using Sink = std::function<void(std::string_view)>;
  Console(UiContext& ui, DisplayObject& layer, Sink sink = nullptr);
  void console(std::string_view text);
  const std::string& text() const;
  void setVisible(bool on) { clip_->visible = on; }

 private:
  std::shared_ptr<Clip> clip_;
  TextField* txtConsole_ = nullptr;
  Sink sink_;
};

}  // namespace tarvola::ui
