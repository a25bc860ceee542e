/*
 * Finds font files, keeps them open by pixel size, measures text with them and draws text fields
 * into surfaces. A font request goes through FontCache, which resolves the path with locateFont
 * (fontconfig first, then the Debian paths) and remembers failures as well as successes.
 * TtfTextMetrics measures at one fixed size and scales the result, while renderTextField opens the
 * font at the real pixel size but advances by the field's metrics, so the drawn text follows the
 * layout. The fonts belong to the cache and are closed when it is destroyed.
 */
#include "platform/sdl/sdl_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tarvola::sdl {

namespace {

// Where Debian's fonts-bebas-neue and fonts-dejavu-core put their files.
std::string debianPath(const std::string& family, bool bold) {
  if (family == kFontBebas)
    return bold ? "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf"
                : "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf";
  return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
              : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Returns an empty path when fontconfig cannot start, finds nothing or offers another family. The
// family must equal the first name of the match exactly; the weight of the match is not checked.
std::string fontconfigPath(const std::string& family, bool bold) {
  if (!FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  // Both substitutions have to run before FcFontMatch, which expects a pattern completed by the
  // configuration and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  if (match) {
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    // fontconfig always answers something; accept it only when it is the family we asked for.
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        family == reinterpret_cast<const char*>(matchedFamily) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // The string belongs to `match`, so it is copied before the pattern is destroyed.
      path = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

}  // namespace

std::string locateFont(const std::string& family, bool bold) {
  std::string p = fontconfigPath(family, bold);
  std::error_code ec;
  // The file is checked as well, since fontconfig's answer may name one that is gone. With the
  // error code, exists() reports trouble as false instead of throwing.
  if (!p.empty() && std::filesystem::exists(p, ec)) return p;
  p = debianPath(family, bold);
  if (std::filesystem::exists(p, ec)) return p;
  // Recurses at most once, as the second call asks for the regular weight.
  if (bold) return locateFont(family, false);  // a regular face rather than none
  return {};
}

FontCache::FontCache() { TTF_Init(); }

// Fonts must be closed before TTF_Quit shuts the library down. Failed opens are stored as null and
// skipped.
FontCache::~FontCache() {
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  TTF_Quit();
}

std::string FontCache::path(const std::string& family, bool bold) {
  auto key = std::make_pair(family, bold);
  auto it = paths_.find(key);
  if (it != paths_.end()) return it->second;
  std::string p = locateFont(family, bold);
  if (p.empty())
    std::fprintf(stderr, "tarvola: font \"%s\"%s not found; text falls back to another face\n",
                 family.c_str(), bold ? " bold" : "");
  // An empty path is stored too, so a missing font is searched for and reported once per family
  // and weight.
  paths_[key] = p;
  return p;
}

bool FontCache::anyFont() { return !path(kFontDejaVu, false).empty() || !path(kFontBebas, false).empty(); }

TTF_Font* FontCache::font(const FontSpec& spec, int px) {
  // Clamped before the key is made, so that sizes of 0 and 1 share one entry.
  px = std::clamp(px, 1, 1000);
  auto key = std::make_tuple(spec.family, spec.bold, px);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  std::string p = path(spec.family, spec.bold);
  // The other face is tried in the same weight; only when that is missing too does the result
  // become null, which callers must handle.
  if (p.empty()) p = path(spec.family == kFontBebas ? kFontDejaVu : kFontBebas, spec.bold);
  TTF_Font* f = p.empty() ? nullptr : TTF_OpenFont(p.c_str(), px);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_[key] = f;
  return f;
}

// Metrics are taken at a large size and scaled, so that layout does not depend on hinting at
// the small sizes (and matches across window scales).
namespace {
// Results are multiplied by size / 100: a text 250 wide at this size is 100 wide at size 40.
constexpr int kMeasureSize = 100;
}

double TtfTextMetrics::lineWidth(const FontSpec& spec, std::string_view text) const {
  TTF_Font* f = fonts_.font(spec, kMeasureSize);
  if (!f) return fallback_.lineWidth(spec, text);
  if (text.empty()) return 0;
  int w = 0, h = 0;
  // A string_view need not end in a zero byte, which SDL_ttf requires.
  std::string s(text);
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return fallback_.lineWidth(spec, text);
  return w * spec.size / kMeasureSize;
}

double TtfTextMetrics::lineHeight(const FontSpec& spec) const {
  TTF_Font* f = fonts_.font(spec, kMeasureSize);
  if (!f) return fallback_.lineHeight(spec);
  return TTF_FontLineSkip(f) * spec.size / kMeasureSize;
}

double TtfTextMetrics::ascent(const FontSpec& spec) const {
  TTF_Font* f = fonts_.font(spec, kMeasureSize);
  if (!f) return fallback_.ascent(spec);
  return TTF_FontAscent(f) * spec.size / kMeasureSize;
}

// Returns a new surface that the caller must free, or null when there are no lines, a side exceeds
// 8192 pixels or the surface cannot be created. `scale` is pixels per field unit.
SDL_Surface* renderTextField(FontCache& fonts, const TextField& field, double scale) {
  const auto& lines = field.lines();
  if (lines.empty()) return nullptr;
  int w = std::max(1, int(std::ceil(field.boxWidth() * scale)));
  int h = std::max(1, int(std::ceil(field.boxHeight() * scale)));
  if (w > 8192 || h > 8192) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  SDL_FillRect(out, nullptr, 0);
  // scrollV counts lines from 1; out-of-range values are pulled to the first or last line before
  // it becomes an index.
  int first = std::clamp(field.scrollV(), 1, int(lines.size())) - 1;
  // Moves the first visible line to the top padding, with the later ones keeping their distance
  // from it.
  double yOffset = lines[first].y - TextField::kPadding;
  const TextMetrics& m = field.metrics();
  Color base = field.color();
  for (size_t i = first; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    double top = line.y - yOffset;
    // A line that starts inside the box but reaches past its bottom is still drawn, and the
    // surface's edge cuts it.
    if (top > field.boxHeight()) break;
    double x = line.x;
    for (const TextRun& run : line.runs) {
      FontSpec spec = field.font();
      spec.bold = spec.bold || run.bold;
      double runWidth = m.lineWidth(spec, run.text);
      // True for empty runs as well. Blank runs draw nothing but still advance x.
      bool blank = run.text.find_first_not_of(' ') == std::string::npos;
      TTF_Font* f = fonts.font(spec, int(std::lround(spec.size * scale)));
      if (f && !blank) {
        Color c = run.color.value_or(base);
        SDL_Color sc{Uint8(std::lround(c.r * 255)), Uint8(std::lround(c.g * 255)),
                     Uint8(std::lround(c.b * 255)), 255};
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, run.text.c_str(), sc)) {
          // Copies the glyphs' alpha unchanged. Blending them onto the transparent black surface
          // would darken their soft edges.
          SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
          // Centre the font's line box in the laid-out line.
          double lineBox = TTF_FontHeight(f);
          SDL_Rect dst{int(std::lround(x * scale)),
                       int(std::lround(top * scale + (line.height * scale - lineBox) / 2)), s->w, s->h};
          SDL_BlitSurface(s, nullptr, out, &dst);
          SDL_FreeSurface(s);
        }
      }
      // Advances by the measured width, not by the drawn surface's, so rounding at small pixel
      // sizes does not add up along the line.
      x += runWidth;
    }
  }
  return out;
}

}  // namespace tarvola::sdl
