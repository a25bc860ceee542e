// The SDL back-end rendering offscreen (no display needed): pixels, PNG files, the stage's
// placement in the output, text drawing, and window input through SDL's offscreen video driver.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/display/display.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"

namespace tarvola {
namespace {

// Paints the box size handed to the callback (bw, bh), not the captured arguments, in one flat
// colour. `rgb` is 0xRRGGBB and `alpha` goes to Cairo as given, so an alpha of 1 hides whatever
// lies beneath.
std::shared_ptr<Picture> filled(double w, double h, uint32_t rgb, double alpha = 1) {
  return DisplayObject::make<Picture>(w, h, [rgb, alpha](cairo_t* cr, double bw, double bh) {
    Color c = Color::rgb(rgb, alpha);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_rectangle(cr, 0, 0, bw, bh);
    cairo_fill(cr);
  });
}

// Drops the top byte of a 0xAARRGGBB pixel, so that the checks compare colour alone.
uint32_t rgbOf(uint32_t argb) { return argb & 0xffffff; }

// Compares blue, green and red separately, because a rounding step in one channel can be a big
// step in the whole integer: 0x800080 and 0x7f007f differ by 65537, yet by only 1 in each channel.
// The alpha byte is ignored.
bool near(uint32_t a, uint32_t b, int tolerance = 6) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
  return true;
}

TEST(SdlOffscreen, DrawsPicturesWithAlphaTintMasksAndOrder) {
  // The surface is as large as the stage, so one stage unit is one pixel and the coordinates below
  // can be read straight off the layout.
  SdlBackend backend({.offscreen = true, .width = 640, .height = 960});
  ASSERT_TRUE(backend.ok()) << backend.error();
  Stage stage(backend.textMetrics());
  // Added first, so it lies under everything else: wherever something must not be drawn, the check
  // looks for this blue.
  stage.root().addChild(filled(640, 960, 0x0000ff));
  auto red = stage.root().addChild(filled(100, 100, 0xff0000));
  red->x = 200;
  // Half of 255 red over the remaining half of 255 blue gives about 0x80 in both channels.
  red->alpha = 0.5;
  auto dark = stage.root().addChild(filled(100, 100, 0xffffff));
  dark->x = 400;
  // The tint multiplies the picture's colour: 0xff white times 0x80/0xff leaves 0x80.
  dark->tint = Color::rgb(0x808080);
  auto hidden = stage.root().addChild(filled(100, 100, 0x00ff00));
  hidden->y = 200;
  hidden->visible = false;
  // A masked list whose second row lies outside its window.
  auto window = DisplayObject::make<Picture>(640, 100, nullptr);
  // This picture has no draw function and serves only as the mask's shape, which lets rows 400 to
  // 500 through.
  window->y = 400;
  stage.root().addChild(window);
  auto list = stage.root().addChild(DisplayObject::make<DisplayObject>());
  list->y = 400;
  list->setMask(window.get());
  list->addChild(filled(640, 100, 0xffff00));
  auto outside = list->addChild(filled(640, 100, 0xffff00));
  // Stage rows 500 to 600, just below the mask, so the probe at (50, 550) sees yellow if clipping
  // fails.
  outside->y = 100;
  // Rotation around the picture's centre.
  auto turned = stage.root().addChild(filled(200, 20, 0xffffff));
  // The origin is the centre of the 200 x 20 bar and lands on (320, 800). After the quarter turn
  // the bar covers x 310 to 330 and y 700 to 900; unturned it would cover x 220 to 420 and so the
  // probe at (400, 800).
  turned->setOrigin(100, 10);
  turned->x = 320;
  turned->y = 800;
  turned->rotation = 90;

  backend.render(stage);
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(50, 50)), 0x0000ff));
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(250, 50)), 0x800080, 8));  // half red over blue
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(450, 50)), 0x808080, 8));  // tinted white
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(50, 250)), 0x0000ff));     // invisible: not drawn
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(50, 450)), 0xffff00));     // inside the window
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(50, 550)), 0x0000ff));     // clipped away
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(320, 890)), 0xffffff));    // turned upright
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(400, 800)), 0x0000ff));
  // Still for a few frames, it is drawn from a raster made already turned: the same pixels.
  for (int i = 0; i < 3; ++i) backend.render(stage);
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(320, 890)), 0xffffff));
  // Five pixels inside the upper end at y = 700; the probe at y = 690 lies ten pixels beyond it,
  // so together they catch a raster that is shifted or of the wrong length.
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(320, 705)), 0xffffff));
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(400, 800)), 0x0000ff));
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(320, 690)), 0x0000ff));

  // Changing the drawn look redraws; a removed object disappears.
  red->removeFromParent();
  backend.render(stage);
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(250, 50)), 0x0000ff));
}

