#pragma once
// The retained scene graph. Every visible thing on the stage is a DisplayObject in one tree:
// its parent owns it (shared_ptr, so that a handler or a tween holding a reference never dangles),
// it has a position, scale, rotation, alpha, tint and visibility relative to its parent, an
// instance name by which screens find it, and children drawn in order (later ones on top).
//
// Lookup: getChildByName("cmdLogin") finds a direct child; find("scrollerAmici/cmdRichieste")
// follows a path of names. A Clip also finds the children of its current frame.
//
// Touch: an object takes touches when it is visible, its alpha is above 0, `touchEnabled` is true
// and the point falls on its own content (a picture's box, a text field's box, or `hitArea`);
// children are tested first, topmost first, unless `touchChildren` is false (then the object
// takes the touch itself when any descendant is hit). The event goes to the object that was hit
// (the target) and then bubbles to each ancestor; any listener may stop that bubbling. The
// stage's own listeners hear every touch afterwards in any case, so a gesture can always end.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/geometry.h"

namespace tarvola {

class Stage;
class DisplayObject;

using DisplayPtr = std::shared_ptr<DisplayObject>;

enum class TouchPhase { Down, Move, Release };

struct TouchEvent {
  TouchPhase phase = TouchPhase::Down;
  Point stagePoint;                       // where the finger is, in stage units
  DisplayObject* target = nullptr;        // the object hit; nullptr when nothing was hit
  DisplayObject* currentTarget = nullptr; // the object whose listener runs now (nullptr: stage)
  // The point in currentTarget's own coordinates (stage coordinates for stage listeners).
  Point localPoint;

  void stopPropagation() { stopped = true; }
  bool stopped = false;
};

using TouchListener = std::function<void(TouchEvent&)>;
using ListenerId = uint64_t;  // 0 is never a valid id

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject() = default;
  explicit DisplayObject(std::string name) : name(std::move(name)) {}
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;
  virtual ~DisplayObject();

  // Creates an object of type T owned by a shared_ptr (the only way objects should be made).
  template <class T, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

  // ---- properties (plain fields: set them directly) -------------------------------------
  std::string name;
  double x = 0, y = 0;
  double scaleX = 1, scaleY = 1;
  double rotation = 0;    // degrees, clockwise, around the object's origin
  double alpha = 1;       // 0..1; multiplied down the tree; 0 also makes the object untouchable
  bool visible = true;    // an invisible object is neither drawn nor hit, nor are its children
  Color tint;             // multiplies the colours of the object and its children (white: none)
  bool touchEnabled = true;
  bool touchChildren = true;
  // A rectangle in own coordinates that takes touches even where nothing is drawn.
  std::optional<Rect> hitArea;
  // The mouse wheel or the touchpad over this object or one of its descendants (see
  // Stage::wheel): dy in stage units, positive when turned up. Returns true when it scrolled
  // something, which ends the search; unset or false: the parent is asked next.
  std::function<bool(double dy)> onWheel;

  // ---- tree ----------------------------------------------------------------------------
  // Adds (or moves to the top) a child; returns it for chaining. Removes it from a former parent.
  template <class T>
  T* addChild(std::shared_ptr<T> child) {
    addChildAt(child, static_cast<int>(children_.size()));
    return child.get();
  }
  // index is clamped to 0..numChildren().
  void addChildAt(DisplayPtr child, int index);
  // Returns the removed child (nullptr if it was not a child).
  DisplayPtr removeChild(DisplayObject* child);
  void removeChildren();  // removes every direct child (not frames' children)
  // Removes every child from index `from` on (the "keep the first child" list clearing).
  void removeChildrenFrom(int from);
  void removeFromParent();
  int numChildren() const { return static_cast<int>(children_.size()); }
  DisplayObject* childAt(int index) const;  // nullptr when out of range
  int childIndex(const DisplayObject* child) const;  // -1 when not a child
  void setChildIndex(DisplayObject* child, int index);
  const std::vector<DisplayPtr>& children() const { return children_; }
  DisplayObject* parent() const { return parent_; }
  // The Stage this object is on (through its root), nullptr when not on a stage.
  Stage* stage() const;
  bool isAncestorOf(const DisplayObject* other) const;  // true also for other == this
  DisplayPtr self() { return shared_from_this(); }

