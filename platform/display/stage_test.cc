// The stage: touch bubbling, button taps, text focus and input, keys and lifecycle.
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "platform/display/test_box.h"

namespace tarvola {
namespace {

// The stage keeps a reference to the metrics, so metrics is declared first: it is built before the
// stage and destroyed after it.
class StageTest : public ::testing::Test {
 protected:
  ApproximateTextMetrics metrics;
  Stage stage{metrics};
};

// The touch at (10, 10) lands on the row and climbs to its parent. The release at (500, 500) hits
// nothing, so the bubbling chain is empty and only the stage listener hears it.
TEST_F(StageTest, TouchesBubbleToAncestorsThenTheStage) {
  auto content = stage.root().addChild(DisplayObject::make<DisplayObject>("_content"));
  auto row = content->addChild(box("row", 100, 50));
  std::vector<std::string> heard;
  row->addTouchListener(TouchPhase::Down, [&](TouchEvent& e) {
    heard.push_back("row");
    EXPECT_EQ(e.target, row);
    EXPECT_EQ(e.currentTarget, row);
  });
  content->addTouchListener(TouchPhase::Down, [&](TouchEvent& e) {
    heard.push_back("content");
    EXPECT_EQ(e.target, row);
  });
  stage.addTouchListener(TouchPhase::Down, [&](TouchEvent&) { heard.push_back("stage"); });
  stage.addTouchListener(TouchPhase::Release, [&](TouchEvent& e) {
    heard.push_back("release");
    EXPECT_EQ(e.target, nullptr);  // released outside everything
  });
  stage.touchDown({10, 10});
  stage.touchRelease({500, 500});
  EXPECT_EQ(heard, (std::vector<std::string>{"row", "content", "stage", "release"}));
  EXPECT_DOUBLE_EQ(stage.lastReleaseY(), 500);
}

// stopPropagation ends the walk over the ancestors, but the stage listeners are called after that
// loop whatever its outcome. A scroller hosted on the stage relies on this to end its gesture.
TEST_F(StageTest, StoppedBubblingStillReachesTheStage) {
  auto row = stage.root().addChild(box("row", 100, 50));
  bool stageHeard = false;
  row->addTouchListener(TouchPhase::Release, [](TouchEvent& e) { e.stopPropagation(); });
  stage.addTouchListener(TouchPhase::Release, [&](TouchEvent&) { stageHeard = true; });
  stage.tapAt({5, 5});
  EXPECT_TRUE(stageHeard);
}

TEST_F(StageTest, AButtonTapsOnlyWhenReleasedOnIt) {
  auto button = stage.root().addChild(DisplayObject::make<Button>("cmdLogin"));
  // The face gives the button an area to hit. Whichever of the two the hit test returns,
  // enclosingButton climbs from there to the button.
  button->frame(1)->addChild(box("face", 100, 40));
  int taps = 0;
  button->onTap = [&](Button&) { ++taps; };
  struct Case {
    const char* what;
    Point down, release;
    bool enabled;
    int taps;
  } cases[] = {
      {"down and up on it", {10, 10}, {20, 20}, true, 1},
      {"released elsewhere", {10, 10}, {300, 300}, true, 0},
      {"pressed elsewhere, released on it", {300, 300}, {10, 10}, true, 0},
      {"disabled", {10, 10}, {10, 10}, false, 0},
  };
  for (auto& c : cases) {
    taps = 0;
    button->enabled = c.enabled;
    stage.touchDown(c.down);
    // This move crosses the face in every case. It must not change the outcome, since only
    // touchDown chooses the pressed button: the third case passes over the button and is released
    // on it, yet gives no tap.
    stage.touchMove({50, 30});
    stage.touchRelease(c.release);
    EXPECT_EQ(taps, c.taps) << c.what;
    // The pressed state ends with the touch, also when the release lands elsewhere.
    EXPECT_FALSE(button->pressed()) << c.what;
  }
  button->enabled = true;
  EXPECT_TRUE(stage.tapObject(button));
  EXPECT_EQ(taps, 1);
  auto cover = stage.root().addChild(box("cover", 640, 960));  // a dialog above it
  // The cover was added later and so lies above: the hit at the button's centre is now the cover,
  // and tapObject returns false without sending a touch.
  EXPECT_FALSE(stage.tapObject(button));
  cover->removeFromParent();
}

TEST_F(StageTest, HandlersMayDestroyWhatTheyWereCalledOn) {
  auto screen = stage.root().addChild(DisplayObject::make<DisplayObject>("screen"));
  auto button = screen->addChild(DisplayObject::make<Button>("cmdIndietro"));
  button->frame(1)->addChild(box("face", 100, 40));
  button->addTouchListener(TouchPhase::Release, [&](TouchEvent&) {});
  bool ran = false;
  button->onTap = [&](Button&) {
    ran = true;
    // Takes the button out of the tree while its own tap is running. touchRelease still holds it
    // by shared pointer, so the call returns into a live object.
    stage.root().removeChildren();  // leaving the screen discards its controls
  };
  button = nullptr;
  screen = nullptr;
  stage.tapAt({5, 5});
  EXPECT_TRUE(ran);
  EXPECT_EQ(stage.root().numChildren(), 0);
}

TEST_F(StageTest, TouchingAnEditableFieldFocusesItForTyping) {
  auto field = stage.makeTextField("txtUtente");
  stage.root().addChild(field);
  field->setBoxSize(200, 40);
  field->editable = true;
  field->setRestrict("a-z 0-9");
  field->maxChars = 6;
  int changes = 0;
  field->onChange = [&](TextField&) { ++changes; };
  // Without a focus typeText returns early, so this adds nothing to the change count either.
  stage.typeText("ignored");  // no focus yet
  EXPECT_EQ(field->text(), "");
  stage.tapAt({10, 10});
  EXPECT_EQ(stage.focus(), field.get());
  stage.typeText("Anna_!9 xyz");
  // The capital A arrives as a, while the underscore and the exclamation mark are refused. That
  // leaves "anna9 xyz", which maxChars cuts to six characters, the space being the sixth.
  EXPECT_EQ(field->text(), "anna9 ");
  stage.keyDown(Key::Backspace);
  EXPECT_EQ(field->text(), "anna9");
  // One change for the whole typed string, however many characters it had, and one for the
  // Backspace.
  EXPECT_EQ(changes, 2);
  stage.tapAt({400, 400});  // elsewhere
  EXPECT_EQ(stage.focus(), nullptr);
}

TEST_F(StageTest, EnterAndFocusNotifications) {
  auto chat = stage.makeTextField("txt");
  stage.root().addChild(chat);
  chat->editable = true;
  chat->setMultiline(true);
  std::vector<TextField*> focusLog;
  stage.onFocusChange = [&](TextField* f) { focusLog.push_back(f); };
  int entered = 0;
  chat->onEnter = [&](TextField&) { ++entered; };
  stage.setFocus(chat.get());
  stage.typeText("ciao");
  stage.keyDown(Key::Enter);
  stage.typeText("a tutti");
  // keyDown itself typed the line break, because the field is multiline; onEnter only counts.
  EXPECT_EQ(chat->text(), "ciao\na tutti");
  EXPECT_EQ(entered, 1);
  chat->removeFromParent();
  // Drops the last owner, as the tree let go of the field in the line before. The stage's focus is
  // a weak pointer, so it now reads as nullptr.
  chat = nullptr;  // the screen was left: the focus does not keep the field alive
  EXPECT_EQ(stage.focus(), nullptr);
  stage.typeText("x");  // harmless
  stage.setFocus(nullptr);
  // The single entry is the first setFocus. The later setFocus(nullptr) finds the focus already
  // empty and returns before notifying.
  ASSERT_EQ(focusLog.size(), 1u);  // explicit changes are notified; a destroyed field just ends
}

// The first listener goes after one call and must not make the second miss its turn: two taps give
// counts of 1 and 2. The ids are captured by reference because they are known only once the
// listener has been added.
TEST_F(StageTest, ListenersMayRemoveThemselvesWhileRunning) {
  auto row = stage.root().addChild(box("row", 100, 50));
  int first = 0, second = 0;
  ListenerId id = 0;
  id = row->addTouchListener(TouchPhase::Down, [&](TouchEvent&) {
    ++first;
    row->removeTouchListener(id);
  });
  row->addTouchListener(TouchPhase::Down, [&](TouchEvent&) { ++second; });
  ListenerId stageId = 0;
  stageId = stage.addTouchListener(TouchPhase::Down, [&](TouchEvent&) { stage.removeTouchListener(stageId); });
  stage.tapAt({5, 5});
  stage.tapAt({5, 5});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

// The listener with priority 500 is added second but runs first, and its preventDefault keeps the
// other from hearing Back. Once it is removed, the remaining listener runs and keyDown returns
// false.
TEST_F(StageTest, BackKeyListenersRunByPriorityUntilOneConsumes) {
  std::vector<int> order;
  stage.addKeyListener([&](KeyEvent&) { order.push_back(0); }, 0);
  ListenerId high = stage.addKeyListener(
      [&](KeyEvent& e) {
        order.push_back(500);
        if (e.key == Key::Back) e.preventDefault();
      },
      500);
  EXPECT_TRUE(stage.keyDown(Key::Back));
  EXPECT_EQ(order, (std::vector<int>{500}));
  stage.removeKeyListener(high);
  order.clear();
  EXPECT_FALSE(stage.keyDown(Key::Back));  // nobody consumed: the platform default applies
  EXPECT_EQ(order, (std::vector<int>{0}));
}

TEST_F(StageTest, LifecycleListeners) {
  std::vector<std::string> log;
  stage.addLifecycleListener(LifecycleEvent::Deactivate, [&] { log.push_back("deactivate"); });
  stage.addLifecycleListener(LifecycleEvent::Activate, [&] { log.push_back("activate"); });
  stage.addLifecycleListener(LifecycleEvent::Closing, [&] { log.push_back("closing"); });
  stage.deactivate();
  EXPECT_FALSE(stage.active());
  stage.activate();
  stage.closing();
  // Each call ran just the listeners of its own event, so the log follows the order of the calls,
  // not that of registration.
  EXPECT_EQ(log, (std::vector<std::string>{"deactivate", "activate", "closing"}));
}

// At 1080 x 1920 the width sets the scale, 1080 / 640 = 1.6875 pixels per unit. The design then
// takes 960 x 1.6875 = 1620 pixels, and the 300 left over are 177.8 units, half of them (88.9)
// above it. At 1536 x 2048 the height sets the scale instead, so no band remains above or below.
TEST(LayoutOffsets, FollowTheScreenShape) {
  struct Case {
    ScreenSize screen;
    double offSetY, molY, offSetiPhoneX;
  } cases[] = {
      {{640, 960}, 0, 1, 0},                 // the design itself
      {{1080, 1920}, (1920 - 1620) * 640.0 / 1080 / 2, 640.0 / 1080, 0},  // 16:9 phone
      {{1536, 2048}, 0, 960.0 / 2048, 0},    // a tablet, wider than 2:3
      {{1125, 2436}, (2436 - 1687.5) * 640.0 / 1125 / 2, 640.0 / 1125, -40},  // tall
  };
  for (auto& c : cases) {
    LayoutOffsets o = computeLayoutOffsets(c.screen, isTallScreen(c.screen));
    EXPECT_NEAR(o.offSetY, c.offSetY, 1e-9) << c.screen.width << "x" << c.screen.height;
    EXPECT_NEAR(o.molY, c.molY, 1e-12);
    EXPECT_EQ(o.offSetiPhoneX, c.offSetiPhoneX);
  }
  // The viewport puts the design in the middle with the same bands.
  StageViewport v = StageViewport::forScreen(1080, 1920);
  LayoutOffsets o = computeLayoutOffsets({1080, 1920}, false);
  // originY is in pixels, so dividing by the scale gives stage units to compare with offSetY.
  EXPECT_NEAR(v.originY / v.scale, o.offSetY, 1e-9);
  Point p = v.screenToStage(540, 0);
  EXPECT_NEAR(p.x, 320, 1e-9);
  // Pixel row 0 lies above the design by one band, about 88.9 units, hence the negative y; pixel
  // 540 is half of 1080 and maps to half of 640.
  EXPECT_NEAR(p.y, -o.offSetY, 1e-9);
}

}  // namespace
}  // namespace tarvola
