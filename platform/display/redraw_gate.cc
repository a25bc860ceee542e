/*
 * Decides whether to draw by hashing the drawn tree and comparing the result with that of the last
 * drawn frame. Callers ask needsFrame() and report each drawn frame through drawn(), which stores
 * the new hash and counts down the settling frames.
 */
#include "platform/display/redraw_gate.h"

#include <bit>
#include <cstring>

#include "platform/display/clip.h"
#include "platform/display/stage.h"

namespace tarvola {

namespace {

class Hash {
 public:
  void add(uint64_t v) {
    // Mixing in the previous state makes the result depend on order, so swapping two overlapping
    // children changes it.
    h_ ^= v + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
    h_ *= 0xff51afd7ed558ccdull;
  }
  void add(double v) { add(std::bit_cast<uint64_t>(v + 0.0)); }  // +0.0: -0 and 0 draw alike
  void add(const void* p) { add(uint64_t(reinterpret_cast<uintptr_t>(p))); }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// The same objects the back-ends draw: visible ones with some alpha, and their drawn children.
void addTree(Hash& h, const DisplayObject& o) {
  if (!o.visible || o.alpha <= 0) return;
  h.add(&o);
  h.add(o.x);
  h.add(o.y);
  h.add(o.scaleX);
  h.add(o.scaleY);
  h.add(o.rotation);
  h.add(o.alpha);
  h.add(o.tint.r);
  h.add(o.tint.g);
  h.add(o.tint.b);
  h.add(o.tint.a);
  h.add(o.contentVersion());
  if (const DisplayObject* mask = o.mask()) {
    h.add(mask);
    // The mask's stage bounds are hashed because it may be invisible or elsewhere in the tree,
    // where addTree would miss its movement.
    const Rect r = mask->globalMatrix().mapRect(mask->getBounds(nullptr));
    h.add(r.x);
    h.add(r.y);
    h.add(r.width);
    h.add(r.height);
  }
  if (const auto* button = dynamic_cast<const Button*>(&o)) h.add(uint64_t(button->pressed() && button->pressFeedback));
  const auto children = DisplayTraversal::drawnChildren(o);
  h.add(uint64_t(children.size()));
  for (const DisplayObject* child : children) addTree(h, *child);
}

}  // namespace

uint64_t RedrawGate::fingerprint(const Stage& stage) {
  Hash h;
  h.add(stage.focus());
  addTree(h, stage.root());
  return h.value();
}

bool RedrawGate::needsFrame(const Stage& stage) { return !valid_ || settleFrames_ > 0 || fingerprint(stage) != last_; }

void RedrawGate::drawn(const Stage& stage) {
  const uint64_t now = fingerprint(stage);
  if (!valid_ || now != last_) {
    // A change sets the count to 2; two unchanged frames take it to 0, so one change leads to
    // three frames.
    settleFrames_ = kSettleFrames;
  } else if (settleFrames_ > 0) {
    --settleFrames_;
  }
  last_ = now;
  valid_ = true;
}

}  // namespace tarvola
