#pragma once
// The three pop-up messages of the outermost layer, all showing their text in capitals:
//  - MessageBox (`msgBox`, clip `_msgBox`): the central box; a new text replaces the one shown and
//    restarts its 4 s; a tap closes it.
//  - Notification (`notifica`, clip `_notifica`): the banner that slides in from the top edge for
//    4 s; a tap slides it out.
//  - TableMessages (`msgBoxTav`, clip `_msgBoxTavolo`): a queue `messaggiTav` shown one at a time,
//    2.5 s each; a text already waiting is not queued twice.
#include <deque>
#include <memory>
#include <string>

#include "ui/ui_context.h"

namespace tarvola::ui {

class MessageBox {
 public:
  static constexpr int64_t kShowMs = 4000;
  MessageBox(UiContext& ui, DisplayObject& layer);
  void msgBox(const std::string& text);
  void close();  // the tap action
  Button& clip() { return *clip_; }

 private:
  UiContext& ui_;
  std::shared_ptr<Button> clip_;
  Picture* sfn_ = nullptr;
  TextField* txt_ = nullptr;
  TimerHandle hide_;
};

class Notification {
 public:
  Notification(UiContext& ui, DisplayObject& layer);
  void notifica(const std::string& text);
  void close();  // the tap action
  Button& clip() { return *clip_; }

 private:
  UiContext& ui_;
  std::shared_ptr<Button> clip_;
  TextField* txt_ = nullptr;
};

class TableMessages {
 public:
  static constexpr int64_t kShowMs = 2500;
  TableMessages(UiContext& ui, DisplayObject& layer);
  void msgBoxTav(const std::string& text = "");
  // A text that no longer holds leaves the queue; when it is the one showing, it goes at once and
  // the next one follows.
  void ritira(const std::string& text);
  void close();  // the tap action
  void clear();  // empties the queue (login screen set-up)
  const std::deque<std::string>& messaggiTav() const { return messaggiTav_; }
  Button& clip() { return *clip_; }

 private:
  void fadeOut(double seconds);
  void finished();

  UiContext& ui_;
  std::shared_ptr<Button> clip_;
  Picture* sfn_ = nullptr;
  TextField* txt_ = nullptr;
  std::deque<std::string> messaggiTav_;
  TimerHandle hide_;
};

}  // namespace tarvola::ui