  // ---- lookup --------------------------------------------------------------------------
  // First direct child with this name (a Clip also searches its current frame); nullptr if none.
  virtual DisplayObject* getChildByName(std::string_view childName) const;
  // Follows "a/b/c" from this object; nullptr as soon as one step is missing.
  DisplayObject* find(std::string_view path) const;
  // find() cast to T; nullptr when missing or of another type.
  template <class T>
  T* findAs(std::string_view path) const {
    return dynamic_cast<T*>(find(path));
  }

  // ---- geometry ------------------------------------------------------------------------
  Matrix localMatrix() const { return Matrix::compose(x, y, scaleX, scaleY, rotation); }
  // Own coordinates -> stage coordinates (through every ancestor; the root is the stage space).
  Matrix globalMatrix() const;
  Point localToGlobal(Point p) const;
  Point globalToLocal(Point p) const;
  // The object's own content (not children) in own coordinates; empty when it draws nothing.
  virtual Rect contentBounds() const;
  // Content and visible children, in the coordinates of `space` (nullptr: this object's own).
  Rect getBounds(const DisplayObject* space = nullptr) const;
  // Size of getBounds in the parent's coordinates (Flash's width/height). Setting them changes
  // the scale so that the object has that size; an object with no extent is left unchanged.
  double width() const;
  double height() const;
  void setWidth(double w);
  void setHeight(double h);

  // A clipping mask: only the parts inside the mask object's bounds (in stage space, axis
  // aligned) are drawn and can be hit. The mask object itself is not drawn. nullptr: none.
  void setMask(DisplayObject* mask) { mask_ = mask; }
  DisplayObject* mask() const { return mask_; }

  // ---- touch ---------------------------------------------------------------------------
  ListenerId addTouchListener(TouchPhase phase, TouchListener fn);
  void removeTouchListener(ListenerId id);
  // Whether the point (stage coordinates) lies on this object's own content or hitArea.
  virtual bool hitsOwnContent(Point stagePoint) const;
  // Runs this object's listeners for the event's phase (event.currentTarget is set here).
  void dispatchTouch(TouchEvent& event);

  // Visible with alpha > 0 up to the root.
  bool effectivelyVisible() const;

  // ---- drawing support -----------------------------------------------------------------
  // Bumped whenever the object's drawn look changes (text, picture, frame), so that back-ends
  // can cache textures. Not bumped by transform changes.
  uint64_t contentVersion() const { return contentVersion_; }

 protected:
  void contentChanged() { ++contentVersion_; }
  // Children that are drawn and hit-tested, in drawing order: own children, plus a Clip's frame.
  friend class DisplayTraversal;
  virtual void collectDrawnChildren(std::vector<DisplayObject*>& out) const;
  // The root of a stage returns its Stage.
  virtual Stage* stageOfRoot() const { return nullptr; }
  // Makes `parent` the parent of an object that is not in its children (a Clip's frames), so that
  // geometry, stage() and bubbling go through it.
  static void setParentPointer(DisplayObject& child, DisplayObject* parent) { child.parent_ = parent; }

 private:
  struct Listener {
    ListenerId id;
    TouchPhase phase;
    TouchListener fn;
  };
  std::vector<DisplayPtr> children_;
  DisplayObject* parent_ = nullptr;
  DisplayObject* mask_ = nullptr;
  std::vector<Listener> listeners_;
  ListenerId nextListenerId_ = 1;
  uint64_t contentVersion_ = 1;
};

// Read access for back-ends and the stage's hit testing, without making the hooks public.
class DisplayTraversal {
 public:
  static std::vector<DisplayObject*> drawnChildren(const DisplayObject& o) {
    std::vector<DisplayObject*> out;
    o.collectDrawnChildren(out);
    return out;
  }
};

}  // namespace tarvola
