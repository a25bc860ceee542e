#pragma once
// The rules screen: the rules of the game on a cream sheet in the list host `scrollerReg`, and
// the back button `cmdIndietro`.
#include "app/screen_view.h"

namespace tarvola {

class RulesScreen final : public ScreenView {
 public:
  explicit RulesScreen(App& app);
  void build() override;
  void setUp() override;
};

}  // namespace tarvola
