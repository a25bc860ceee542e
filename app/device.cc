/*
 * Turns a screen's size and density into the facts the layout depends on: whether it is tall,
 * whether it is a phone, and how far edge controls move. The flag parser builds the same kind of
 * screen from text, so a simulated device goes through the same tests as a real one.
 */
#include "app/device.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>

namespace tarvola {

bool isIphoneX(const ScreenSize& screen) {
  const double longer = std::max(screen.width, screen.height);
  const double shorter = std::min(screen.width, screen.height);
  // 1080 x 2340 gives 0.46 and is tall; 1080 x 1920 gives 0.5625 and is not. The first test avoids
  // dividing by zero.
  return longer > 0 && shorter / longer < 0.562;
}

double diagonalInches(const ScreenSize& screen) {
  // An unknown density gives 0, which isPhone() then takes as a phone unless the name says iPad.
  if (screen.dpi <= 0) return 0;
  const double w = screen.width / screen.dpi;
  const double h = screen.height / screen.dpi;
  // 1080 x 2340 at 420 DPI is 2.57 by 5.57 inches, so 6.14. Rounding matters at the limit: 6.996
  // becomes 7 and is no longer a phone.
  return std::round(std::sqrt(w * w + h * h) * 100) / 100;
}

bool isPhone(const ScreenSize& screen, std::string_view osName) {
  if (osName.find("iPad") != std::string_view::npos) return false;
  return diagonalInches(screen) < 7;
}

LayoutOffsets layoutOffsets(const ScreenSize& screen) {
  if (screen.width <= 0 || screen.height <= 0) return LayoutOffsets{};
  return computeLayoutOffsets(screen, isIphoneX(screen));
}

double edgeShift(Edge edge, const LayoutOffsets& l) {
  switch (edge) {
    // With offSetY 20 and offSetiPhoneX 30, Top gives -50, TopTwice -80 and TopHalf -10.
    case Edge::Top: return -(l.offSetY + l.offSetiPhoneX);
    case Edge::TopTwice: return -(l.offSetY + 2 * l.offSetiPhoneX);
    case Edge::TopHalf: return -l.offSetY / 2;
    case Edge::Bottom: return l.offSetY;
    case Edge::BottomHalf: return l.offSetY / 2;
  }
  return 0;
}

namespace {
template <class T>
bool parseNumber(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up, so "420dpi" is refused although it starts with a number.
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::optional<DeviceFacts> parseDevice(std::string_view spec, std::string* why) {
  auto refuse = [why](std::string reason) -> std::optional<DeviceFacts> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const std::string form = "takes WxH@DPI[:android|ios|NAME], e.g. 1080x2340@420:android";
  DeviceFacts d;
  std::string_view os;
  // The system name is split off first, so an 'x' or '@' inside it cannot be mistaken for a
  // separator.
  if (size_t colon = spec.find(':'); colon != std::string_view::npos) {
    os = spec.substr(colon + 1);
    spec = spec.substr(0, colon);
    if (os.empty()) return refuse(form + " (nothing after ':')");
  }
  const size_t x = spec.find('x');
  const size_t at = spec.find('@');
  if (x == std::string_view::npos || at == std::string_view::npos || at < x) return refuse(form);
  int64_t w = 0, h = 0, dpi = 0;  // wide enough that a huge number is out of range, not malformed
  if (!parseNumber(spec.substr(0, x), w) || !parseNumber(spec.substr(x + 1, at - x - 1), h) ||
      !parseNumber(spec.substr(at + 1), dpi)) {
    return refuse(form);
  }
  struct Limit {
    const char* name;
    int64_t value, low, high;
  };
  // The first value out of range is the one reported. Passing these limits also means the casts to
  // int below lose nothing.
  for (const Limit& l : {Limit{"width", w, 100, 10000}, Limit{"height", h, 100, 10000}, Limit{"DPI", dpi, 50, 2000}}) {
    if (l.value < l.low || l.value > l.high) {
      return refuse("the " + std::string(l.name) + " " + std::to_string(l.value) + " is out of range (" +
                    std::to_string(l.low) + " to " + std::to_string(l.high) + ")");
    }
  }
  d.screen = {int(w), int(h), double(dpi)};
  if (os.empty() || os == "android") {
    d.osName = "Android";
    d.ios = false;
  } else if (os == "ios") {
    d.osName = "iOS";
    d.ios = true;
  } else {
    d.osName = std::string(os);
    // The search is case-sensitive and accepts a longer name, so "iPad OS" sets ios while osName
    // keeps the text as given.
    d.ios = os.find("iPad") != std::string_view::npos || os.find("iOS") != std::string_view::npos ||
            os.find("iPhone") != std::string_view::npos;
  }
  return d;
}

}  // namespace tarvola
