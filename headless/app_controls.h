#pragma once
// A finger and an eye on a headless App, by control path: what the tests' clients, the service
// players and the simulator's clients all do to the Apps they drive.
#include <string>
#include <string_view>

#include "app/app.h"
#include "ui/find.h"

namespace tarvola::testing {

// Taps the control at path as a finger would; false when it is missing, hidden or covered.
inline bool tapControl(App& app, std::string_view path) { return app.stage.tapObject(app.find(path)); }

// Found, and visible up to the root.
inline bool showsControl(App& app, std::string_view path) {
  const DisplayObject* o = app.find(path);
  return o && o->effectivelyVisible();
}

// The text of the message box when it shows, "" otherwise.
inline std::string messageBoxText(App& app) {
  if (!ui::isShown(&app.ui.messageBox.clip())) return "";
  auto* text = dynamic_cast<TextField*>(app.ui.messageBox.clip().getChildByName("txt"));
  return text ? text->text() : "";
}

}  // namespace tarvola::testing
