#pragma once
// The friends screen: the friend list `scrollerAmici` with its rows, their lamps and ask buttons,
// the add-friend button `cmdAddAmico`, the requests button `cmdRichieste` with its badge, and the
// edit toggle `cmdModifica`. What the controls do is the social subsystem's.
#include "app/screen_view.h"

namespace tarvola {

class FriendsScreen final : public ScreenView {
 public:
  explicit FriendsScreen(App& app);
  void build() override;
  void setUp() override;
};

}  // namespace tarvola
