/*
 * Draws a Stage's display tree through an SDL renderer and feeds window input back to the Stage. A
 * frame walks the tree, combining matrices, alpha and tint on the way down, and draws pictures and
 * text from textures cached per object; entries the walk did not use are freed afterwards. Cairo
 * rasterises the pictures at the scale they are shown. A window and an offscreen surface share
 * this path. Event handling sets the quit and redraw flags that the caller's loop asks for.
 */
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <numbers>
#include <unordered_map>

#include "platform/display/picture.h"
#include "platform/sdl/sdl_fonts.h"

namespace tarvola {

namespace {

// Raster scales are rounded to steps of 1/8 so that a scale tween re-rasterises a picture only
// a few times, not on every frame.
double quantizeScale(double s) {
  // 1.3 gives 10.4, rounded to 10, so 1.25. A NaN or infinite scale becomes 1.
  return std::isfinite(s) ? std::clamp(std::round(s * 8) / 8, 0.125, 8.0) : 1.0;
}

// One raster of a display object with the inputs it was made from. The maps are keyed by raw
// address, which a later object may occupy, so owner tells whether the entry still belongs to the
// same one. The texture is not freed by this struct: code that replaces or erases an entry must
// destroy it first.
struct CachedTexture {
  std::weak_ptr<DisplayObject> owner;
  uint64_t version = 0;
  double scaleX = 0, scaleY = 0;
  double angle = 0;              // rotated rasters only: the angle drawn into the texture
  double offsetX = 0, offsetY = 0;  // rotated rasters only: texture corner relative to the origin
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  bool used = false;
};

// Cairo draws premultiplied ARGB; SDL blends straight alpha.
void unpremultiply(uint32_t* px, int w, int h, int stride) {
  for (int y = 0; y < h; ++y) {
    // Rows are stepped in bytes, because the pitch may be larger than w * 4.
    uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(px) + y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      // Alpha 0 would divide by zero, and at 255 both forms are equal. In between, alpha 128 with
      // red 64 gives 64 * 255 / 128 = 127.
      if (a == 0 || a == 255) continue;
      uint32_t r = ((p >> 16) & 0xff) * 255 / a, g = ((p >> 8) & 0xff) * 255 / a, b = (p & 0xff) * 255 / a;
      row[x] = (a << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
    }
  }
}

}  // namespace

struct SdlBackend::Impl {
  SdlBackendOptions options;
  std::string error;
  bool videoInitialised = false;
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // offscreen target
  SDL_Renderer* renderer = nullptr;
  sdl::FontCache fonts;
  // Built from fonts, so fonts must stay declared before it.
  sdl::TtfTextMetrics metrics{fonts};
  std::unordered_map<const DisplayObject*, CachedTexture> cache;
  // Pictures that keep one rotation are rasterised already turned (sharper and much cheaper
  // than turning them on every frame); while their angle changes they are turned per frame.
  std::unordered_map<const DisplayObject*, CachedTexture> rotatedCache;
  // Remembers a picture's angle from the previous frame, to tell a resting rotation from a moving
  // one. The entry is erased when a frame does not draw the picture, and the count then starts
  // again.
  struct Turning {
    double angle = 0;
    int stillFrames = 0;
    bool seen = false;
    bool drawn = false;  // this frame
  };
  std::unordered_map<const DisplayObject*, Turning> turning;
  bool quit = false;
  bool minimised = false;
  bool redrawRequested = true;
  bool textInputOn = false;
  bool pressed = false;

