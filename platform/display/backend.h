#pragma once
// The display back-end: what turns a Stage into pixels and real input into stage calls.
//
// The headless back-end draws nothing and is what the tests and TestWorld use; it still offers
// text metrics (a fixed approximation) and a device screen size, so layout code runs unchanged.
// The SDL2 back-end (platform/sdl/sdl_backend.h) opens a window or renders offscreen.
//
// Layout offsets: the 640 x 960 design is scaled to the screen's width and centred vertically.
// computeLayoutOffsets() gives the app's `offSetY`, `molY` and `offSetiPhoneX` for a screen of
// W x H pixels; StageViewport maps between screen pixels and stage units with the same rule.
#include <string>

#include "platform/display/stage.h"
#include "platform/display/text.h"

namespace tarvola {

struct ScreenSize {
  int width = 640;   // pixels
  int height = 960;  // pixels
  double dpi = 160;
};

struct LayoutOffsets {
  double offSetY = 0;        // stage units added above (and below) the design
  double molY = 1;           // screen pixels -> stage units
  double offSetiPhoneX = 0;  // -40 on a tall screen
};

// The tall-screen test: shorter side / longer side < 0.562.
bool isTallScreen(const ScreenSize& screen);
// The layout offsets of a screen (tall: the result of isTallScreen, passed separately so the app
// can apply its own device test).
LayoutOffsets computeLayoutOffsets(const ScreenSize& screen, bool tall);

// Where the stage sits on a screen of the given pixels: stage point (sx, sy) shows at
// (originX + sx * scale, originY + sy * scale). Wider than 2:3 screens are pillar-boxed.
struct StageViewport {
  double scale = 1;
  double originX = 0;
  double originY = 0;
  static StageViewport forScreen(int widthPx, int heightPx);
  Point screenToStage(double px, double py) const {
    return {(px - originX) / scale, (py - originY) / scale};
  }
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Metrics for the text fields of stages shown by this back-end.
  virtual const TextMetrics& textMetrics() const = 0;
  // The device screen the app believes it runs on (the layout offsets are computed from it).
  virtual ScreenSize screenSize() const = 0;
  // Draws one frame of the stage (headless: nothing).
  virtual void render(Stage& stage) = 0;
  // Draws the stage offscreen and writes it as a PNG file. Returns false with a reason in
  // `error` when it cannot (headless: always).
  virtual bool renderToPng(Stage& stage, const std::string& path, std::string* error = nullptr) = 0;
};

class HeadlessBackend final : public DisplayBackend {
 public:
  explicit HeadlessBackend(ScreenSize screen = {}) : screen_(screen) {}
  const TextMetrics& textMetrics() const override { return metrics_; }
  ScreenSize screenSize() const override { return screen_; }
  void render(Stage&) override { ++framesRendered_; }
  bool renderToPng(Stage&, const std::string&, std::string* error) override;
  int framesRendered() const { return framesRendered_; }

 private:
  ScreenSize screen_;
  ApproximateTextMetrics metrics_;
  int framesRendered_ = 0;
};

}  // namespace tarvola
