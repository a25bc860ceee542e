#pragma once
// For the display tests: a named, empty picture of the given size, to lay out and hit.

#include <memory>
#include <string>

#include "platform/display/display.h"

namespace tarvola {

inline std::shared_ptr<Picture> box(const std::string& name, double w, double h) {
  auto p = DisplayObject::make<Picture>(w, h, nullptr);
  p->name = name;
  return p;
}

}  // namespace tarvola
