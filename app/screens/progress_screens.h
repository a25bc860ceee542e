#pragma once
// The progress screens: statistics (6), rankings (7), objectives (9), and coins with the daily
// wheel (11). Their content comes from the progress subsystem (progress/).
#include <memory>

#include "app/screen_view.h"

namespace tarvola {

std::unique_ptr<ScreenView> makeProgressScreen(App& app, int number);  // nullptr for other numbers

// A ranking row `name` (600 x 64): `txtPos`, the medals `_primo`, `_secondo`, `_terzo` (hidden),
// `txtUtente`, `txtPt`. The user's own row `elTuoPunteggio` is the same, on a gold plate.
std::shared_ptr<DisplayObject> makeRankingRow(const TextMetrics& metrics, const std::string& name);

}  // namespace tarvola
