/*
 * Keeps the tree of display objects consistent and answers questions about it. Ownership runs down
 * through children_ while parent_ is a plain back pointer, so the methods that change the tree
 * update both together. Geometry and visibility are computed on demand by walking parent_ up to
 * the root, with no cached result to refresh. Touch dispatch runs one object's listeners and
 * tolerates handlers that change the listener list.
 */
#include "platform/display/object.h"

#include <algorithm>

namespace tarvola {

DisplayObject::~DisplayObject() {
  // A child may outlive its parent through another shared_ptr, so its back pointer must not be
  // left dangling.
  for (auto& c : children_) c->parent_ = nullptr;
}

void DisplayObject::addChildAt(DisplayPtr child, int index) {
  if (!child || child.get() == this || child->isAncestorOf(this)) return;  // no cycles
  if (child->parent_) child->parent_->removeChild(child.get());
  // The clamp follows the removal because moving a child within the same parent shortens the list:
  // with three children, addChild passes 3, which becomes 2.
  index = std::clamp(index, 0, numChildren());
  child->parent_ = this;
  children_.insert(children_.begin() + index, std::move(child));
}

DisplayPtr DisplayObject::removeChild(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const DisplayPtr& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  // This copy keeps the child alive past the erase, which may drop the last other owner.
  DisplayPtr kept = *it;
  children_.erase(it);
  kept->parent_ = nullptr;
  return kept;
}

void DisplayObject::removeChildren() { removeChildrenFrom(0); }

void DisplayObject::removeChildrenFrom(int from) {
  from = std::max(from, 0);
  if (from >= numChildren()) return;
  // Keep the removed ones alive until the vector is consistent again.
  std::vector<DisplayPtr> removed(children_.begin() + from, children_.end());
  children_.erase(children_.begin() + from, children_.end());
  for (auto& c : removed) c->parent_ = nullptr;
}

void DisplayObject::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

DisplayObject* DisplayObject::childAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[index].get();
}

int DisplayObject::childIndex(const DisplayObject* child) const {
  for (int i = 0; i < numChildren(); ++i)
    if (children_[i].get() == child) return i;
  return -1;
}

void DisplayObject::setChildIndex(DisplayObject* child, int index) {
  int from = childIndex(child);
  if (from < 0) return;
  // The index counts positions after the removal: moving a to 2 in {a, b, c} gives {b, c, a}. The
  // parent stays the same, so parent_ is not touched.
  DisplayPtr kept = children_[from];
  children_.erase(children_.begin() + from);
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, std::move(kept));
}

Stage* DisplayObject::stage() const {
  const DisplayObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->stageOfRoot();
}

bool DisplayObject::isAncestorOf(const DisplayObject* other) const {
  for (const DisplayObject* o = other; o; o = o->parent_)
    if (o == this) return true;
  return false;
}

DisplayObject* DisplayObject::getChildByName(std::string_view childName) const {
  for (auto& c : children_)
    if (c->name == childName) return c.get();
  return nullptr;
}

DisplayObject* DisplayObject::find(std::string_view path) const {
  const DisplayObject* o = this;
  while (o && !path.empty()) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    // "a/b" leaves "b" for the next round; without a slash the rest becomes empty and ends the
    // loop. An empty path therefore returns this object itself.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) continue;  // tolerate "a//b" and a trailing slash
    o = o->getChildByName(step);
  }
  return const_cast<DisplayObject*>(o);
}

Matrix DisplayObject::globalMatrix() const {
  Matrix m = localMatrix();
  // Each ancestor is multiplied on the left, so the innermost transform is applied to a point
  // first.
  for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

Point DisplayObject::localToGlobal(Point p) const { return globalMatrix().apply(p); }
Point DisplayObject::globalToLocal(Point p) const { return globalMatrix().inverted().apply(p); }

Rect DisplayObject::contentBounds() const { return {}; }

void DisplayObject::collectDrawnChildren(std::vector<DisplayObject*>& out) const {
  for (auto& c : children_) out.push_back(c.get());
}

Rect DisplayObject::getBounds(const DisplayObject* space) const {
  // Bounds in own coordinates first, then mapped into `space`.
  Rect own = contentBounds();
  std::vector<DisplayObject*> kids;
  collectDrawnChildren(kids);
  for (DisplayObject* c : kids) {
    if (!c->visible) continue;
    // The recursion asks for the child's bounds without its own transform; localMatrix() then
    // brings them into this object's coordinates exactly once.
    Rect cb = c->getBounds(nullptr);
    if (cb.empty()) continue;
    own = own.united(c->localMatrix().mapRect(cb));
  }
  if (!space || space == this) return own;
  // Goes up to stage coordinates and down again into `space`, so the two objects need not be
  // ancestor and descendant.
  Matrix toSpace = space->globalMatrix().inverted() * globalMatrix();
  return toSpace.mapRect(own);
}

double DisplayObject::width() const { return localMatrix().mapRect(getBounds(nullptr)).width; }
double DisplayObject::height() const { return localMatrix().mapRect(getBounds(nullptr)).height; }

void DisplayObject::setWidth(double w) {
  // Measured before this object's own scale, so the old scaleX does not matter and repeated calls
  // do not accumulate.
  double cur = getBounds(nullptr).width;
  if (cur <= 0) return;
  scaleX = w / cur;
}

void DisplayObject::setHeight(double h) {
  double cur = getBounds(nullptr).height;
  if (cur <= 0) return;
  scaleY = h / cur;
}

ListenerId DisplayObject::addTouchListener(TouchPhase phase, TouchListener fn) {
  // Ids count up per object and are not reused after a removal, but two objects can hand out the
  // same id.
  ListenerId id = nextListenerId_++;
  listeners_.push_back({id, phase, std::move(fn)});
  return id;
}

void DisplayObject::removeTouchListener(ListenerId id) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; });
}

bool DisplayObject::hitsOwnContent(Point stagePoint) const {
  Point p = globalToLocal(stagePoint);
  if (hitArea && hitArea->contains(p)) return true;
  Rect b = contentBounds();
  return !b.empty() && b.contains(p);
}

void DisplayObject::dispatchTouch(TouchEvent& event) {
  // Both fields are rewritten for each object, so one event can be passed from the target up
  // through its ancestors.
  event.currentTarget = this;
  event.localPoint = globalToLocal(event.stagePoint);
  // Copy the ids first: a listener may add or remove listeners (or this object's last owner).
  std::vector<ListenerId> ids;
  for (auto& l : listeners_)
    if (l.phase == event.phase) ids.push_back(l.id);
  // An object without a shared_ptr owner gets a null pointer here, where self() would throw.
  DisplayPtr keepAlive = weak_from_this().lock();
  for (ListenerId id : ids) {
    // Each id is looked up again, so a listener removed by an earlier one is skipped, and one
    // added meanwhile waits for the next event. `stopped` is not checked here: the object's
    // remaining listeners still run.
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const Listener& l) { return l.id == id; });
    if (it == listeners_.end()) continue;
    TouchListener fn = it->fn;  // the listener may remove itself while running
    fn(event);
  }
}

bool DisplayObject::effectivelyVisible() const {
  for (const DisplayObject* o = this; o; o = o->parent_)
    if (!o->visible || o->alpha <= 0) return false;
  return true;
}

}  // namespace tarvola