  // Textures belong to the renderer, and the renderer draws into its surface or window, so they go
  // in that order, with the video subsystem last. Null handles are skipped, which also covers a
  // constructor that returned early.
  ~Impl() {
    for (auto& [k, c] : cache)
      if (c.texture) SDL_DestroyTexture(c.texture);
    for (auto& [k, c] : rotatedCache)
      if (c.texture) SDL_DestroyTexture(c.texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool ok() const { return renderer != nullptr; }

  // Size in output pixels, which on a high-density display can exceed the window size that mouse
  // events are measured in. Without a renderer the configured size is given.
  void outputSize(int& w, int& h) const {
    w = options.width;
    h = options.height;
    if (renderer) SDL_GetRendererOutputSize(renderer, &w, &h);
  }

  StageViewport viewport() const {
    int w, h;
    outputSize(w, h);
    return StageViewport::forScreen(w, h);
  }

  // ---- drawing ---------------------------------------------------------------------------

  CachedTexture* textureFor(DisplayObject& o, double sx, double sy) {
    auto& c = cache[&o];
    c.used = true;
    auto owner = c.owner.lock();
    // A new version, another scale or a reused address makes the raster again. An entry without a
    // texture fails the test too, so a failed raster is tried again at the next draw.
    if (owner.get() == &o && c.texture && c.version == o.contentVersion() && c.scaleX == sx &&
        c.scaleY == sy)
      return &c;
    if (c.texture) SDL_DestroyTexture(c.texture);
    c = CachedTexture{};
    c.used = true;
    c.owner = o.weak_from_this();
    c.version = o.contentVersion();
    c.scaleX = sx;
    c.scaleY = sy;
    SDL_Surface* s = nullptr;
    if (auto* pic = dynamic_cast<Picture*>(&o)) {
      s = rasterise(*pic, sx, sy);
    } else if (auto* tf = dynamic_cast<TextField*>(&o)) {
      s = sdl::renderTextField(fonts, *tf, std::max(sx, sy));
    }
    if (!s) return &c;
    c.texture = SDL_CreateTextureFromSurface(renderer, s);
    c.width = s->w;
    c.height = s->h;
    SDL_FreeSurface(s);
    if (c.texture) {
      SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
    }
    return &c;
  }

  SDL_Surface* rasterise(Picture& pic, double sx, double sy) {
    int w = int(std::ceil(pic.boxWidth() * sx)), h = int(std::ceil(pic.boxHeight() * sy));
    // A null result leaves the cache entry without a texture, and the picture is then not drawn.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || !pic.drawer()) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, 0);
    // Cairo draws straight into the SDL surface, as both formats hold a native-endian 32-bit ARGB
    // word. It must be flushed before the pixels are read, and destroyed before SDL frees the
    // memory under it.
    cairo_surface_t* cs = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(s->pixels), CAIRO_FORMAT_ARGB32, w, h, s->pitch);
    cairo_t* cr = cairo_create(cs);
    cairo_scale(cr, sx, sy);
    pic.drawer()(cr, pic.boxWidth(), pic.boxHeight());
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    unpremultiply(static_cast<uint32_t*>(s->pixels), w, h, s->pitch);
    return s;
  }

  // A texture of the picture drawn under m's rotation and scale (not its translation).
  CachedTexture* rotatedTextureFor(Picture& pic, const Matrix& m, double sx, double sy, double angle) {
    // Unlike in textureFor, a failed raster is remembered here: the entry keeps its null texture
    // and is not tried again while version, scale and angle stay the same.
    auto& c = rotatedCache[&pic];
    c.used = true;
    auto owner = c.owner.lock();
    // At 0.05 degrees the far end of a 1000 pixel edge moves by less than one pixel, so the old
    // raster still serves.
    if (owner.get() == &pic && c.version == pic.contentVersion() && c.scaleX == sx && c.scaleY == sy &&
        std::abs(c.angle - angle) < 0.05)
      return &c;
    if (c.texture) SDL_DestroyTexture(c.texture);
    c = CachedTexture{};
    c.used = true;
    c.owner = pic.weak_from_this();
    c.version = pic.contentVersion();
    c.scaleX = sx;
    c.scaleY = sy;
    c.angle = angle;
    if (!pic.drawer()) return &c;
    double rad = angle * std::numbers::pi / 180;
    // The columns are the turned x and y axes, lengthened by their scales. At 90 degrees and scale
    // 2 the point (1, 0) goes to (0, 2).
    Matrix turn{std::cos(rad) * sx, std::sin(rad) * sx, -std::sin(rad) * sy, std::cos(rad) * sy, 0, 0};
    if (m.determinant() < 0) {  // mirrored: keep the sign of the second axis
      turn.c = -turn.c;
      turn.d = -turn.d;
    }
    Rect box{-pic.originX(), -pic.originY(), pic.boxWidth(), pic.boxHeight()};
    Rect r = turn.mapRect(box);
    // A spare pixel on each side leaves room for antialiased edges. A box from 10.2 to 20.7 gives
    // x0 = 9 and w = 21 + 1 - 9 = 13.
    int x0 = int(std::floor(r.x)) - 1, y0 = int(std::floor(r.y)) - 1;
    int w = int(std::ceil(r.right())) + 1 - x0, h = int(std::ceil(r.bottom())) + 1 - y0;
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return &c;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return &c;
    SDL_FillRect(s, nullptr, 0);
    cairo_surface_t* cs = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(s->pixels), CAIRO_FORMAT_ARGB32, w, h, s->pitch);
    cairo_t* cr = cairo_create(cs);
    // Cairo applies the last transform first: a point is moved by the box offset, then turned and
    // scaled, then shifted so that the corner x0, y0 falls on pixel 0, 0.
    cairo_translate(cr, -x0, -y0);
    cairo_matrix_t cm{turn.a, turn.b, turn.c, turn.d, 0, 0};
    cairo_transform(cr, &cm);
    cairo_translate(cr, box.x, box.y);
    pic.drawer()(cr, pic.boxWidth(), pic.boxHeight());
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    unpremultiply(static_cast<uint32_t*>(s->pixels), w, h, s->pitch);
    c.texture = SDL_CreateTextureFromSurface(renderer, s);
    c.width = w;
    c.height = h;
    c.offsetX = x0;
    c.offsetY = y0;
    SDL_FreeSurface(s);
    if (c.texture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    return &c;
  }

  void drawPlain(CachedTexture& c, double x, double y, double alpha, const Color& tint) {
    if (!c.texture) return;
    // Adding 0.5 rounds to the nearest step, so an alpha of 0.5 becomes 128.
    Uint8 a = Uint8(std::clamp(alpha * tint.a, 0.0, 1.0) * 255 + 0.5);
    // NaN and far-off positions are refused before lround and the conversion to int below.
    if (a == 0 || !std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6) return;
    SDL_SetTextureAlphaMod(c.texture, a);
    SDL_SetTextureColorMod(c.texture, Uint8(std::clamp(tint.r, 0.0, 1.0) * 255 + 0.5),
                           Uint8(std::clamp(tint.g, 0.0, 1.0) * 255 + 0.5),
                           Uint8(std::clamp(tint.b, 0.0, 1.0) * 255 + 0.5));
    // Whole pixels and the texture's own size, so the renderer does not resample a raster that is
    // already turned and scaled.
    SDL_Rect dst{int(std::lround(x)), int(std::lround(y)), c.width, c.height};
    SDL_RenderCopy(renderer, c.texture, nullptr, &dst);
  }

  void drawTexture(CachedTexture& c, const Matrix& m, double boxX, double boxY, double boxW,
                   double boxH, double alpha, const Color& tint, bool opaque) {
    if (!c.texture) return;
    Uint8 a = Uint8(std::clamp(alpha * tint.a, 0.0, 1.0) * 255 + 0.5);
    if (a == 0) return;
    SDL_SetTextureAlphaMod(c.texture, a);
    SDL_SetTextureColorMod(c.texture, Uint8(std::clamp(tint.r, 0.0, 1.0) * 255 + 0.5),
                           Uint8(std::clamp(tint.g, 0.0, 1.0) * 255 + 0.5),
                           Uint8(std::clamp(tint.b, 0.0, 1.0) * 255 + 0.5));
    // Without blending the texture overwrites what lies below, which is right only for an opaque
    // picture at full alpha. The mode stays with the texture, so it is set on each draw in case
    // the alpha has changed.
    SDL_SetTextureBlendMode(c.texture, opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    double sx = std::hypot(m.a, m.b);
    if (sx == 0) return;
    double sy = m.determinant() / sx;
    double angle = std::atan2(m.b, m.a) * 180 / std::numbers::pi;
    Point p0 = m.apply({boxX, boxY});
    SDL_FRect dst{float(p0.x), float(p0.y), float(boxW * sx), float(boxH * std::abs(sy))};
    // A transform of NaN or huge values (a bad tween target) draws nothing.
    for (float v : {dst.x, dst.y, dst.w, dst.h, float(angle)})
      if (!std::isfinite(v) || std::abs(v) > 1e6f) return;
    if (std::abs(angle) < 1e-6) {
      SDL_RenderCopyF(renderer, c.texture, nullptr, &dst);
    } else {
      // The turn is about the rectangle's top left corner, because p0 is where the matrix puts
      // that corner.
      SDL_FPoint centre{0, 0};
      SDL_RenderCopyExF(renderer, c.texture, nullptr, &dst, angle, &centre, SDL_FLIP_NONE);
    }
  }

  void draw(DisplayObject& o, const Matrix& parent, double parentAlpha, const Color& parentTint,
            std::optional<SDL_Rect> clip) {
    // A hidden or fully transparent object takes its subtree with it, and their textures are freed
    // at the end of the frame as unused.
    if (!o.visible || o.alpha <= 0) return;
    // Kept to restore the parent's clip after the children; the clip is renderer state and would
    // otherwise reach the siblings.
    const std::optional<SDL_Rect> outer = clip;
    Matrix m = parent * o.localMatrix();
    double alpha = parentAlpha * o.alpha;
    Color tint{parentTint.r * o.tint.r, parentTint.g * o.tint.g, parentTint.b * o.tint.b,
               parentTint.a * o.tint.a};
    if (auto* b = dynamic_cast<Button*>(&o); b && b->pressed() && b->pressFeedback) {
      // The tint is passed on to the children, so what lies inside the button darkens with it.
      tint.r *= 0.8;
      tint.g *= 0.8;
      tint.b *= 0.8;
    }
    if (DisplayObject* mask = o.mask()) {
      // The mask's bounds in pixels: the viewport matrix times the mask's stage bounds.
      Rect r = (view * mask->globalMatrix()).mapRect(mask->getBounds(nullptr));
      SDL_Rect mr{int(std::floor(r.x)), int(std::floor(r.y)), int(std::ceil(r.width)), int(std::ceil(r.height))};
      if (clip) {
        SDL_Rect both;
        // Nested masks intersect. With nothing left in common the subtree is skipped, and since
        // the renderer's clip is still the outer one, there is nothing to restore.
        if (!SDL_IntersectRect(&*clip, &mr, &both)) return;
        mr = both;
      }
      clip = mr;
      SDL_RenderSetClipRect(renderer, &mr);
    }
    double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    if (auto* pic = dynamic_cast<Picture*>(&o)) {
      // A resolution of 2 rasterises at twice the shown scale; the texture is then shrunk into the
      // same box.
      double rs = pic->resolution > 0 ? pic->resolution : 1;
      double angle = std::atan2(m.b, m.a) * 180 / std::numbers::pi;
      Turning& t = turning[&o];
      // The first frame gives 0, the second at the same angle 1 and the third 2, when the turned
      // raster takes over. A picture that keeps turning stays at 0 and reuses its upright raster,
      // so it is not redrawn by cairo for each new angle.
      t.stillFrames = (t.seen && std::abs(t.angle - angle) < 0.05) ? t.stillFrames + 1 : 0;
      t.angle = angle;
      t.seen = true;
      t.drawn = true;
      // The raster of the kind not chosen goes unused in this frame and is freed by the sweep, so
      // a picture does not hold both for long.
      if (std::abs(angle) > 1e-6 && t.stillFrames >= 2 && rs == 1 && std::isfinite(angle)) {
        CachedTexture* c = rotatedTextureFor(*pic, m, quantizeScale(sx), quantizeScale(sy), angle);
        // Quantised scales differ a little from the exact ones: keep the origin where it belongs.
        drawPlain(*c, m.tx + c->offsetX, m.ty + c->offsetY, alpha, tint);
      } else {
        CachedTexture* c = textureFor(o, quantizeScale(sx * rs), quantizeScale(sy * rs));
        drawTexture(*c, m, -pic->originX(), -pic->originY(), pic->boxWidth(), pic->boxHeight(), alpha,
                    tint, pic->opaque);
      }
    } else if (auto* tf = dynamic_cast<TextField*>(&o)) {
      if (!tf->lines().empty()) {
        // One scale serves both axes of a text raster. Dividing the texture size by it gives field
        // units again: 200 pixels at 1.25 are 160 units.
        double s = quantizeScale(std::max(sx, sy));
        CachedTexture* c = textureFor(o, s, s);
        drawTexture(*c, m, 0, 0, c->width / s, c->height / s, alpha, tint, false);
      }
      // Outside the test for lines, so an empty field shows its caret too.
      if (tf == focus && tf->editable) drawCaret(*tf, m, alpha);
    }
    for (DisplayObject* child : DisplayTraversal::drawnChildren(o)) draw(*child, m, alpha, tint, clip);
    if (o.mask()) SDL_RenderSetClipRect(renderer, outer ? &*outer : nullptr);
  }

  Matrix view;               // stage units -> output pixels, for the frame being drawn
  TextField* focus = nullptr;  // the stage's focused field, for the frame being drawn

  // A caret after the last character, so the user sees where typing goes.
  void drawCaret(const TextField& tf, const Matrix& m, double alpha) {
    const auto& lines = tf.lines();
    double lineH = tf.metrics().lineHeight(tf.font());
    double x = TextField::kPadding, y = TextField::kPadding;
    if (!lines.empty()) {
      const TextLine& last = lines.back();
      // scrollV counts lines from 1, while the index starts at 0; values beyond the text are
      // clamped.
      int first = std::clamp(tf.scrollV(), 1, int(lines.size())) - 1;
      x = last.x + last.width + 1;
      // Moves the caret up by the height of the lines scrolled out above.
      y = last.y - (lines[first].y - TextField::kPadding);
      lineH = last.height;
    } else if (tf.align() == TextAlign::Center) {
      x = tf.boxWidth() / 2;
    }
    // Keeps the caret within the box when the last line is wider than the field.
    x = std::min(x, tf.boxWidth() - 1);
    Point a = m.apply({x, y + lineH * 0.1}), b = m.apply({x, y + lineH * 0.9});
    Color c = tf.color();
    SDL_SetRenderDrawColor(renderer, Uint8(c.r * 255), Uint8(c.g * 255), Uint8(c.b * 255),
                           Uint8(std::clamp(alpha, 0.0, 1.0) * 255));
    SDL_RenderDrawLineF(renderer, float(a.x), float(a.y), float(b.x), float(b.y));
    // A second line one pixel to the right makes the caret two pixels wide.
    SDL_RenderDrawLineF(renderer, float(a.x + 1), float(a.y), float(b.x + 1), float(b.y));
  }

  void renderFrame(Stage& stage) {
    if (!renderer) return;
    // The marks are cleared here, set during the walk and read by the sweep at the end.
    for (auto& [k, c] : cache) c.used = false;
    for (auto& [k, c] : rotatedCache) c.used = false;
    for (auto& [k, t] : turning) t.drawn = false;
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 8, 36, 20, 255);
    SDL_RenderClear(renderer);
    StageViewport v = viewport();
    // Must be set before the walk, since draw() also uses it to bring mask bounds into pixels.
    view = Matrix{v.scale, 0, 0, v.scale, v.originX, v.originY};
    focus = stage.focus();
    draw(stage.root(), view, 1, Color{}, std::nullopt);
    // Drop the textures of objects that were not drawn (gone, hidden or replaced).
    std::erase_if(turning, [](const auto& entry) { return !entry.second.drawn; });
    for (auto* map : {&cache, &rotatedCache}) {
      for (auto it = map->begin(); it != map->end();) {
        if (!it->second.used || it->second.owner.expired()) {
          if (it->second.texture) SDL_DestroyTexture(it->second.texture);
          it = map->erase(it);
        } else {
          ++it;
        }
      }
    }
  }
};

SdlBackend::SdlBackend(SdlBackendOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.options = options;
  // Bounds the offscreen surface and windows without fitAspect; with fitAspect the size is
  // replaced below.
  d.options.width = std::clamp(options.width, 16, 8192);
  d.options.height = std::clamp(options.height, 16, 8192);
  if (options.offscreen) {
    // No video subsystem: a software renderer into a memory surface needs no display.
    d.surface = SDL_CreateRGBSurfaceWithFormat(0, d.options.width, d.options.height, 32,
                                               SDL_PIXELFORMAT_ARGB8888);
    if (d.surface) d.renderer = SDL_CreateSoftwareRenderer(d.surface);
  } else {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      // Returning early leaves renderer null, which is what ok() tests.
      d.error = std::string("cannot start SDL video: ") + SDL_GetError();
      return;
    }
    d.videoInitialised = true;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // SDL can fall back to a driver that shows nothing. That is accepted when the environment
    // named this driver, and is an error otherwise, so the program does not run on unseen.
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
      d.error = "no display: SDL found no desktop session to open a window on (DISPLAY and WAYLAND_DISPLAY are "
                "not set); run the game in a desktop session, or without a window with --headless MS";
      return;
    }
    if (options.fitAspect > 0) {
      SDL_Rect usable{0, 0, 0, 0};
      if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
      const PixelSize size = initialWindowSize({usable.w, usable.h}, options.fitAspect, options.remembered);
      d.options.width = size.width;
      d.options.height = size.height;
    }
    // With fitAspect the window starts hidden and is shown after the second fit, so the user does
    // not see it jump.
    d.window = SDL_CreateWindow(d.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                d.options.width, d.options.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                    (options.fitAspect > 0 ? SDL_WINDOW_HIDDEN : 0));
    if (d.window && options.fitAspect > 0) {
      // The title bar and borders are known once the window exists: fit again with them.
      SDL_Rect usable{0, 0, 0, 0};
      if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(d.window), &usable) != 0) {
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(d.window), &usable);
      }
      WindowFrame frame;
      SDL_GetWindowBordersSize(d.window, &frame.top, &frame.left, &frame.bottom, &frame.right);
      const PixelSize size = initialWindowSize({usable.w, usable.h}, options.fitAspect, options.remembered, frame);
      SDL_SetWindowSize(d.window, size.width, size.height);
      SDL_SetWindowMinimumSize(d.window, kMinimumWindow.width, kMinimumWindow.height);
      // Centred in the usable area, decorations included.
      SDL_SetWindowPosition(d.window,
                            usable.x + std::max(0, usable.w - size.width - frame.left - frame.right) / 2 + frame.left,
                            usable.y + std::max(0, usable.h - size.height - frame.top - frame.bottom) / 2 + frame.top);
      SDL_ShowWindow(d.window);
    }
    if (d.window) {
      // With vsync, presenting waits for the display. The software renderer is the second choice
      // when no accelerated one can be made.
      d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (!d.renderer) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (!d.renderer) {
    d.error = std::string("cannot create an SDL renderer: ") + SDL_GetError();
    return;
  }
  // This mode applies to the caret's lines, which carry alpha; textures have a mode of their own.
  SDL_SetRenderDrawBlendMode(d.renderer, SDL_BLENDMODE_BLEND);
}