TEST(SdlOffscreen, ClipFramesAndPressedButtons) {
  SdlBackend backend({.offscreen = true, .width = 640, .height = 960});
  ASSERT_TRUE(backend.ok()) << backend.error();
  Stage stage(backend.textMetrics());
  auto look = stage.root().addChild(DisplayObject::make<Clip>("_conn", 2));
  look->frame(1)->addChild(filled(50, 50, 0x00ff00));
  look->frame(2)->addChild(filled(50, 50, 0xff0000));
  auto button = stage.root().addChild(DisplayObject::make<Button>("cmdGioca"));
  button->frame(1)->addChild(filled(100, 100, 0xffffff));
  button->y = 100;
  // No frame has been chosen yet, so this also checks that a clip starts on frame 1.
  backend.render(stage);
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(25, 25)), 0x00ff00));
  look->gotoAndStop(2);
  stage.touchDown({50, 150});  // held down: drawn darker
  backend.render(stage);
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(25, 25)), 0xff0000));
  // Only the blue channel is read, and anything below 0xf0 passes: the test asks for a visible
  // darkening of white, not for an exact shade.
  EXPECT_LT(backend.pixelAt(50, 150) & 0xff, 0xf0u);
  stage.touchRelease({50, 150});
  backend.render(stage);
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(50, 150)), 0xffffff));
}

// A short square wave stands in for the app's sounds (made in assets/, above this layer).
Pcm beep(Sound) {
  Pcm pcm;
  // Lasts a twentieth of a second and changes sign every 50 samples. At a rate of 44100, for
  // example, that is 2205 samples of a 441 Hz tone.
  for (int i = 0; i < pcm.sampleRate / 20; ++i) pcm.samples.push_back((i / 50) % 2 ? 8000 : -8000);
  return pcm;
}

TEST(SdlAudioDevice, PlaysEverySoundThroughTheMixer) {
  // Must come before SdlAudio opens the device, since SDL reads the driver name then. The last
  // argument replaces a value already set in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio(beep);
  if (!audio.ok()) GTEST_SKIP() << audio.error();
  // The cast relies on the sounds being numbered from 0 to kSoundCount - 1 without gaps.
  for (int i = 0; i < kSoundCount; ++i) EXPECT_GE(audio.play(static_cast<Sound>(i)), 0) << i;
  int ch = audio.play(Sound::sTimerScadendo);
  audio.stop(ch);
  // No successful play() above may return -1, so this checks that stop() takes a value that is not
  // one of those channels.
  audio.stop(-1);
  audio.stopAll();
  SdlAudio second(beep);  // a second App in the same process shares the device
  EXPECT_TRUE(second.ok());
}

TEST(SdlOffscreen, BadValuesDrawNothingAndNeverCrash) {
  SdlBackend backend({.offscreen = true, .width = 64, .height = 96});
  ASSERT_TRUE(backend.ok()) << backend.error();
  Stage stage(backend.textMetrics());
  stage.root().addChild(filled(640, 960, 0x0000ff));
  const double nan = std::nan("");
  stage.root().addChild(filled(nan, 1e12, 0xff0000));
  auto lost = stage.root().addChild(filled(100, 100, 0xff0000));
  // NaN fails every ordinary comparison, so a plain range check such as x < 0 does not catch it.
  lost->x = nan;
  lost->rotation = 1e300;
  auto huge = stage.root().addChild(filled(100, 100, 0xff0000));
  // At the stage's origin and this scale the square would cover the whole output, so the blue
  // pixel checked at the end shows that it was left out.
  huge->scaleX = huge->scaleY = 1e9;
  auto field = stage.makeTextField();
  stage.root().addChild(field);
  field->setBoxSize(1e12, nan);
  // The bytes 0xff and 0xfe never occur in valid UTF-8.
  field->setText("\xff\xfe broken");
  // A clip without frames, asked for one far past the end.
  auto clip = stage.root().addChild(DisplayObject::make<Clip>("c", 0));
  clip->gotoAndStop(1000);
  backend.render(stage);
  EXPECT_TRUE(near(rgbOf(backend.pixelAt(5, 5)), 0x0000ff));
}

