/*
 * Builds three modal dialogs once, hidden, and afterwards only switches their visibility. Each
 * adds its veil to the clip before anything else, so that the panel and the buttons lie above it.
 * The settings toggles write to the store at each tap and are read back from it at each opening;
 * the two confirmations share one layout and differ in what their buttons call.
 */
#include "ui/dialogs.h"

#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "ui/widgets.h"

namespace tarvola::ui {

namespace {

// A dimmed veil over the whole screen that also stops touches from reaching the screen below.
void addVeil(Clip& clip) {
  auto veil = std::make_shared<Picture>(640, 1920, [](cairo_t* cr, double w, double h) {
    art::setColor(cr, Color::rgb(0x000000, 0.6));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  });
  // The veil spans y from -480 to 1440, so it also covers what a tall display shows above the
  // layout's origin.
  veil->y = -480;
  clip.addChild(veil);
}

// A two-frame pill toggle: frame 1 "SÌ" (on), frame 2 "NO" (off).
std::shared_ptr<Button> makeToggle(const std::string& name) {
  auto toggle = std::make_shared<Button>(name, 2);
  toggle->frame(1)->addChild(art::buttonPicture(130, 58, art::ButtonStyle::Green, "SÌ"));
  toggle->frame(2)->addChild(art::buttonPicture(130, 58, art::ButtonStyle::Grey, "NO"));
  return toggle;
}

}  // namespace

SettingsDialog::SettingsDialog(UiContext& ui, DisplayObject& layer) : ui_(ui) {
  clip_ = std::make_shared<Clip>("_impostazioniTavolo");
  clip_->visible = false;
  addVeil(*clip_);
  addPicture(*clip_, art::panelPicture(540, 560, art::PanelStyle::Dark, 26), 50, 200, "sfn");
  const TextMetrics& m = ui.metrics();
  addLabel(*clip_, m, "lblTitolo", "IMPOSTAZIONI", titleStyle(), 50, 228, 540, 70);

  // The name is given to the button and the key selects the store entry it flips. Both point to
  // string literals, so the key that wireToggle keeps stays valid after this local table is gone.
  struct Row {
    const char* name;
    const char* key;
    const char* label;
    art::Icon icon;
  };
  const Row rows[] = {{"cmdMusica", "isMusica", "Musica", art::Icon::Music},
                      {"cmdSuoni", "isSound", "Suoni", art::Icon::Sound},
                      {"cmdVibra", "isVibrazione", "Vibrazione", art::Icon::Vibration}};
  // Rows are 112 apart and each glass strip is 92 high, starting 16 above y: the strips begin at
  // 314, 426 and 538, with gaps of 20, and the last ends at 630, above the close button at 666.
  double y = 330;
  for (const Row& row : rows) {
    addPicture(*clip_, art::panelPicture(460, 92, art::PanelStyle::Glass, 16), 90, y - 16);
    addPicture(*clip_, art::iconPicture(row.icon, 52, false), 110, y);
    TextStyle style = headingStyle();
    style.align = TextAlign::Left;
    addLabel(*clip_, m, "", row.label, style, 180, y + 6, 200, 46);
    Button* toggle = clip_->addChild(makeToggle(row.name));
    toggle->x = 400;
    toggle->y = y - 3;
    wireToggle(toggle, row.key);
    y += 112;
  }
  Button* chiudi = addButton(*clip_, m, "cmdChiudi", "CHIUDI", 200, 666, 240, 68, art::ButtonStyle::Gold);
  // The handlers capture this while the layer shares the clip, so the dialog must stay alive and
  // at the same address as long as its buttons can be tapped.
  chiudi->onTap = [this](Button&) { close(); };
  layer.addChild(clip_);
}

void SettingsDialog::wireToggle(Button* toggle, const char* key) {
  toggles_.push_back({toggle, key});
  toggle->onTap = [this, key](Button& b) {
    // The new value is derived from the store, not from the frame on show: a stored true becomes
    // false and the button goes to frame 2.
    const bool on = !ui_.store.getBool(key);
    ui_.store.set(key, on);
    b.gotoAndStop(on ? 1 : 2);
  };
}

void SettingsDialog::open() {
  // Showing the clip without going through here would skip this refresh and could present outdated
  // toggles.
  for (const Toggle& t : toggles_) t.button->gotoAndStop(ui_.store.getBool(t.key) ? 1 : 2);
  clip_->visible = true;
}

namespace {

// Both buttons belong to the clip they were added to; the pointers hold only while it keeps them.
struct ConfirmationButtons {
  Button* leave;
  Button* stay;
};

// The look of a yes/no question: a dark panel with a title, a line of text, a red button that
// goes and a green one that stays.
ConfirmationButtons addConfirmation(Clip& clip, const TextMetrics& m, const std::string& title, const std::string& body,
                                    const char* leaveName, const std::string& leaveLabel, const char* stayName,
                                    const std::string& stayLabel) {
  addVeil(clip);
  addPicture(clip, art::panelPicture(540, 340, art::PanelStyle::Dark, 26), 50, 310, "sfn");
  addLabel(clip, m, "lblTitolo", title, titleStyle(), 50, 340, 540, 70);
  TextStyle text = bodyStyle();
  text.align = TextAlign::Center;
  addLabel(clip, m, "txt", body, text, 90, 420, 460, 70);
  // Braced initialisers are evaluated left to right, so the leave button is added first. The
  // buttons span x 90 to 300 and 340 to 550.
  return {addButton(clip, m, leaveName, leaveLabel, 90, 530, 210, 70, art::ButtonStyle::Red),
          addButton(clip, m, stayName, stayLabel, 340, 530, 210, 70, art::ButtonStyle::Green)};
}

}  // namespace

LeaveRoomDialog::LeaveRoomDialog(UiContext& ui, DisplayObject& layer) {
  clip_ = std::make_shared<Clip>("confermaUscita");
  clip_->visible = false;
  const ConfirmationButtons b = addConfirmation(*clip_, ui.metrics(), "VUOI USCIRE?",
                                                "Se esci dalla stanza tornerai al menu principale.", "cmdEsci", "ESCI",
                                                "cmdRimani", "RIMANI");
  b.leave->onTap = [this](Button&) {
    // The dialog is not closed here: the room's action has to call close() if it wants it gone.
    if (onEsci) onEsci();
  };
  b.stay->onTap = [this](Button&) {
    // A given onRimani replaces the default closing instead of adding to it, so it must close the
    // dialog itself.
    if (onRimani) onRimani();
    else close();
  };
  layer.addChild(clip_);
}

QuitGameDialog::QuitGameDialog(UiContext& ui, DisplayObject& layer) {
  clip_ = std::make_shared<Clip>("confermaChiusura");
  clip_->visible = false;
  const ConfirmationButtons b = addConfirmation(*clip_, ui.metrics(), "VUOI CHIUDERE?",
                                                "Il gioco si chiuderà: potrai rientrare quando vuoi.",
                                                "cmdChiudiGioco", "CHIUDI", "cmdResta", "RESTA");
  b.leave->onTap = [this](Button&) {
    // Closing comes first, so the dialog is already hidden when onChiudi runs; without an onChiudi
    // the tap merely closes it.
    close();
    if (onChiudi) onChiudi();
  };
  b.stay->onTap = [this](Button&) { close(); };
  layer.addChild(clip_);
}

}  // namespace tarvola::ui
