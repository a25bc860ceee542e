/*
 * Builds list screens from a table of rows: the factory finds the row for a number, and one class
 * turns it into a background, a list with its empty message, and a title bar. What differs between
 * screens is data, apart from the friends' extra buttons. build() has to run before setUp(), which
 * looks up the back button that build() made.
 */
#include "app/screens/section_screens.h"

#include <functional>

#include "app/app.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "ui/find.h"
#include "ui/text_utils.h"

namespace tarvola {

namespace {

// One row describes one screen. The back field is a pointer to an App method, called on the app
// when the back button is tapped.
struct Section {
  int number;
  const char* name;
  const char* title;
  const char* list;     // list host instance name ("" for none)
  int variant;
  art::Icon icon;
  const char* emptyTitle;
  const char* emptyLine;
  void (App::*back)();
};

// The first row is also the fallback of makeSectionScreen, so the table must not become empty.
const Section kSections[] = {
    {screen::kAmici, "amici", "AMICI", "scrollerAmici", 5, art::Icon::Friends, "NESSUN AMICO",
     "Aggiungi un amico con il suo nome utente e invitalo al tuo tavolo.",
     &App::tornaAMainMenuDaAmici},
};

class SectionScreen final : public ScreenView {
 public:
  SectionScreen(App& a, const Section& s) : ScreenView(a, s.number, s.name), s_(s) {}

  void build() override {
    addBackground();
    ui::ListHost* host = addListHost(s_.list, s_.variant, Rect{0, 150, 640, 810});
    // The empty message is placed inside the list's content, not on the screen, so it belongs to
    // the same container as the rows.
    addEmptyState(host->content(), s_.icon, s_.emptyTitle, s_.emptyLine, 260);
    if (s_.number == screen::kAmici) buildFriendsBar();
    addTitleBar(s_.title, "cmdIndietro");
  }

  void setUp() override {
    App& a = app;
    auto back = s_.back;
    // The lookup result is used without a null check, so the name must stay equal to the one given
    // to addTitleBar. The method pointer is copied into the handler, which therefore does not need
    // this screen object.
    ui::findDeepAs<Button>(root(), "cmdIndietro")->onTap = [&a, back](Button&) { (a.*back)(); };
  }

 private:
  void buildFriendsBar() {
    const TextMetrics& m = metrics();
    Button* add = ui::addButton(root(), m, "cmdAddAmico", "AGGIUNGI", 40, 860, 270, 74,
                                art::ButtonStyle::Gold);
    Button* requests = ui::addButton(root(), m, "cmdRichieste", "RICHIESTE", 330, 860, 270, 74,
                                     art::ButtonStyle::Blue);
    toEdge(add, Edge::Bottom);
    toEdge(requests, Edge::Bottom);
    ui::addIconButton(root(), "cmdModifica", art::Icon::Settings, 548, 36, 64);
    toEdge(root().getChildByName("cmdModifica"), Edge::Top);
  }

  // A reference is enough because the rows live in a constant table that lasts as long as the
  // program.
  const Section& s_;
};

}  // namespace

std::unique_ptr<ScreenView> makeSectionScreen(App& app, int number) {
  for (const Section& s : kSections) {
    if (s.number == number) return std::make_unique<SectionScreen>(app, s);
  }
  // Numbers without a screen of their own are refused by App::gotoScreen before this.
  return std::make_unique<SectionScreen>(app, kSections[0]);
}

}  // namespace tarvola
