#pragma once
// Finding a screen's controls by instance name, for the screens' set-up code.
#include <string_view>

#include "platform/display/display.h"
#include "ui/find.h"

namespace tarvola {

// The button at a path below root (nullptr when missing or not a button).
inline Button* button(DisplayObject& root, std::string_view path) { return ui::findDeepAs<Button>(root, path); }

}  // namespace tarvola
