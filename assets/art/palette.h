#pragma once
// The colours of the app's look: deep green felt, gold and cream accents, dark wood for panels.
#include "platform/display/geometry.h"

namespace tarvola::art {

inline const Color kFeltDark = Color::rgb(0x0b3d22);
inline const Color kFelt = Color::rgb(0x146b3a);
inline const Color kFeltLight = Color::rgb(0x1f8a4c);
inline const Color kGold = Color::rgb(0xe3b341);
inline const Color kGoldDark = Color::rgb(0x9c7116);
inline const Color kGoldLight = Color::rgb(0xffe08a);
inline const Color kCream = Color::rgb(0xfbf3dc);
inline const Color kCreamDark = Color::rgb(0xe7d7ad);
inline const Color kInk = Color::rgb(0x2a1d12);       // dark brown text on cream
inline const Color kPanel = Color::rgb(0x1d2b24);     // dark panel body
inline const Color kPanelEdge = Color::rgb(0x3c5a49);
inline const Color kRed = Color::rgb(0xb3261e);
inline const Color kRedLight = Color::rgb(0xe25545);
inline const Color kBlue = Color::rgb(0x1f5fa8);
inline const Color kBlueLight = Color::rgb(0x4f8fdb);
inline const Color kWhite = Color::rgb(0xffffff);
inline const Color kShadow = Color::rgb(0x000000, 0.45);

}  // namespace tarvola::art
