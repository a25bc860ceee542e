#pragma once
// The two dialogs of the outermost layer:
//  - SettingsDialog `_impostazioniTavolo`: the toggles `cmdMusica`, `cmdSuoni`, `cmdVibra` for the
//    local store's `isMusica`, `isSound`, `isVibrazione` (frame 1 on, frame 2 off) and `cmdChiudi`.
//    The store reaches the disk at the next deactivation.
//  - LeaveRoomDialog `confermaUscita`: `cmdEsci` and `cmdRimani`; what they do belongs to the room.
#include <functional>
#include <memory>

#include "ui/ui_context.h"

namespace tarvola::ui {

class SettingsDialog {
 public:
  SettingsDialog(UiContext& ui, DisplayObject& layer);
  void open();  // set-up: the toggles show the stored values
  void close() { clip_->visible = false; }
  bool visible() const { return clip_->visible; }
  Clip& clip() { return *clip_; }

 private:
  void wireToggle(Button* toggle, const char* key);

  UiContext& ui_;
  std::shared_ptr<Clip> clip_;
  struct Toggle {
    Button* button;
    const char* key;
  };
  std::vector<Toggle> toggles_;
};

class LeaveRoomDialog {
 public:
  LeaveRoomDialog(UiContext& ui, DisplayObject& layer);
  void open() { clip_->visible = true; }
  void close() { clip_->visible = false; }
  bool visible() const { return clip_->visible; }
  // The room's actions (Rimani closes the dialog until the room gives its own).
  std::function<void()> onEsci;
  std::function<void()> onRimani;
  Clip& clip() { return *clip_; }

 private:
  std::shared_ptr<Clip> clip_;
};

// The question the Back key (Escape) asks on the main menu before the game closes: CHIUDI closes
// it (onChiudi), RESTA and a second Back keep it open.
class QuitGameDialog {
 public:
  QuitGameDialog(UiContext& ui, DisplayObject& layer);
  void open() { clip_->visible = true; }
  void close() { clip_->visible = false; }
  bool visible() const { return clip_->visible; }
  std::function<void()> onChiudi;

 private:
  std::shared_ptr<Clip> clip_;
};

}  // namespace tarvola::ui
