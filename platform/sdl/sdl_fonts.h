#pragma once
// Fonts of the SDL back-end: finding the two faces, opening them per pixel size, measuring text
// (the back-end's TextMetrics) and drawing a text field's lines into a surface.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/display/text.h"

namespace tarvola::sdl {

// The font file of a family ("Bebas Neue", "DejaVu Sans"): fontconfig first, then the Debian
// package paths. "" when neither has it.
std::string locateFont(const std::string& family, bool bold);

class FontCache {
 public:
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font for a spec at an integer pixel size (>= 1); falls back to the other family when a
  // face is missing; nullptr when no font can be opened at all.
  TTF_Font* font(const FontSpec& spec, int pixelSize);
  std::string path(const std::string& family, bool bold);
  bool anyFont();

 private:
  std::map<std::tuple<std::string, bool, int>, TTF_Font*> fonts_;
  std::map<std::pair<std::string, bool>, std::string> paths_;
};

// Real metrics from the font files (approximate ones when no font is installed).
class TtfTextMetrics final : public TextMetrics {
 public:
  explicit TtfTextMetrics(FontCache& fonts) : fonts_(fonts) {}
  double lineWidth(const FontSpec& font, std::string_view text) const override;
  double lineHeight(const FontSpec& font) const override;
  double ascent(const FontSpec& font) const override;

 private:
  FontCache& fonts_;
  ApproximateTextMetrics fallback_;
};

// Draws the visible lines of a field into a new ARGB surface of its box at `scale` pixels per
// unit (straight alpha). nullptr when there is nothing to draw.
SDL_Surface* renderTextField(FontCache& fonts, const TextField& field, double scale);

}  // namespace tarvola::sdl
