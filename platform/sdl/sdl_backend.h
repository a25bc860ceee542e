#pragma once
// The SDL2 display back-end: draws a Stage with SDL's renderer, takes mouse, keyboard and window
// events, and writes frames to PNG files.
//
// Drawing: pictures are drawn with Cairo into textures and text with SDL_ttf (Bebas Neue and
// DejaVu Sans, found with fontconfig or at the Debian paths), both cached per object until the
// object's content changes. Transforms are drawn as position, scale and rotation (a skew from
// non-uniform scales under rotation is approximated). Masks clip to their axis-aligned bounds.
//
// Window mode: a resizable window (640 x 960 pixels by default, or fitted to the display) shows
// the stage scaled to its width
// and centred vertically, the bands above and below belonging to the stage (layout offsets);
// wider windows are pillar-boxed. Offscreen mode: no window at all; a software renderer draws
// into a memory surface of the screen size (works with SDL_VIDEODRIVER=offscreen or dummy, and
// without any display or GPU).
//
// Input (pumpEvents): left mouse button down/motion/up -> touchDown/touchMove/touchRelease in
// stage units; text input -> the focused field (text input is on only while a field has focus);
// Escape and the Android Back key -> keyDown(Key::Back), and when no listener consumes it the
// app is left as on a phone (quitRequested()); Enter and Backspace -> keyDown; the mouse wheel and
// the touchpad's two-finger scroll -> Stage::wheel under the pointer; minimise and restore ->
// deactivate and activate; closing the window -> closing() and quitRequested().
//
// No display: window mode refuses to run on SDL's offscreen or dummy video driver unless
// SDL_VIDEODRIVER asks for it (as the tests do), so that a game started without a desktop session
// says so instead of playing in an invisible window.
#include <memory>
#include <string>

#include "platform/display/backend.h"
#include "platform/sdl/window_size.h"

namespace tarvola {

struct SdlBackendOptions {
  bool offscreen = false;  // no window: render into memory only
  int width = 640;         // window or surface pixels
  int height = 960;
  // Window mode: open at the largest size of this shape (width / height) that fits the usable
  // area of the display, or at `remembered` while that still fits (window_size.h); 0: width x
  // height as given.
  double fitAspect = 0;
  std::optional<PixelSize> remembered = {};
  std::string title = "Tarvola";
  // The device the app believes it runs on (--device WxH@DPI); default: the window size.
  std::optional<ScreenSize> device = {};
};

class SdlBackend final : public DisplayBackend {
 public:
  // Initialises SDL video (window mode) and SDL_ttf. On failure ok() is false and error() says
  // why; render() and renderToPng() then do nothing and fail.
  explicit SdlBackend(SdlBackendOptions options = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool ok() const;
  const std::string& error() const;

  const TextMetrics& textMetrics() const override;
  ScreenSize screenSize() const override;
  void render(Stage& stage) override;
  bool renderToPng(Stage& stage, const std::string& path, std::string* error = nullptr) override;

  // Handles every pending SDL event, feeding the stage. Returns false once the app should quit.
  bool pumpEvents(Stage& stage);
  bool quitRequested() const;
  // Leaves the app as closing the window does (Stage::closing(), then quitRequested()).
  void requestQuit(Stage& stage);
  // True once since the window was uncovered, resized or restored: its pixels must be drawn again
  // even though the stage has not changed.
  bool takeRedrawRequest();
  // False while the window is minimised (nothing is drawn then).
  bool shown() const;
  // The window's size in window coordinates (what the next run opens at); the surface's offscreen.
  PixelSize windowSize() const;
  // The refresh rate of the window's display in Hz (60 when unknown or offscreen).
  int refreshRate() const;
  // The pixel (0xAARRGGBB) at (x, y) of the last rendered frame; 0 outside. For tests.
  uint32_t pixelAt(int x, int y) const;
  // Where the stage sits in the window or surface.
  StageViewport viewport() const;
  // Which font files were found ("" when missing: text then falls back to the other face).
  std::string fontPath(const std::string& family, bool bold) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvola
