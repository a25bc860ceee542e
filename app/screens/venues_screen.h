#pragma once
// The venues screen: the list of public venues `scrollerPub` with its rows (class `elPub`), and
// the empty state with the label `lblNoLoc` and the create button `cmdCreaStanza`. The rooms
// subsystem fills the list and wires the buttons.
#include <memory>
#include <string>

#include "app/screen_view.h"

namespace tarvola {

class VenuesScreen final : public ScreenView {
 public:
  explicit VenuesScreen(App& app);
  void build() override;
  void setUp() override;
};

// A venue row `elPub` (a button): "locale di <host>", the mode and stake chips (clips whose frame
// is the mode and the stake's place), the players `txtG` of `txtMax`, and `loc`, the room key.
std::shared_ptr<DisplayObject> makeVenueRow(const TextMetrics& metrics, const std::string& host, int mod, int pst,
                                            int g, const std::string& max);
// The values of a row that makeVenueRow built: the chips' frames and the players of the maximum.
void showVenueValues(DisplayObject& row, int mod, int pst, int g, const std::string& max);

}  // namespace tarvola