SdlBackend::~SdlBackend() = default;

bool SdlBackend::ok() const { return impl_->ok(); }
const std::string& SdlBackend::error() const { return impl_->error; }
const TextMetrics& SdlBackend::textMetrics() const { return impl_->metrics; }

ScreenSize SdlBackend::screenSize() const {
  // Changes only what is reported here: viewport() and drawing keep using the real output size.
  if (impl_->options.device) return *impl_->options.device;
  int w, h;
  impl_->outputSize(w, h);
  return {w, h, 160};
}

StageViewport SdlBackend::viewport() const { return impl_->viewport(); }

std::string SdlBackend::fontPath(const std::string& family, bool bold) const {
  return impl_->fonts.path(family, bold);
}

void SdlBackend::render(Stage& stage) {
  impl_->renderFrame(stage);
  // Offscreen, the frame is already in the surface's memory and needs no presenting.
  if (impl_->window && impl_->renderer) SDL_RenderPresent(impl_->renderer);
}

bool SdlBackend::renderToPng(Stage& stage, const std::string& path, std::string* error) {
  Impl& d = *impl_;
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!d.renderer) return fail(d.error.empty() ? "no renderer" : d.error);
  // The frame is drawn afresh and read back before it is presented, because the back buffer's
  // content is undefined after SDL_RenderPresent.
  d.renderFrame(stage);
  int w, h;
  d.outputSize(w, h);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return fail(SDL_GetError());
  if (SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0) {
    SDL_FreeSurface(shot);
    return fail(std::string("cannot read the frame back: ") + SDL_GetError());
  }
  // The frame is opaque; write it so.
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(shot->pixels) + y * shot->pitch);
    for (int x = 0; x < w; ++x) row[x] |= 0xff000000u;
  }
  int rc = IMG_SavePNG(shot, path.c_str());
  SDL_FreeSurface(shot);
  if (rc != 0) return fail("cannot write " + path + ": " + IMG_GetError());
  if (d.window) SDL_RenderPresent(d.renderer);
  return true;
}

