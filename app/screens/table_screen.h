#pragma once
// The table screen for 3 to 8 players (screen number 12 + players): the felt with its play
// area, the table's widgets (game/table: seats in turn order counter-clockwise from the local
// player, the table-card places, the trump view and the table suit sign, the hand display, the
// choosers, viewers and panels), the app's own connection lamp and the settings button. The
// card game drives the widgets through widgets(); the bidding buttons and the chat join it with
// their subsystems.
#include <memory>

#include "app/app_table_host.h"
#include "app/screen_view.h"
#include "game/table/table_widgets.h"

namespace tarvola {

class TableScreen final : public ScreenView {
 public:
  TableScreen(App& app, int number);
  ~TableScreen() override;
  void build() override;
  // The seats are named from the start's seating order, the local player at the bottom.
  void setUp() override;
  Clip* connectionLamp() override { return lamp_; }
  int players() const { return number() - 12; }

  table::TableWidgets& widgets() { return *widgets_; }
  // `refreshOrdineGiocatori`: labels the seats from the seat order and the local player, then
  // subscribes each seat to its player's presence 3000 ms later.
  void refreshOrdineGiocatori(const std::vector<std::string>& ord, const std::string& utente);

 private:
  AppTableHost host_;
  std::unique_ptr<table::TableWidgets> widgets_;
  Clip* lamp_ = nullptr;
  TimerHandle subscriptions_;
};

}  // namespace tarvola
