#pragma once
// List hosts: every scrolling list of the app. A host holds the rows in `_content`, shows them
// through the window `_mask`, and drives `_content` with the kinetic scroller `_scroller`;
// `_mouseOver` says that a gesture is in progress on this list.
//
// The drag rule: a touch that ends a drag is not a tap. A row's tap handler asks
// `tapEndsDrag(row)` first and ignores the tap when it says true (the scroller's being-dragged
// flag: 10 units or more of vertical movement since the touch went down on this list).
//
// Variants (bottom margin of the scroll bounds, whether the host moves itself to the top edge):
//   1: 200, no   2: 170, no   3: 0, no   4: 0, yes   5: 200, yes
//   6: 200, yes, with the add-friend and requests buttons and a close button (friends over the room)
//   7: 0, no, the host assigns `_mask` as the content's mask itself.
// Every host here masks its content with `_mask` (variant 7's own assignment is what the others
// get from their layout), so rows outside the window are neither drawn nor hit.
#include <memory>
#include <string>

#include "platform/display/display.h"

namespace tarvola::ui {

struct ListHostVariant {
  double bottomMargin = 0;
  bool movesToTop = false;
  bool friendsForm = false;  // variant 6
  bool assignsMask = false;  // variant 7
};
// The settings of variant 1..7 (others: variant 3's).
ListHostVariant listHostVariant(int variant);

class ListHost : public Clip {
 public:
  // window: the mask's rectangle in the host's coordinates before the set-up grows it.
  ListHost(TweenEngine& tweens, std::string name, int variant, Rect window);
  ~ListHost() override;

  // The set-up, once, when the host is first shown: grows `_mask` by 2 x offSetY, moves a top
  // host up by offSetY + offSetiPhoneX (variant 6's buttons down by the same), configures the
  // scroller, settles it, and starts listening to touches.
  void setUp(Stage& stage, const LayoutOffsets& layout);

  Clip& content() { return *content_; }
  DisplayObject& maskWindow() { return *mask_; }
  KineticScroller& scroller() { return scroller_; }
  bool mouseOver() const { return mouseOver_; }
  bool isBeingDragged() const { return scroller_.isBeingDragged(); }
  int variant() const { return variant_; }
  const ListHostVariant& settings() const { return settings_; }

  // Filling: adds a row directly below the rows already there (y = content height + gap) and
  // stretches a background `sfn` (when it is the content's first child) to the new height.
  void addRow(const DisplayPtr& row, double gap = 0);
  // Removes every row; a background `sfn` that is the first child stays.
  void clearRows();
  // Editing in place, for a list that follows its data one row at a time: the other rows keep
  // their place, a finger on one of them and the scroll position. The caller places the rows
  // itself (their y) and then stretches the background to their bottom.
  // index counts the rows only (a background `sfn` that is the first child comes before them).
  void insertRow(const DisplayPtr& row, int index);
  void removeRow(DisplayObject& row);
  // A background `sfn` (when it is the content's first child) to the given height, at least 1.
  void stretchBackgroundTo(double bottom);
  // Scroll to top (0 %) in 0.3 s.
  void scrollToTop() { scroller_.scrollToPercent(0); }

 private:
  void stretchBackground();
  bool hasBackground() const;

  int variant_;
  ListHostVariant settings_;
  std::shared_ptr<Clip> content_;   // `_content`
  std::shared_ptr<Picture> mask_;   // `_mask`
  KineticScroller scroller_;        // `_scroller`
  bool mouseOver_ = false;          // `_mouseOver`
  bool setUpDone_ = false;
  Stage* stage_ = nullptr;
  ListenerId moveListener_ = 0;
  ListenerId releaseListener_ = 0;
};

// The list host that holds `row` (its nearest ancestor host), or nullptr.
ListHost* enclosingListHost(const DisplayObject& row);
// The drag rule: true when the row's list is being dragged, so its tap must be ignored.
bool tapEndsDrag(const DisplayObject& row);

}  // namespace tarvola::ui