uint32_t SdlBackend::pixelAt(int x, int y) const {
  Impl& d = *impl_;
  int w, h;
  d.outputSize(w, h);
  // The result 0 stands for a missing renderer, a point outside the output and a failed read
  // alike.
  if (!d.renderer || x < 0 || y < 0 || x >= w || y >= h) return 0;
  uint32_t px = 0;
  SDL_Rect r{x, y, 1, 1};
  if (SDL_RenderReadPixels(d.renderer, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return 0;
  return px;
}

bool SdlBackend::quitRequested() const { return impl_->quit; }

void SdlBackend::requestQuit(Stage& stage) {
  // The flag is shared with pumpEvents(), so stage.closing() is not called again when several ways
  // of quitting coincide.
  if (impl_->quit) return;
  stage.closing();
  impl_->quit = true;
}

// Reads and clears the flag in one step. It starts true, so the first call asks for a frame.
bool SdlBackend::takeRedrawRequest() { return std::exchange(impl_->redrawRequested, false); }

bool SdlBackend::shown() const { return !impl_->minimised; }

PixelSize SdlBackend::windowSize() const {
  if (!impl_->window) return {impl_->options.width, impl_->options.height};
  PixelSize size;
  SDL_GetWindowSize(impl_->window, &size.width, &size.height);
  return size;
}

int SdlBackend::refreshRate() const {
  SDL_DisplayMode mode{};
  // SDL reports 0 for an unknown rate; that counts as 60, like a missing window.
  if (!impl_->window || SDL_GetWindowDisplayMode(impl_->window, &mode) != 0 || mode.refresh_rate <= 0) return 60;
  return std::clamp(mode.refresh_rate, 24, 360);
}

bool SdlBackend::pumpEvents(Stage& stage) {
  Impl& d = *impl_;
  // Without a window no events are polled, but requestQuit() can still end the loop.
  if (!d.window) return !d.quit;
  // Text input follows the focus, so the desktop's input method is on only while typing.
  bool wantText = stage.focus() != nullptr;
  // Compared once per call, so a focus change caused by an event below takes effect at the next
  // call.
  if (wantText != d.textInputOn) {
    if (wantText) SDL_StartTextInput();
    else SDL_StopTextInput();
    d.textInputOn = wantText;
  }
  int winW = 1, winH = 1, outW = 1, outH = 1;
  SDL_GetWindowSize(d.window, &winW, &winH);
  d.outputSize(outW, outH);
  auto toStage = [&](int mx, int my) {
    // Mouse positions come in window units and are first scaled to output pixels: in a window 800
    // wide with an output of 1600, x = 100 becomes 200.
    double px = mx * double(outW) / std::max(winW, 1), py = my * double(outH) / std::max(winH, 1);
    return d.viewport().screenToStage(px, py);
  };
  auto close = [&] {
    // Closing the last window can bring a window close event and SDL_QUIT as well, hence the
    // guard.
    if (!d.quit) {
      stage.closing();
      d.quit = true;
    }
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        close();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          d.pressed = true;
          stage.touchDown(toStage(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        // Movement without the button held is dropped, as the stage is told of touches and not of
        // hovering.
        if (d.pressed) stage.touchMove(toStage(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        // The stage gets no release without a press seen here first.
        if (e.button.button == SDL_BUTTON_LEFT && d.pressed) {
          d.pressed = false;
          stage.touchRelease(toStage(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEWHEEL: {
        // One notch of a wheel is kWheelStep stage units; a touchpad sends fractions of notches.
        constexpr double kWheelStep = 60;
        double dy = e.wheel.preciseY;
        // Flipped means the system has reversed the direction; negating makes the value
        // independent of that setting.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        stage.wheel(toStage(mx, my), dy * kWheelStep);
        break;
      }
      case SDL_TEXTINPUT:
        stage.typeText(e.text.text);
        break;
      case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
          case SDLK_ESCAPE:
          case SDLK_AC_BACK:
            // Unconsumed, the Back key leaves the app as it does on a phone. A held key
            // counts once.
            if (!e.key.repeat && !stage.keyDown(Key::Back)) close();
            break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            stage.keyDown(Key::Enter);
            break;
          case SDLK_BACKSPACE:
            // Key repeats are let through, so holding the key goes on deleting.
            stage.keyDown(Key::Backspace);
            break;
          default:
            break;
        }
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
            // The flag keeps deactivate and activate in pairs when the system repeats an event.
            if (!d.minimised) {
              d.minimised = true;
              stage.deactivate();
            }
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            // A minimised window may come back maximised, so both events end that state.
            d.redrawRequested = true;
            if (d.minimised) {
              d.minimised = false;
              stage.activate();
            }
            break;
          case SDL_WINDOWEVENT_CLOSE:
            close();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // The window's content may be lost or have the wrong size; the caller learns of it
            // through takeRedrawRequest().
            d.redrawRequested = true;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return !d.quit;
}

}  // namespace tarvola
