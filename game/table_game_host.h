#pragma once
// What the table's game needs from the App that hosts it, and nothing more: the database, the
// loop and the tweens, the random source, the user's name and the developer switch, the table
// screen with its widgets and buttons, the status line, the message box and the console. Only
// app/ implements it (app/app_table_game_host.*).
#include <string>
#include <string_view>

#include "game/table/table_widgets.h"
#include "platform/database.h"
#include "platform/display/display.h"
#include "platform/event_loop.h"

namespace tarvola::game {

class TableGameHost {
 public:
  virtual ~TableGameHost() = default;

  virtual Database& database() = 0;
  virtual EventLoop& loop() = 0;
  virtual TweenEngine& tweens() = 0;
  virtual double random() = 0;  // uniform in [0, 1)
  virtual std::string utente() const = 0;
  // The developer test switch: two cards per player.
  virtual bool modoTest() const = 0;

  // The table screen for n players (3 to 8); nothing when it already shows.
  virtual void vaiAlTavolo(int n) = 0;
  // The widgets of the table screen that shows, nullptr on any other screen.
  virtual table::TableWidgets* widgets() = 0;
  // A control of the table screen by name (the table's buttons), nullptr when missing.
  virtual DisplayObject* control(std::string_view name) const = 0;
  // The status line under the play area.
  virtual void setStato(const std::string& text) = 0;
  virtual void msgBox(const std::string& text) = 0;
  virtual void console(std::string_view line) = 0;
};

}  // namespace tarvola::game
