#include "platform/display/clip.h"

#include <algorithm>

namespace tarvola {

namespace {
// A frame container: parented to its clip so that geometry and stage() work for its children,
// but not one of the clip's children (the clip draws only the current one).
class FrameContainer final : public DisplayObject {};
}  // namespace

Clip::Clip(std::string name, int totalFrames) : DisplayObject(std::move(name)) {
  setTotalFrames(std::max(totalFrames, 1));
}

Clip::~Clip() {
  for (auto& f : frames_) setParentPointer(*f, nullptr);
}

void Clip::setTotalFrames(int n) {
  while (static_cast<int>(frames_.size()) < n) {
    auto f = std::make_shared<FrameContainer>();
    setParentPointer(*f, this);
    frames_.push_back(f);
  }
}

DisplayObject* Clip::frame(int n) {
  n = std::clamp(n, 1, totalFrames());
  return frames_[n - 1].get();
}

void Clip::gotoAndStop(int n) {
  n = std::clamp(n, 1, totalFrames());
  if (n == current_) return;
  current_ = n;
  contentChanged();
}

void Clip::nextFrame() { gotoAndStop(current_ >= totalFrames() ? 1 : current_ + 1); }
void Clip::prevFrame() { gotoAndStop(current_ <= 1 ? totalFrames() : current_ - 1); }

DisplayObject* Clip::getChildByName(std::string_view childName) const {
  if (DisplayObject* own = DisplayObject::getChildByName(childName)) return own;
  return frames_[current_ - 1]->getChildByName(childName);
}

void Clip::collectDrawnChildren(std::vector<DisplayObject*>& out) const {
  // The frame's content is drawn flattened into the clip, below the persistent children.
  for (auto& c : frames_[current_ - 1]->children()) out.push_back(c.get());
  DisplayObject::collectDrawnChildren(out);
}

void Button::tap() {
  if (!enabled || !onTap) return;
  auto keep = onTap;  // the handler may replace onTap or destroy the screen
  DisplayPtr alive = weak_from_this().lock();
  keep(*this);
}

}  // namespace tarvola
