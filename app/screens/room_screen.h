#pragma once
// The room screen (the lobby): the header with the room's name and the players' count, the host's
// four settings buttons and edit toggle, the player panel (eight player rows, the chat and the
// scoreboard buttons, the closed sign), the start and ready buttons, the invite button, the
// minimum-coins banner and the start overlay. What the controls do is the rooms subsystem's.
#include <memory>

#include "app/screen_view.h"
#include "app/screens/scoreboard_panel.h"
#include "ui/spinning_coin.h"

namespace tarvola {

class RoomScreen final : public ScreenView {
 public:
  explicit RoomScreen(App& app);
  ~RoomScreen() override;
  void build() override;
  void setUp() override;
  // The start overlay's coin "moneta".
  ui::SpinningCoin* spinningCoin(std::string_view name) override;
  // The end-of-game scoreboard over the room.
  ScoreboardPanel* finePartita() override { return finePartita_.get(); }

 private:
  void buildHeader();
  void buildSettings();
  void buildPanel();
  void buildBottom();
  void buildOverlays();

  std::unique_ptr<ui::SpinningCoin> moneta_;
  std::unique_ptr<ScoreboardPanel> finePartita_;
};

}  // namespace tarvola
