#pragma once
// Finding controls by instance name anywhere below an object. A path "a/b/c" finds the first
// object named "a" at any depth (breadth first, so the shallowest wins), then follows "b/c" as
// direct children, as the controls are addressed in the app ("scrollerAmici/cmdRichieste").
#include <string_view>

#include "platform/display/object.h"

namespace tarvola::ui {

DisplayObject* findDeep(const DisplayObject& root, std::string_view path);
// findDeep cast to T (nullptr when missing or of another type).
template <class T>
T* findDeepAs(const DisplayObject& root, std::string_view path) {
  return dynamic_cast<T*>(findDeep(root, path));
}
// Visible itself and up to the root (an object that is not found is not visible).
bool isShown(const DisplayObject* o);

}  // namespace tarvola::ui
