#pragma once
// Device adaptation: the tall-screen and phone tests, the layout offsets that adapt the fixed
// 640 x 960 design to a real screen, the self-positioning rule of the edge controls, and the
// --device flag that makes the app believe it runs on a given phone or tablet.
#include <optional>
#include <string>
#include <string_view>

#include "app/services.h"
#include "platform/display/backend.h"

namespace tarvola {

// Tall: shorter side / longer side < 0.562 (narrower than 9:16).
bool isIphoneX(const ScreenSize& screen);
// A phone: diagonal (inches, rounded to two decimals) below 7, and the system is not an iPad.
bool isPhone(const ScreenSize& screen, std::string_view osName);
// The diagonal in inches rounded to two decimals.
double diagonalInches(const ScreenSize& screen);
// offSetY, molY and offSetiPhoneX of a screen.
LayoutOffsets layoutOffsets(const ScreenSize& screen);

// Which edge a control belongs to, and so how its screen's set-up moves it.
enum class Edge {
  Top,          // up by offSetY + offSetiPhoneX
  TopTwice,     // up by offSetY + 2 x offSetiPhoneX
  TopHalf,      // up by offSetY / 2
  Bottom,       // down by offSetY
  BottomHalf,   // down by offSetY / 2
};
// The vertical move of a control of that edge (negative: up).
double edgeShift(Edge edge, const LayoutOffsets& layout);

// "WxH@DPI" with an optional ":android" or ":ios" or ":<system name>" ("1170x2532@460:ios",
// "1536x2048@264:iPad OS"). Nothing when the text is not of that form or a number is out of range;
// *why then says which (the value out of range and its range, or the form expected).
std::optional<DeviceFacts> parseDevice(std::string_view spec, std::string* why = nullptr);

}  // namespace tarvola
