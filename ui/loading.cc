/*
 * Shows and hides a dimmed layer with a spinning coin while something is pending. mostraLoading
 * starts the coin and a one-shot guard timer together; hiding cancels both, and if the guard fires
 * first, forzaChiusuraLoading reports the error and hides the layer itself.
 */
#include "ui/loading.h"

#include "assets/art/art.h"
#include "assets/art/palette.h"

namespace tarvola::ui {

LoadingOverlay::LoadingOverlay(UiContext& ui, DisplayObject& layer,
                               std::function<void(const std::string&)> msgBox)
    : ui_(ui), msgBox_(std::move(msgBox)), coin_(ui.loop, 120) {
  clip_ = std::make_shared<Clip>("isLoading");
  clip_->visible = false;
  // A veil over the whole screen (bands included) that also takes every touch below it.
  auto veil = std::make_shared<Picture>(640, 1920, [](cairo_t* cr, double w, double h) {
    art::setColor(cr, Color::rgb(0x000000, 0.55));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  });
  veil->name = "sfn";
  // The veil spans -480 to 1440, which is 480 beyond a 960-high screen at each end.
  veil->y = -480;
  clip_->addChild(veil);
  auto disc = std::make_shared<Picture>(200, 200, [](cairo_t* cr, double w, double h) {
    art::drawPanel(cr, w, h, art::PanelStyle::Dark, 100, 6);
  }, 100, 100);
  disc->x = 320;
  disc->y = 480;
  clip_->addChild(disc);
  coin_.clip()->x = 320;
  coin_.clip()->y = 480;
  clip_->addChild(coin_.clip());
  layer.addChild(clip_);
}

void LoadingOverlay::mostraLoading(bool show) {
  if (show) {
    // Showing again while already shown restarts the full guard time instead of leaving the older
    // timer to fire early.
    timeoutLoading_.cancel();
    timeoutLoading_ = ui_.loop.after(kGuardMs, [this] { forzaChiusuraLoading(); });
    coin_.play();
    clip_->visible = true;
  } else {
    coin_.stop();
    clip_->visible = false;
    timeoutLoading_.cancel();
  }
}

void LoadingOverlay::forzaChiusuraLoading() {
  timeoutLoading_.cancel();
  msgBox_("errore di connessione");
  coin_.stop();
  clip_->visible = false;
}

}  // namespace tarvola::ui
