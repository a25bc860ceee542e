#pragma once
// What the art's drawing functions share: π for arcs, and the Cairo state saved on entry and
// restored on every way out.
#include <cairo.h>

#include <numbers>

namespace tarvola::art {

inline constexpr double kPi = std::numbers::pi;

// Saves and restores the context around a drawing function.
struct Saved {
  explicit Saved(cairo_t* c) : cr(c) { cairo_save(cr); }
  ~Saved() { cairo_restore(cr); }
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;
  cairo_t* cr;
};

}  // namespace tarvola::art
