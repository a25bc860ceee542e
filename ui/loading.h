#pragma once
// The loading overlay `isLoading` (`mostraLoading`): a dimmed full screen with the spinning coin.
// It never stays longer than its 4000 ms guard: `forzaChiusuraLoading` then closes it with the
// message "errore di connessione". The operation that showed it may still complete later.
#include <functional>
#include <memory>
#include <string>

#include "ui/spinning_coin.h"
#include "ui/ui_context.h"

namespace tarvola::ui {

class LoadingOverlay {
 public:
  static constexpr int64_t kGuardMs = 4000;
  // msgBox: where the guard's message goes.
  LoadingOverlay(UiContext& ui, DisplayObject& layer, std::function<void(const std::string&)> msgBox);

  void mostraLoading(bool show = true);
  void forzaChiusuraLoading();
  bool visible() const { return clip_->visible; }
  bool guardPending() const { return timeoutLoading_.active(); }
  SpinningCoin& moneta() { return coin_; }

 private:
  UiContext& ui_;
  std::function<void(const std::string&)> msgBox_;
  std::shared_ptr<Clip> clip_;
  SpinningCoin coin_;
  TimerHandle timeoutLoading_;
};

}  // namespace tarvola::ui
