#pragma once
// The Stage: the root of one App's scene graph and the door through which input arrives.
//
// Back-ends (and tests) feed input in stage units: touchDown/touchMove/touchRelease, keyDown,
// typeText, and the lifecycle calls activate/deactivate/closing. The stage hit-tests, bubbles
// the touch events (see object.h), drives button taps and text-field focus, and runs
// key and lifecycle listeners. Everything happens synchronously on the caller's (the loop's)
// thread; listeners may add, remove or destroy objects while an event is being dispatched.
//
// One finger: a touchDown while a touch is already down first releases the old one.
// Focus: touching an editable TextField focuses it; touching anything else removes the focus.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/clip.h"
#include "platform/display/object.h"
#include "platform/display/text.h"

namespace tarvola {

enum class Key { Back, Enter, Backspace, Other };

struct KeyEvent {
  Key key = Key::Other;
  // Suppresses the platform's default action (for Back: leaving the app) and stops the
  // remaining, lower-priority listeners.
  void preventDefault() { defaultPrevented = true; }
  bool defaultPrevented = false;
};

enum class LifecycleEvent { Activate, Deactivate, Closing };

class Stage {
 public:
  static constexpr double kWidth = 640;
  static constexpr double kHeight = 960;

  // The metrics serve the text fields the app creates (pass the back-end's textMetrics()).
  explicit Stage(const TextMetrics& metrics);
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage();

  // The root of the tree; screens and overlays are its children. It has no content of its own.
  DisplayObject& root() { return *root_; }
  const DisplayObject& root() const { return *root_; }
  DisplayObject* find(std::string_view path) const { return root_->find(path); }
  const TextMetrics& textMetrics() const { return metrics_; }
  // Convenience: a new text field using this stage's metrics (not yet added anywhere).
  std::shared_ptr<TextField> makeTextField(std::string name = "") const;

  // ---- hit testing ---------------------------------------------------------------------
  // The topmost object that takes a touch at p (stage units), or nullptr.
  DisplayObject* hitTest(Point p) const;

  // ---- touch input ---------------------------------------------------------------------
  void touchDown(Point p);
  void touchMove(Point p);
  void touchRelease(Point p);
  bool touchIsDown() const { return down_; }
  // A still tap at p (down and release), as tests and the app's developer helpers use.
  void tapAt(Point p);
  // A still tap at the centre of the object's visible bounds; returns false (and does nothing)
  // when the object is not on this stage, not visible or the tap would hit something else.
  bool tapObject(DisplayObject* object);
  // Stage listeners receive every touch of their phase after the bubbling (also with no target).
  ListenerId addTouchListener(TouchPhase phase, TouchListener fn);
  void removeTouchListener(ListenerId id);
  // Stage y of the last touch release (the keyboard lift's `lstY`).
  double lastReleaseY() const { return lastReleaseY_; }

  // ---- the mouse wheel and the touchpad ------------------------------------------------
  // Scrolls what is under p: the topmost object there that takes touches, or its nearest
  // ancestor, whose onWheel scrolls (dy stage units, positive when turned up). Returns whether
  // anything scrolled.
  bool wheel(Point p, double dy);

  // ---- keys and text -------------------------------------------------------------------
  // Listeners run from the highest priority down, ties in the order added, until one prevents
  // the default. Returns true when a listener prevented the default action.
  ListenerId addKeyListener(std::function<void(KeyEvent&)> fn, int priority = 0);
  void removeKeyListener(ListenerId id);
  bool keyDown(Key key);  // Enter and Backspace also act on the focused text field
  // Typed text for the focused editable field; ignored without focus.
  void typeText(std::string_view utf8);
  TextField* focus() const { return focus_.lock().get(); }
  void setFocus(TextField* field);  // nullptr removes the focus
  // Notified when the focus changes (the SDL back-end starts and stops text input with it).
  std::function<void(TextField*)> onFocusChange;

  // ---- lifecycle -----------------------------------------------------------------------
  ListenerId addLifecycleListener(LifecycleEvent event, std::function<void()> fn);
  void removeLifecycleListener(ListenerId id);
  void activate() { runLifecycle(LifecycleEvent::Activate); }
  void deactivate() { runLifecycle(LifecycleEvent::Deactivate); }
  void closing() { runLifecycle(LifecycleEvent::Closing); }
  bool active() const { return active_; }

 private:
  class Root;
  void dispatch(TouchPhase phase, Point p, DisplayObject* target);
  void runLifecycle(LifecycleEvent event);
  static Button* enclosingButton(DisplayObject* o);

  const TextMetrics& metrics_;
  std::shared_ptr<DisplayObject> root_;
  struct StageTouchListener {
    ListenerId id;
    TouchPhase phase;
    TouchListener fn;
  };
  struct KeyListener {
    ListenerId id;
    int priority;
    std::function<void(KeyEvent&)> fn;
  };
  struct LifecycleListener {
    ListenerId id;
    LifecycleEvent event;
    std::function<void()> fn;
  };
  std::vector<StageTouchListener> touchListeners_;
  std::vector<KeyListener> keyListeners_;
  std::vector<LifecycleListener> lifecycleListeners_;
  ListenerId nextId_ = 1;
  bool down_ = false;
  std::weak_ptr<DisplayObject> pressedButton_;
  std::weak_ptr<TextField> focus_;
  double lastReleaseY_ = 0;
  bool active_ = true;
};

}  // namespace tarvola
