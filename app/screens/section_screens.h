#pragma once
// The screens whose content the later subsystems fill (friends). Each has its title, its back path, its list host (of the variant
// the screen takes) and a tidy empty state until its rows arrive.
#include <memory>

#include "app/screen_view.h"

namespace tarvola {

std::unique_ptr<ScreenView> makeSectionScreen(App& app, int number);

}  // namespace tarvola
