#pragma once
// One screen: its controls (built on every entry, discarded when it is left) and its set-up.
// Screens build their layout in build() and wire it in setUp(), which the App runs in full on
// every entry. The helpers place controls the way the app's layouts do: controls of the top or
// bottom edge move by the layout offsets when the screen is set up.
#include <memory>
#include <string>
#include <string_view>

#include "app/device.h"
#include "assets/art/art.h"
#include "platform/display/display.h"
#include "ui/list_host.h"
#include "ui/spinning_coin.h"
#include "ui/widgets.h"

namespace tarvola {

class App;
class ScoreboardPanel;

class ScreenView {
 public:
  ScreenView(App& app, int number, std::string name);
  virtual ~ScreenView();
  ScreenView(const ScreenView&) = delete;
  ScreenView& operator=(const ScreenView&) = delete;

  // The controls of the screen's layout.
  virtual void build() {}
  // The set-up, run on every entry (not for the blank screen).
  virtual void setUp() {}

  // What the subsystems' hosts reach on the screen shown (app/app_account_host.cc): the spinning
  // coin called name (nullptr when this screen has none), and the user's own connection lamp
  // `_conn` (by default the clip of that name among the screen's controls, nullptr without one).
  virtual ui::SpinningCoin* spinningCoin(std::string_view name) {
    (void)name;
    return nullptr;
  }
  virtual Clip* connectionLamp();
  // The end-of-game scoreboard (the room screen's), nullptr on other screens.
  virtual ScoreboardPanel* finePartita() { return nullptr; }

  int number() const { return number_; }
  Clip& root() { return *root_; }
  const std::shared_ptr<Clip>& rootPtr() const { return root_; }

 protected:
  const TextMetrics& metrics() const;
  // Moves a control by the rule of its edge.
  void toEdge(DisplayObject* control, Edge edge);
  // The felt behind everything, reaching the real screen edges.
  void addBackground();
  // The title bar of the top edge: the title and, when back is given, the back button `name`.
  Button* addTitleBar(const std::string& title, const std::string& backName = "cmdIndietro");
  // A list host of the given variant, set up at once (the hosts here are shown with the screen).
  ui::ListHost* addListHost(const std::string& name, int variant, Rect window);
  // A cream sheet for the rows of a list, as its background `sfn`.
  void addListSheet(ui::ListHost& host, double width);
  // A tidy empty-state card: an icon and a line, centred in the list's window.
  void addEmptyState(DisplayObject& parent, art::Icon icon, const std::string& title,
                     const std::string& line, double centreY);

  App& app;

 private:
  int number_;
  std::shared_ptr<Clip> root_;
};

}  // namespace tarvola
