#include "ui/list_host.h"

#include "assets/art/art.h"
#include "assets/art/pictures.h"

namespace tarvola::ui {

// The braces fill bottomMargin, movesToTop, friendsForm and assignsMask in that order, so
// reordering the struct's fields changes every variant.
ListHostVariant listHostVariant(int variant) {
  switch (variant) {
    case 1: return {200, false, false, false};
    case 2: return {170, false, false, false};
    case 4: return {0, true, false, false};
    case 5: return {200, true, false, false};
    case 6: return {200, true, true, false};
    case 7: return {0, false, false, true};
    default: return {0, false, false, false};
  }
}

ListHost::ListHost(TweenEngine& tweens, std::string name, int variant, Rect window)
    : Clip(std::move(name)), variant_(variant), settings_(listHostVariant(variant)), scroller_(tweens) {
  // The window draws nothing: it only bounds what shows.
  mask_ = std::make_shared<Picture>(window.width, window.height, [](cairo_t*, double, double) {});
  mask_->name = "_mask";
  mask_->x = window.x;
  mask_->y = window.y;
  mask_->touchEnabled = false;
  content_ = std::make_shared<Clip>("_content");
  content_->x = window.x;
  content_->y = window.y;
  addChild(mask_);
  addChild(content_);
  // The content gets a plain pointer; mask_ keeps the window alive beside it.
  content_->setMask(mask_.get());

  content_->addTouchListener(TouchPhase::Down, [this](TouchEvent& e) {
    // A second touch going down during a gesture is ignored, so the scroller keeps the starting
    // point of the first.
    if (mouseOver_) return;
    scroller_.touchDown(e.stagePoint);
    mouseOver_ = true;
  });
  // The mouse wheel and the touchpad scroll the list as a drag would, inside its bounds.
  content_->onWheel = [this](double dy) { return scroller_.scrollBy(dy); };

  if (settings_.friendsForm) {
    auto add = std::make_shared<Button>("cmdAddAmico");
    add->frame(1)->addChild(art::iconPicture(art::Icon::Plus, 64, false));
    add->x = window.x + 20;
    add->y = window.y + window.height + 16;
    addChild(add);
    auto requests = std::make_shared<Button>("cmdRichieste");
    requests->frame(1)->addChild(art::iconPicture(art::Icon::Friends, 64, false));
    requests->x = window.x + 100;
    requests->y = window.y + window.height + 16;
    addChild(requests);
    auto close = std::make_shared<Button>("cmdChiudi");
    close->frame(1)->addChild(art::iconPicture(art::Icon::Close, 64, false));
    close->x = window.x + window.width - 84;
    close->y = window.y + window.height + 16;
    // Closing only hides the host; its rows, scroll position and stage listeners stay.
    close->onTap = [this](Button&) { visible = false; };
    addChild(close);
  }
}

// Both stage listeners capture this, so they have to go before the host does. stage_ is null when
// setUp never ran; otherwise the stage must still exist here.
ListHost::~ListHost() {
  if (stage_) {
    stage_->removeTouchListener(moveListener_);
    stage_->removeTouchListener(releaseListener_);
  }
}

void ListHost::setUp(Stage& stage, const LayoutOffsets& layout) {
  // A second run would grow the window and shift the host again, and register a second pair of
  // listeners.
  if (setUpDone_) return;
  setUpDone_ = true;
  stage_ = &stage;
  // This comes before setBounds, which reads the grown height. With a window 600 high, offSetY 50
  // and variant 1, the mask becomes 700 and the scroll bounds 500 high.
  mask_->resize(mask_->boxWidth(), mask_->boxHeight() + 2 * layout.offSetY);
  if (settings_.movesToTop) y -= layout.offSetY + layout.offSetiPhoneX;
  // The buttons are children of the host, so moving them down by the amount it moved up keeps them
  // in place on the screen.
  if (settings_.friendsForm) {
    for (const char* name : {"cmdAddAmico", "cmdRichieste", "cmdChiudi"}) {
      if (DisplayObject* b = getChildByName(name)) b->y += layout.offSetY + layout.offSetiPhoneX;
    }
  }
  scroller_.setContent(content_);
  scroller_.setBounds({mask_->x, mask_->y, 640, mask_->boxHeight() - settings_.bottomMargin});
  scroller_.settle();
  moveListener_ = stage.addTouchListener(TouchPhase::Move, [this](TouchEvent& e) {
    if (mouseOver_) scroller_.touchMove(e.stagePoint);
  });
  // Listening on the stage ends the gesture even when the finger has left the content.
  releaseListener_ = stage.addTouchListener(TouchPhase::Release, [this](TouchEvent&) {
    if (scroller_.isTracking()) scroller_.release();
    mouseOver_ = false;
  });
}

void ListHost::addRow(const DisplayPtr& row, double gap) {
  const Rect bounds = content_->getBounds();
  const double height = content_->numChildren() == 0 ? 0 : bounds.bottom();
  DisplayObject* first = content_->childAt(0);
  // A lone background has a height of its own, which must not push the first row down. With gap 5
  // and rows 80 high, the first row lands at 5 and the second at 85 + 5 = 90.
  const bool onlyBackground = first && first->name == "sfn" && content_->numChildren() == 1;
  row->y = (onlyBackground ? 0 : height) + gap;
  content_->addChild(row);
  stretchBackground();
}

void ListHost::clearRows() {
  DisplayObject* first = content_->childAt(0);
  content_->removeChildrenFrom(first && first->name == "sfn" ? 1 : 0);
  stretchBackground();
}

void ListHost::insertRow(const DisplayPtr& row, int index) {
  content_->addChildAt(row, index + (hasBackground() ? 1 : 0));
}

void ListHost::removeRow(DisplayObject& row) {
  if (row.parent() == content_.get()) content_->removeChild(&row);
}

bool ListHost::hasBackground() const {
  const DisplayObject* first = content_->childAt(0);
  return first && first->name == "sfn" && dynamic_cast<const Picture*>(first);
}

void ListHost::stretchBackground() {
  if (!hasBackground()) return;
  double bottom = 0;
  for (int i = 1; i < content_->numChildren(); ++i) {
    bottom = std::max(bottom, content_->childAt(i)->getBounds(content_.get()).bottom());
  }
  stretchBackgroundTo(bottom);
}

void ListHost::stretchBackgroundTo(double bottom) {
  if (!hasBackground()) return;
  auto* sfn = static_cast<Picture*>(content_->childAt(0));
  sfn->resize(sfn->boxWidth(), std::max(1.0, bottom));
}

// The climb starts at the parent, so a host passed in as the row does not find itself.
ListHost* enclosingListHost(const DisplayObject& row) {
  for (DisplayObject* o = row.parent(); o; o = o->parent()) {
    if (auto* host = dynamic_cast<ListHost*>(o)) return host;
  }
  return nullptr;
}

bool tapEndsDrag(const DisplayObject& row) {
  const ListHost* host = enclosingListHost(row);
  // A row outside any list gives false, so its tap counts.
  return host && host->isBeingDragged();
}

}  // namespace tarvola::ui
