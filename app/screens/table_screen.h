#pragma once
// The table screen laid out for 3 to 8 players (screen number 12 + players): the felt, the
// seats around it with the local player at the bottom, and the trump place. The game's widgets
// (hand, cards, bidding buttons, chat) join it with the card game.
#include "app/screen_view.h"

namespace tarvola {

class TableScreen final : public ScreenView {
 public:
  TableScreen(App& app, int number);
  void build() override;
  int players() const { return number() - 12; }
};

}  // namespace tarvola
