#pragma once
// What the interface services need from the App, handed to them as references: the loop and the
// tweens they animate on, the stage they draw on, the store that holds the sound and vibration
// switches, the audio and haptic devices, the layout offsets and a few facts of the App.
#include <functional>

#include "platform/audio.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"
#include "platform/haptics.h"
#include "platform/local_store.h"

namespace tarvola::ui {

struct UiContext {
  EventLoop& loop;
  TweenEngine& tweens;
  Stage& stage;
  LocalStore& store;
  Audio& audio;
  Haptics& haptics;
  const LayoutOffsets& layout;  // the App's offSetY, molY, offSetiPhoneX (set at start-up)
  const bool& IOS;              // the App's platform flag
  std::function<int()> screen;  // the App's current screen number (0 on the start-up screen)

  const TextMetrics& metrics() const { return stage.textMetrics(); }
};

}  // namespace tarvola::ui
