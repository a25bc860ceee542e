#pragma once
// Drawn controls that several screens share: the presence lamp and the button whose frames are
// labelled pills.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/art/pictures.h"
#include "platform/display/display.h"

namespace tarvola {

// A lamp: a glossy disc of the colour.
std::shared_ptr<Picture> lampPicture(double size, Color body, Color glow);

// A button whose frames are pills with the labels, one frame per label, added to parent.
Button* addFramedButton(DisplayObject& parent, const std::string& name, double x, double y, double w, double h,
                        const std::vector<std::pair<std::string, art::ButtonStyle>>& frames);

}  // namespace tarvola