TEST(SdlOffscreen, TheStageIsScaledAndCentredInTheOutput) {
  // The expected points follow from the scale and the bands. 320 / 640 halves 150 to 75. At 640 x
  // 1136 the scale is 1 and each band is (1136 - 960) / 2 = 88 high, so y = 150 + 88 = 238. At 960
  // x 960 the height limits the scale to 1 and each side bar is (960 - 640) / 2 = 160 wide, so x =
  // 150 + 160 = 310.
  struct Case {
    int w, h;
    int px, py;  // where stage point (150, 150) lands
  } cases[] = {
      {320, 480, 75, 75},     // half size
      {640, 1136, 150, 238},  // taller: bands above and below
      {960, 960, 310, 150},   // wider: pillar-boxed
  };
  for (auto& c : cases) {
    SdlBackend backend({.offscreen = true, .width = c.w, .height = c.h});
    ASSERT_TRUE(backend.ok()) << backend.error();
    Stage stage(backend.textMetrics());
    // Centred on (150, 150), which leaves a margin around the probed pixel: 5 pixels on each side
    // even at half size.
    auto box = stage.root().addChild(filled(20, 20, 0xff0000));
    box->x = 140;
    box->y = 140;
    backend.render(stage);
    EXPECT_TRUE(near(rgbOf(backend.pixelAt(c.px, c.py)), 0xff0000)) << c.w << "x" << c.h;
    // The way back from pixels to stage units must undo the placement used for drawing, to within
    // one unit.
    Point p = backend.viewport().screenToStage(c.px, c.py);
    EXPECT_NEAR(p.x, 150, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(p.y, 150, 1) << c.w << "x" << c.h;
    EXPECT_EQ(backend.screenSize().width, c.w);
  }
}

TEST(SdlOffscreen, WritesPngFiles) {
  SdlBackend backend({.offscreen = true, .width = 320, .height = 480});
  ASSERT_TRUE(backend.ok()) << backend.error();
  Stage stage(backend.textMetrics());
  stage.root().addChild(filled(640, 960, 0x00ff00));
  std::string error;
  // Into the temporary folder: the test may run from any working directory, the source tree's too.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("sdl_offscreen_test_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(backend.renderToPng(stage, file, &error)) << error;
  SDL_Surface* s = IMG_Load(file.c_str());
  std::filesystem::remove(file);
  ASSERT_NE(s, nullptr) << IMG_GetError();
  EXPECT_EQ(s->w, 320);
  EXPECT_EQ(s->h, 480);
  SDL_FreeSurface(s);
  EXPECT_FALSE(backend.renderToPng(stage, "no/such/folder/x.png", &error));
  EXPECT_FALSE(error.empty());
  HeadlessBackend headless;
  EXPECT_FALSE(headless.renderToPng(stage, "x.png", &error));
}

TEST(SdlOffscreen, TextUsesTheInstalledFaces) {
  SdlBackend backend({.offscreen = true, .width = 640, .height = 960});
  ASSERT_TRUE(backend.ok()) << backend.error();
  // The widths of the two faces are compared below, which means nothing when one stands in for the
  // other.
  if (backend.fontPath(kFontBebas, false).empty() || backend.fontPath(kFontDejaVu, false).empty())
    GTEST_SKIP() << "fonts-bebas-neue or fonts-dejavu-core is not installed";
  const TextMetrics& m = backend.textMetrics();
  FontSpec bebas{kFontBebas, 40, false}, dejavu{kFontDejaVu, 40, false};
  EXPECT_GT(m.lineWidth(dejavu, "WWWW"), m.lineWidth(dejavu, "iiii"));
  EXPECT_LT(m.lineWidth(bebas, "ABCD"), m.lineWidth(dejavu, "ABCD"));  // a condensed face
  EXPECT_GT(m.lineHeight(dejavu), 40);

  Stage stage(backend.textMetrics());
  stage.root().addChild(filled(640, 960, 0x000000));
  auto label = stage.makeTextField("txt");
  stage.root().addChild(label);
  label->setFont(bebas);
  label->setColor(Color::rgb(0xffffff));
  label->setBoxSize(300, 60);
  // Escaping keeps "<ciao>" as literal text, while the <b> around "IO:" still works as markup.
  label->setRichText("<b>IO:</b> " + escapeMarkup("<ciao>"));
  backend.render(stage);
  // Counts bright pixels in the label's 300 x 60 box. The low limit of 100 out of 18000 shows that
  // glyphs were drawn without depending on their exact shapes; the black background contributes
  // none.
  int lit = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x)
      if ((backend.pixelAt(x, y) & 0xff) > 128) ++lit;
  EXPECT_GT(lit, 100);
}

