/*
 * Routes input into the scene graph and on to the listeners. Each touch is hit-tested afresh,
 * bubbles from the target through its ancestors and then reaches the stage listeners; touchDown
 * remembers the pressed button and touchRelease decides whether it was a tap. Callbacks may change
 * the tree or the listener lists, so targets are held by shared pointer during dispatch, and
 * listener lists are walked through a copy of their ids.
 */
#include "platform/display/stage.h"

#include <cmath>

#include <algorithm>

namespace tarvola {

class Stage::Root final : public DisplayObject {
 public:
  explicit Root(Stage* stage) : DisplayObject("root"), stage_(stage) {}
  Stage* stageOfRoot() const override { return stage_; }

 private:
  Stage* stage_;
};

Stage::Stage(const TextMetrics& metrics) : metrics_(metrics), root_(std::make_shared<Root>(this)) {}

Stage::~Stage() = default;

std::shared_ptr<TextField> Stage::makeTextField(std::string name) const {
  return std::make_shared<TextField>(metrics_, std::move(name));
}

namespace {

// Searches front to back: children from the last drawn to the first, then the object's own
// content. A mask cuts off the whole subtree outside its bounding rectangle, mapped to stage
// units; the mask's own visible flag is not consulted here.
DisplayObject* hitIn(DisplayObject* o, Point p) {
  if (!o->visible || o->alpha <= 0) return nullptr;
  if (DisplayObject* m = o->mask()) {
    Rect mb = m->getBounds(nullptr);
    if (!m->globalMatrix().mapRect(mb).contains(p)) return nullptr;
  }
  auto kids = DisplayTraversal::drawnChildren(*o);
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (DisplayObject* h = hitIn(*it, p)) {
      // With touchChildren off, a hit on a child counts as a hit on this object. If this object
      // takes no touches either, nullptr lets the caller go on to the siblings beneath.
      if (!o->touchChildren) return o->touchEnabled ? o : nullptr;
      return h;
    }
  }
  if (o->touchEnabled && o->hitsOwnContent(p)) return o;
  return nullptr;
}

}  // namespace

DisplayObject* Stage::hitTest(Point p) const {
  DisplayObject* h = hitIn(root_.get(), p);
  // The root covers no content of its own, so a hit on it is reported as no target.
  return h == root_.get() ? nullptr : h;
}

Button* Stage::enclosingButton(DisplayObject* o) {
  for (; o; o = o->parent())
    if (auto* b = dynamic_cast<Button*>(o)) return b;
  return nullptr;
}

void Stage::dispatch(TouchPhase phase, Point p, DisplayObject* target) {
  // Hold the whole chain: listeners may remove or destroy objects while we walk it.
  std::vector<DisplayPtr> chain;
  for (DisplayObject* o = target; o && o != root_.get(); o = o->parent()) {
    if (auto sp = o->weak_from_this().lock()) chain.push_back(std::move(sp));
  }
  TouchEvent event;
  event.phase = phase;
  event.stagePoint = p;
  event.target = target;
  for (auto& o : chain) {
    o->dispatchTouch(event);
    if (event.stopped) break;
  }
  // Stage listeners always hear the touch, so a gesture can always end.
  event.currentTarget = nullptr;
  event.localPoint = p;
  // The ids are fixed before the first call: a listener added during this touch does not hear it,
  // and one removed meanwhile is skipped by the lookup below.
  std::vector<ListenerId> ids;
  for (auto& l : touchListeners_)
    if (l.phase == phase) ids.push_back(l.id);
  for (ListenerId id : ids) {
    auto it = std::find_if(touchListeners_.begin(), touchListeners_.end(),
                           [&](const StageTouchListener& l) { return l.id == id; });
    if (it == touchListeners_.end()) continue;
    // Called through a copy, because a listener that removes itself would otherwise destroy the
    // function while it runs.
    TouchListener fn = it->fn;
    fn(event);
  }
}

