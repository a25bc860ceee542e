/*
 * Does the arithmetic for placing, measuring and hit testing display objects. compose builds an
 * object's matrix from its properties, operator* chains matrices from parent to child, and
 * inverted leads a stage point back into an object's own coordinates.
 */
#include "platform/display/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvola {

Rect Rect::united(const Rect& o) const {
  if (o.empty()) return *this;
  if (empty()) return o;
  double l = std::min(x, o.x), t = std::min(y, o.y);
  double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
  return {l, t, r - l, b - t};
}

Rect Rect::intersected(const Rect& o) const {
  double l = std::max(x, o.x), t = std::max(y, o.y);
  double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
  if (r <= l || b <= t) return {l, t, 0, 0};
  return {l, t, r - l, b - t};
}

Matrix Matrix::operator*(const Matrix& m) const {
  Matrix r;
  r.a = a * m.a + c * m.b;
  r.b = b * m.a + d * m.b;
  r.c = a * m.c + c * m.d;
  r.d = b * m.c + d * m.d;
  r.tx = a * m.tx + c * m.ty + tx;
  r.ty = b * m.tx + d * m.ty + ty;
  return r;
}

Point Matrix::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

Matrix Matrix::inverted() const {
  double det = determinant();
  // A zero scale on either axis ends here, since dividing by the determinant would give infinities
  // or NaN.
  if (det == 0 || !std::isfinite(det)) return Matrix{0, 0, 0, 0, 0, 0};
  Matrix r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  // The offset is undone through the inverted linear part, so r.a to r.d must be set first.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

Rect Matrix::mapRect(const Rect& r) const {
  // Rotation can make any corner the extreme one: a 10 x 20 box at the origin turned by 90 degrees
  // becomes {-20, 0, 20, 10}.
  Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                apply({r.right(), r.bottom()})};
  double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
  for (auto& q : p) {
    l = std::min(l, q.x);
    t = std::min(t, q.y);
    rr = std::max(rr, q.x);
    bb = std::max(bb, q.y);
  }
  return {l, t, rr - l, bb - t};
}

Matrix Matrix::compose(double x, double y, double scaleX, double scaleY, double rotationDeg) {
  double rad = rotationDeg * std::numbers::pi / 180.0;
  double cs = rotationDeg == 0 ? 1 : std::cos(rad), sn = rotationDeg == 0 ? 0 : std::sin(rad);
  return Matrix{cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

Color Color::rgb(uint32_t v, double alpha) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, alpha};
}

uint32_t Color::toRgb() const {
  // Clamping first keeps a channel above 1 from spilling into its neighbour's bits; 0.5 gives
  // 127.5, rounded to 128.
  auto ch = [](double c) { return uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  return (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

}  // namespace tarvola
