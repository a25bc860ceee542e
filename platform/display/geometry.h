#pragma once
// Plain value types of the display: points, rectangles, 2-D affine transforms and colours.
// Stage units throughout: the design stage is 640 x 960, y grows downwards, angles in degrees.
#include <cstdint>

namespace tarvola {

struct Point {
  double x = 0;
  double y = 0;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  // Half-open: the right and bottom edges are outside.
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  // Smallest rectangle holding both; an empty rectangle adds nothing.
  Rect united(const Rect& o) const;
  Rect intersected(const Rect& o) const;
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty (the layout of Cairo's and Flash's matrices).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // This transform applied after `inner`: (this * inner)(p) = this(inner(p)).
  Matrix operator*(const Matrix& inner) const;
  Point apply(Point p) const;
  // The inverse; a degenerate matrix (scale 0) inverts to the identity-free zero map, so callers
  // treat a zero determinant as "nothing can be hit".
  Matrix inverted() const;
  double determinant() const { return a * d - b * c; }
  // The axis-aligned bounds of r after the transform.
  Rect mapRect(const Rect& r) const;
  // Position, scale and rotation (degrees) in that order, as a display object composes them.
  static Matrix compose(double x, double y, double scaleX, double scaleY, double rotationDeg);
};

// Straight (not premultiplied) RGBA, each channel 0..1.
struct Color {
  double r = 1, g = 1, b = 1, a = 1;

  static Color rgb(uint32_t rrggbb, double alpha = 1.0);
  uint32_t toRgb() const;  // 0xRRGGBB, channels rounded
  bool operator==(const Color&) const = default;
};

}  // namespace tarvola