namespace {

// The topmost visible object under p with a wheel handler, for a point over a list where nothing
// takes touches (the gap between rows, a plain text): a masked object counts only inside its mask.
DisplayObject* wheelTargetAt(DisplayObject& o, Point p) {
  if (!o.visible || o.alpha <= 0) return nullptr;
  const auto children = DisplayTraversal::drawnChildren(o);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (DisplayObject* found = wheelTargetAt(**it, p)) return found;
  }
  if (!o.onWheel) return nullptr;
  // For a masked list the mask's rectangle is the window, so a gap between rows still finds the
  // handler.
  const DisplayObject& window = o.mask() ? *o.mask() : o;
  const Rect r = window.globalMatrix().mapRect(window.getBounds(nullptr));
  return r.contains(p) ? &o : nullptr;
}

}  // namespace

// Two searches, each climbing to the root until a handler returns true. The first starts at the
// object that takes touches, the second at one found by its bounds alone. A handler that returned
// false in the first may be asked again in the second.
bool Stage::wheel(Point p, double dy) {
  if (dy == 0 || !std::isfinite(dy)) return false;
  for (DisplayObject* o = hitTest(p); o; o = o->parent()) {
    if (o->onWheel && o->onWheel(dy)) return true;
  }
  for (DisplayObject* o = wheelTargetAt(*root_, p); o; o = o->parent()) {
    if (o->onWheel && o->onWheel(dy)) return true;
  }
  return false;
}

void Stage::touchDown(Point p) {
  // The old touch ends at the new point, so its button taps if p still lies on it.
  if (down_) touchRelease(p);
  down_ = true;
  DisplayObject* target = hitTest(p);
  // Keeps the target alive through the focus callback and the listeners, which may remove it from
  // the tree.
  DisplayPtr keep = target ? target->weak_from_this().lock() : nullptr;
  if (auto* tf = dynamic_cast<TextField*>(target); tf && tf->editable) {
    setFocus(tf);
  } else {
    setFocus(nullptr);
  }
  Button* b = enclosingButton(target);
  if (b && b->enabled) {
    // Set before the dispatch, so Down listeners already see the button pressed. The weak pointer
    // lets the button be destroyed during the touch, and then no tap follows.
    b->pressed_ = true;
    pressedButton_ = b->weak_from_this();
  } else {
    pressedButton_.reset();
  }
  dispatch(TouchPhase::Down, p, target);
}

void Stage::touchMove(Point p) {
  if (!down_) return;
  // The target is not captured at touch-down: each move goes to whatever lies under the finger
  // now.
  DisplayObject* target = hitTest(p);
  DisplayPtr keep = target ? target->weak_from_this().lock() : nullptr;
  dispatch(TouchPhase::Move, p, target);
}

void Stage::touchRelease(Point p) {
  if (!down_) return;
  // Cleared before any listener runs, so a nested touchRelease returns at once and a nested
  // touchDown starts a new touch.
  down_ = false;
  lastReleaseY_ = p.y;
  DisplayObject* target = hitTest(p);
  DisplayPtr keep = target ? target->weak_from_this().lock() : nullptr;
  DisplayPtr pressed = pressedButton_.lock();
  pressedButton_.reset();
  // The cast holds because touchDown stores nothing but a Button in pressedButton_.
  auto* button = static_cast<Button*>(pressed.get());
  if (button) button->pressed_ = false;
  // Release listeners run before the tap, so a scroller has ended its gesture by the time onTap
  // asks whether it was dragged. The conditions below are checked afterwards and see what the
  // listeners changed.
  dispatch(TouchPhase::Release, p, target);
  // A tap: released on the button it went down on (still on the stage and enabled).
  if (button && target && button->isAncestorOf(target) && button->enabled &&
      button->effectivelyVisible()) {
    button->tap();
  }
}

void Stage::tapAt(Point p) {
  touchDown(p);
  touchRelease(p);
}

bool Stage::tapObject(DisplayObject* object) {
  if (!object || object->stage() != this || !object->effectivelyVisible()) return false;
  Rect b = object->getBounds(nullptr);
  if (object->hitArea) b = b.united(*object->hitArea);
  if (b.empty()) return false;
  // The centre of the bounds joined with any hit area: a plain 100 by 40 face is tapped at (50,
  // 20) in its own coordinates.
  Point centre = object->localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
  DisplayObject* hit = hitTest(centre);
  if (!hit || !object->isAncestorOf(hit)) return false;
  tapAt(centre);
  return true;
}