// The window path, through SDL's offscreen video driver (no display server needed).
class SdlWindow : public ::testing::Test {
 protected:
  // The variable must be set before the back-end is built, because SDL picks its video driver on
  // initialisation. Skipping here also keeps the test body from running with a back-end that is
  // not ok.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    backend = std::make_unique<SdlBackend>(SdlBackendOptions{.offscreen = false, .width = 320, .height = 480});
    if (!backend->ok()) GTEST_SKIP() << "no offscreen video driver: " << backend->error();
  }
  // SDL copies the event into its queue, so passing the address of the parameter is fine. Nothing
  // reaches the stage until pumpEvents runs.
  void push(SDL_Event e) { SDL_PushEvent(&e); }
  // Fills the union member that belongs to the type: motion for moves, otherwise a left button
  // event for both press and release. Positions are in window pixels.
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    push(e);
  }
  std::unique_ptr<SdlBackend> backend;
};

TEST_F(SdlWindow, MouseKeysAndWindowEventsReachTheStage) {
  Stage stage(backend->textMetrics());
  auto button = stage.root().addChild(DisplayObject::make<Button>("cmdLogin"));
  // In the half-size window the button covers pixels 100 to 150 both ways, so press, move and
  // release all stay on it and count as one tap.
  button->frame(1)->addChild(filled(100, 100, 0xff0000));
  button->x = 200;
  button->y = 200;
  int taps = 0;
  button->onTap = [&](Button&) { ++taps; };
  mouse(SDL_MOUSEBUTTONDOWN, 125, 125);  // half-size window: stage (250, 250)
  mouse(SDL_MOUSEMOTION, 130, 130);
  mouse(SDL_MOUSEBUTTONUP, 130, 130);
  EXPECT_TRUE(backend->pumpEvents(stage));
  EXPECT_EQ(taps, 1);

  std::vector<std::string> log;
  stage.addLifecycleListener(LifecycleEvent::Deactivate, [&] { log.push_back("deactivate"); });
  stage.addLifecycleListener(LifecycleEvent::Activate, [&] { log.push_back("activate"); });
  stage.addLifecycleListener(LifecycleEvent::Closing, [&] { log.push_back("closing"); });
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_MINIMIZED;
  push(w);
  w.window.event = SDL_WINDOWEVENT_RESTORED;
  push(w);
  // Stands for a screen that handles Back itself; the id is kept so that the second Escape finds
  // no listener.
  ListenerId consume = stage.addKeyListener([](KeyEvent& e) { e.preventDefault(); });
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_ESCAPE;
  push(k);
  EXPECT_TRUE(backend->pumpEvents(stage));  // consumed: the app stays
  stage.removeKeyListener(consume);
  push(k);
  EXPECT_FALSE(backend->pumpEvents(stage));  // not consumed: the app is left
  EXPECT_TRUE(backend->quitRequested());
  // "closing" appears once: the consumed Escape must not have announced it.
  EXPECT_EQ(log, (std::vector<std::string>{"deactivate", "activate", "closing"}));
}

TEST_F(SdlWindow, TheWheelScrollsWhatIsUnderThePointerAndUncoveringAsksForAFrame) {
  Stage stage(backend->textMetrics());
  auto list = stage.root().addChild(filled(640, 960, 0x204020));
  std::vector<double> scrolled;
  list->onWheel = [&](double dy) {
    scrolled.push_back(dy);
    return true;
  };
  EXPECT_TRUE(backend->takeRedrawRequest());  // a new window is drawn
  EXPECT_FALSE(backend->takeRedrawRequest());
  // The wheel events below are given no position, so the pointer is first placed over the list.
  SDL_WarpMouseInWindow(nullptr, 100, 100);
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;  // two notches towards the user: the list moves up
  e.wheel.preciseY = -2;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  push(e);
  e.wheel.y = 0;  // a touchpad: a fraction of a notch, the other way round
  e.wheel.preciseY = 0.25f;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  push(e);
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_EXPOSED;
  push(w);
  EXPECT_TRUE(backend->pumpEvents(stage));
  // One notch is 60 stage units: -2 notches give -120. The touchpad's 0.25 is negated for the
  // flipped direction, giving -15; its whole-notch field is 0, so the fraction must come from
  // preciseY.
  EXPECT_EQ(scrolled, (std::vector<double>{-120, -15}));
  EXPECT_TRUE(backend->takeRedrawRequest()) << "an uncovered window is drawn again";
  EXPECT_TRUE(backend->shown());
  EXPECT_EQ(backend->windowSize(), (PixelSize{320, 480}));
  backend->requestQuit(stage);
  EXPECT_TRUE(backend->quitRequested());
  // Quitting is remembered: pumpEvents reports it although no event asked for it.
  EXPECT_FALSE(backend->pumpEvents(stage));
}

}  // namespace
}  // namespace tarvola
