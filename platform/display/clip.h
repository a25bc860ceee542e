#pragma once
// Clips and buttons.
//
// A Clip has 1-based frames; exactly one frame shows at a time. Each frame is a container whose
// children are drawn (and found by name) as if they were the clip's own. Persistent children
// (addChild on the clip) show on every frame and are drawn on top of the frame's content. A frame holds a drawn Picture, a set of
// children, or both. Frame numbers outside 1..totalFrames are clamped.
//
// A Button is a Clip with a tap handler. A tap is a touch that goes down on the button and is
// released on it (the release may happen after moving around; a release elsewhere is no tap).
// A disabled button takes no taps but still blocks touches to what lies below it. Handlers that
// must ignore faded buttons read `alpha` (the app's guard "opacity 0.2 or less").
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/object.h"

namespace tarvola {

class Clip : public DisplayObject {
 public:
  explicit Clip(std::string name = "", int totalFrames = 1);
  ~Clip() override;

  int currentFrame() const { return current_; }
  int totalFrames() const { return static_cast<int>(frames_.size()); }
  // Shows frame n (clamped to 1..totalFrames).
  void gotoAndStop(int n);
  void nextFrame();  // wraps from the last to the first frame
  void prevFrame();  // wraps from the first to the last frame
  // The container of frame n (clamped), to add its picture and children to.
  DisplayObject* frame(int n);
  // Adds frames at the end until there are n (never removes).
  void setTotalFrames(int n);

  DisplayObject* getChildByName(std::string_view childName) const override;

 protected:
  void collectDrawnChildren(std::vector<DisplayObject*>& out) const override;

 private:
  std::vector<DisplayPtr> frames_;  // containers; parented to this clip
  int current_ = 1;
};

class Button : public Clip {
 public:
  explicit Button(std::string name = "", int totalFrames = 1) : Clip(std::move(name), totalFrames) {}

  // Runs on a tap (down and release on the button) while enabled.
  std::function<void(Button&)> onTap;
  bool enabled = true;
  // Darkens the button while a finger holds it down (drawn by the back-ends).
  bool pressFeedback = true;

  // Runs onTap as a tap would (when enabled); used by the stage and by tests.
  void tap();
  bool pressed() const { return pressed_; }

 private:
  friend class Stage;
  bool pressed_ = false;
};

}  // namespace tarvola