ListenerId Stage::addTouchListener(TouchPhase phase, TouchListener fn) {
  ListenerId id = nextId_++;
  touchListeners_.push_back({id, phase, std::move(fn)});
  return id;
}

void Stage::removeTouchListener(ListenerId id) {
  std::erase_if(touchListeners_, [&](const StageTouchListener& l) { return l.id == id; });
}

ListenerId Stage::addKeyListener(std::function<void(KeyEvent&)> fn, int priority) {
  ListenerId id = nextId_++;
  keyListeners_.push_back({id, priority, std::move(fn)});
  // Sorting on each insertion lets keyDown walk the list as it stands; stability keeps equal
  // priorities in the order added.
  std::stable_sort(keyListeners_.begin(), keyListeners_.end(),
                   [](const KeyListener& a, const KeyListener& b) { return a.priority > b.priority; });
  return id;
}

void Stage::removeKeyListener(ListenerId id) {
  std::erase_if(keyListeners_, [&](const KeyListener& l) { return l.id == id; });
}

bool Stage::keyDown(Key key) {
  KeyEvent event;
  event.key = key;
  std::vector<ListenerId> ids;
  for (auto& l : keyListeners_) ids.push_back(l.id);
  for (ListenerId id : ids) {
    auto it = std::find_if(keyListeners_.begin(), keyListeners_.end(),
                           [&](const KeyListener& l) { return l.id == id; });
    if (it == keyListeners_.end()) continue;
    auto fn = it->fn;
    fn(event);
    if (event.defaultPrevented) break;
  }
  // The focus is read after the listeners, which may have moved it. The field receives the key
  // even when a listener prevented the default.
  if (auto field = focus_.lock()) {
    if (key == Key::Backspace) {
      field->backspace();
    } else if (key == Key::Enter) {
      // The line break goes in first, so onEnter sees the text with it.
      if (field->multiline()) field->typeText("\n");
      if (field->onEnter) {
        auto fn = field->onEnter;
        fn(*field);
      }
    }
  }
  return event.defaultPrevented;
}

void Stage::typeText(std::string_view utf8) {
  auto field = focus_.lock();
  if (!field || !field->editable) return;
  field->typeText(utf8);
}

void Stage::setFocus(TextField* field) {
  auto current = focus_.lock();
  // Setting the same focus again notifies nobody. A destroyed field reads as nullptr here, so
  // clearing the focus after it is silent too.
  if (current.get() == field) return;
  if (field) {
    focus_ = std::static_pointer_cast<TextField>(field->self());
  } else {
    focus_.reset();
  }
  if (onFocusChange) {
    auto fn = onFocusChange;
    fn(field);
  }
}

ListenerId Stage::addLifecycleListener(LifecycleEvent event, std::function<void()> fn) {
  ListenerId id = nextId_++;
  lifecycleListeners_.push_back({id, event, std::move(fn)});
  return id;
}

void Stage::removeLifecycleListener(ListenerId id) {
  std::erase_if(lifecycleListeners_, [&](const LifecycleListener& l) { return l.id == id; });
}

void Stage::runLifecycle(LifecycleEvent event) {
  // The flag changes before the listeners run, so they read the new state from active(). Closing
  // leaves it alone.
  if (event == LifecycleEvent::Activate) active_ = true;
  if (event == LifecycleEvent::Deactivate) active_ = false;
  std::vector<ListenerId> ids;
  for (auto& l : lifecycleListeners_)
    if (l.event == event) ids.push_back(l.id);
  for (ListenerId id : ids) {
    auto it = std::find_if(lifecycleListeners_.begin(), lifecycleListeners_.end(),
                           [&](const LifecycleListener& l) { return l.id == id; });
    if (it == lifecycleListeners_.end()) continue;
    auto fn = it->fn;
    fn();
  }
}

}  // namespace tarvola
