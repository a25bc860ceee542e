/*
 * Constructs the services on one shared layer and links those that need each other: loading
 * reports through the message box, and sounds are given the vibrations.
 */
#include "ui/interface_services.h"

namespace tarvola::ui {

// Members are built in the order the header declares them, whatever the order here. That order
// sets the stacking and has vibrations ready before sounds, so moving a declaration changes
// behaviour.
InterfaceServices::InterfaceServices(UiContext& ui, DisplayObject& overlayLayer,
                                     Console::Sink consoleSink)
    : settings(ui, overlayLayer),
      confermaUscita(ui, overlayLayer),
      confermaChiusura(ui, overlayLayer),
      tableMessages(ui, overlayLayer),
      notification(ui, overlayLayer),
      messageBox(ui, overlayLayer),
      loading(ui, overlayLayer, [this](const std::string& text) { msgBox(text); }),
      consoleView(ui, overlayLayer, std::move(consoleSink)),
      vibrations(ui),
      sounds(ui, vibrations),
      keyboardLift(ui) {}

void InterfaceServices::wireMessageTaps() {
  messageBox.clip().onTap = [this](Button&) { messageBox.close(); };
  notification.clip().onTap = [this](Button&) { notification.close(); };
  tableMessages.clip().onTap = [this](Button&) { tableMessages.close(); };
}

}  // namespace tarvola::ui
