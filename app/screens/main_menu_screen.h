#pragma once
// The main menu: the user's plate (name, coins, respect and title), the way to a new room and to
// the public venues, the tiles of the other screens, the settings, and the hidden developer
// controls. Its set-up runs the steps of every entry (resets, presence, leftover rooms).
#include <memory>

#include "app/screen_view.h"
#include "ui/decorations.h"
#include "ui/spinning_coin.h"

namespace tarvola {

class MainMenuScreen final : public ScreenView {
 public:
  explicit MainMenuScreen(App& app);
  ~MainMenuScreen() override;
  void build() override;
  void setUp() override;

  // "connInCorso": the profile's spinner; "isManutenzione": the maintenance cover's coin.
  ui::SpinningCoin* spinningCoin(std::string_view name) override;

 private:
  Button* addTile(const std::string& name, const std::string& label, art::Icon icon, double x, double y);

  std::unique_ptr<ui::SpinningCoin> profileCoin_;
  std::unique_ptr<ui::SpinningCoin> maintenanceCoin_;
  std::unique_ptr<ui::Stars> stars_;
  std::unique_ptr<ui::Sheen> sheen_;
};

}  // namespace tarvola
