/*
 * Looks controls up by name, level by level, and tests visibility by climbing the parents; isShown
 * accepts null, so a lookup can be passed straight to it.
 */
#include "ui/find.h"

#include <deque>

namespace tarvola::ui {

DisplayObject* findDeep(const DisplayObject& root, std::string_view path) {
  if (path.empty()) return nullptr;
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  std::deque<const DisplayObject*> queue{&root};
  while (!queue.empty()) {
    const DisplayObject* o = queue.front();
    queue.pop_front();
    for (DisplayObject* child : DisplayTraversal::drawnChildren(*o)) {
      if (child->name == first) {
        if (slash == std::string_view::npos) return child;
        // A failed remainder does not end the search: for "a/b", an "a" without a "b" is passed
        // over and a later "a" may still match.
        if (DisplayObject* rest = child->find(path.substr(slash + 1))) return rest;
      }
      queue.push_back(child);
    }
  }
  return nullptr;
}

bool isShown(const DisplayObject* o) {
  if (!o) return false;
  for (; o; o = o->parent()) {
    if (!o->visible) return false;
  }
  return true;
}

}  // namespace tarvola::ui
