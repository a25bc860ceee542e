#pragma once
// The table chat's eighteen emoticons, numbered 1 to 18 as the chat's value "e<n>" names them:
// round gold faces with their expressions, drawn with Cairo.
#include <memory>

#include "platform/display/display.h"

namespace tarvola::art {

inline constexpr int kEmoticons = 18;

// Emoticon n (1..18; others draw an empty face) in a size x size box; centred: origin at its centre.
std::shared_ptr<Picture> emoticonPicture(int n, double size, bool centred = true);

}  // namespace tarvola::art
