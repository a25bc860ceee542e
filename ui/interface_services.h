#pragma once
// The interface services of the outermost layer, together: the three pop-up messages, the
// loading overlay, the console, sounds, vibrations, the keyboard lift and the two dialogs. The
// App owns one and reaches each by the name the app uses (`msgBox`, `mostraLoading`, …).
//
// Stacking on the overlay layer, bottom to top: dialogs, table message, notification, message
// box, loading overlay, console.
#include <string>
#include <string_view>

#include "ui/console.h"
#include "ui/dialogs.h"
#include "ui/keyboard_lift.h"
#include "ui/loading.h"
#include "ui/messages.h"
#include "ui/sounds.h"
#include "ui/ui_context.h"
#include "ui/vibrations.h"

namespace tarvola::ui {

class InterfaceServices {
 public:
  InterfaceServices(UiContext& ui, DisplayObject& overlayLayer, Console::Sink consoleSink = nullptr);

  void msgBox(const std::string& text) { messageBox.msgBox(text); }
  void notifica(const std::string& text) { notification.notifica(text); }
  void msgBoxTav(const std::string& text = "") { tableMessages.msgBoxTav(text); }
  void mostraLoading(bool show = true) { loading.mostraLoading(show); }
  void forzaChiusuraLoading() { loading.forzaChiusuraLoading(); }
  void console(std::string_view text) { consoleView.console(text); }
  // Taps on the three messages close them (the login screen's set-up wires them).
  void wireMessageTaps();

  SettingsDialog settings;
  LeaveRoomDialog confermaUscita;
  QuitGameDialog confermaChiusura;
  TableMessages tableMessages;
  Notification notification;
  MessageBox messageBox;
  LoadingOverlay loading;
  Console consoleView;
  Vibrations vibrations;
  Sounds sounds;
  KeyboardLift keyboardLift;
};

}  // namespace tarvola::ui
