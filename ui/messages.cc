#include "ui/messages.h"

#include <algorithm>

#include "assets/art/art.h"
#include "assets/art/palette.h"
#include "ui/text_utils.h"
#include "ui/tweening.h"

namespace tarvola::ui {

namespace {
std::shared_ptr<Picture> panel(double w, double h, art::PanelStyle style) {
  // The drawing function outlives this call, so it holds its own copy of the style.
  return std::make_shared<Picture>(w, h, [style](cairo_t* cr, double pw, double ph) {
    art::drawPanel(cr, pw, ph, style, 22, 6);
  });
}
}  // namespace

// ---- MessageBox ---------------------------------------------------------------------------

MessageBox::MessageBox(UiContext& ui, DisplayObject& layer) : ui_(ui) {
  clip_ = std::make_shared<Button>("_msgBox");
  clip_->pressFeedback = false;
  clip_->x = 320;
  clip_->y = 480;
  clip_->visible = false;
  auto sfn = panel(580, 200, art::PanelStyle::Dark);
  sfn->name = "sfn";
  sfn->x = -290;
  // sfn_ is a plain pointer to a child that clip_ owns, as is txt_ below; both stay valid while
  // the child remains in the clip.
  sfn_ = clip_->addChild(sfn);
  auto txt = ui.stage.makeTextField("txt");
  txt->setFont({kFontBebas, 40, false});
  txt->setColor(art::kCream);
  txt->setAlign(TextAlign::Center);
  txt->setWordWrap(true);
  txt->setBoxSize(520, 60);
  txt->x = -260;
  txt->y = -105;
  txt->touchEnabled = false;
  txt_ = clip_->addChild(txt);
  layer.addChild(clip_);
}

void MessageBox::msgBox(const std::string& text) {
  txt_->setText(toUpper(text));
  const double th = txt_->textHeight();
  // For a text 50 high the plate is 240 high and the text box 70. The plate's top is then -105 +
  // 35 - 120 = -190, so both are centred on -70.
  const double bgHeight = (th + 70) * 2;
  txt_->setBoxHeight(th + 20);
  // The plate is centred on the text where the text comes to rest.
  sfn_->resize(580, bgHeight);
  sfn_->y = -105 + (th + 20) / 2 - bgHeight / 2;

  clip_->visible = true;
  clip_->alpha = 0;
  // This also drops a fade-out still running from the previous text, whose completion would hide
  // the new one.
  ui_.tweens.killTweensOf(clip_.get());
  ui_.tweens.killTweensOf(txt_);
  txt_->y = -85;
  ui_.tweens.to(clip_, 0.5, fadeTo(1));
  ui_.tweens.to(txt_, 0.5, slideY(-105));
  // Without this the previous text's timer would fade the new text too early.
  hide_.cancel();
  hide_ = ui_.loop.after(kShowMs, [this] {
    ui_.tweens.to(clip_, 0.5, fadeTo(0), then([this] { clip_->visible = false; }));
  });
}

void MessageBox::close() {
  // The pending timer would otherwise start a second fade-out after the tap.
  hide_.cancel();
  ui_.tweens.killTweensOf(clip_.get());
  ui_.tweens.to(clip_, 0.5, fadeTo(0), then([this] { clip_->visible = false; }));
}

// ---- Notification --------------------------------------------------------------------------

Notification::Notification(UiContext& ui, DisplayObject& layer) : ui_(ui) {
  clip_ = std::make_shared<Button>("_notifica");
  clip_->pressFeedback = false;
  clip_->x = 320;
  clip_->y = -100;
  clip_->visible = false;
  auto sfn = panel(600, 96, art::PanelStyle::Dark);
  sfn->name = "sfn";
  sfn->x = -300;
  sfn->y = -48;
  clip_->addChild(sfn);
  auto txt = ui.stage.makeTextField("txt");
  txt->setFont({kFontBebas, 34, false});
  txt->setColor(art::kGoldLight);
  txt->setAlign(TextAlign::Center);
  txt->setWordWrap(true);
  txt->setBoxSize(560, 80);
  txt->x = -280;
  txt->touchEnabled = false;
  txt_ = clip_->addChild(txt);
  layer.addChild(clip_);
}

void Notification::notifica(const std::string& text) {
  // Read before visible is set, since it decides whether the banner starts from outside the screen
  // or from where it is now.
  const bool wasShown = clip_->visible;
  clip_->visible = true;
  clip_->alpha = 1;
  txt_->setText(toUpper(text));
  // The box is 80 high and starts at -40, so the text is centred on the clip's origin: a text 40
  // high goes to -20.
  verticalAlignTextField(*txt_, -40);
  ui_.tweens.killTweensOf(clip_.get());
  // From above the real top edge, unless it is still on screen from the previous call.
  if (!wasShown) clip_->y = -100 - ui_.layout.offSetY;
  // With offSetY 60 the banner starts at -160, rests at 55 and goes back to -160.
  const double out = -100 - ui_.layout.offSetY;
  ui_.tweens.to(clip_, 0.5, slideY(115 - ui_.layout.offSetY));
  // Queued at once with the slide-in: the 4.5 s delay is 0.5 s of sliding plus 4 s at rest. The
  // next call's killTweensOf removes it too, which restarts the display time.
  ui_.tweens.to(clip_, 0.5, slideY(out),
                then([this] { clip_->visible = false; }, 4.5));
}

void Notification::close() {
  // Removes the delayed slide-out as well, so the banner leaves now, from wherever it is.
  ui_.tweens.killTweensOf(clip_.get());
  ui_.tweens.to(clip_, 0.5, slideY(-100 - ui_.layout.offSetY),
                then([this] { clip_->visible = false; }));
}

// ---- TableMessages -------------------------------------------------------------------------

TableMessages::TableMessages(UiContext& ui, DisplayObject& layer) : ui_(ui) {
  clip_ = std::make_shared<Button>("_msgBoxTavolo");
  clip_->pressFeedback = false;
  clip_->x = 320;
  clip_->y = 400;
  clip_->visible = false;
  auto sfn = panel(300, 100, art::PanelStyle::Glass);
  sfn->name = "sfn";
  sfn_ = clip_->addChild(sfn);
  auto txt = ui.stage.makeTextField("txt");
  txt->setFont({kFontBebas, 44, false});
  txt->setColor(art::kGoldLight);
  txt->setAlign(TextAlign::Center);
  txt->setWordWrap(true);
  txt->setBoxSize(480, 210);
  txt->x = -240;
  txt->touchEnabled = false;
  txt_ = clip_->addChild(txt);
  layer.addChild(clip_);
}

// An empty text queues nothing and just shows the front of the queue, which is how finished()
// moves on. Any call with a message waiting starts the front one's fade-in and display time
// afresh.
void TableMessages::msgBoxTav(const std::string& text) {
  const std::string upper = toUpper(text);
  // The message on screen is still in the queue, so repeating it is ignored too. The comparison is
  // made on capitals, so texts differing only in case count as the same.
  if (!upper.empty() &&
      std::find(messaggiTav_.begin(), messaggiTav_.end(), upper) == messaggiTav_.end()) {
    messaggiTav_.push_back(upper);
  }
  if (messaggiTav_.empty()) return;

  txt_->setText(toUpper(messaggiTav_.front()));
  // The previous message left the box shrunk to its own height; the centring below needs the full
  // 210 again.
  txt_->setBoxHeight(210);
  verticalAlignTextField(*txt_, -105);
  const double th = txt_->textHeight();
  const double tw = txt_->textWidth();
  txt_->setBoxHeight(th + 10);
  // For a text 200 wide and 50 high, the text sits at -105 + 80 = -25 in a box 60 high. The plate
  // is 250 by 100 at x -125 and y -25 + 30 - 50 = -45, so both are centred on 5.
  sfn_->resize(tw + 50, th + 50);
  sfn_->x = -(tw + 50) / 2;
  sfn_->y = txt_->y + (th + 10) / 2 - (th + 50) / 2;

  clip_->visible = true;
  clip_->alpha = 0;
  ui_.tweens.killTweensOf(clip_.get());
  ui_.tweens.killTweensOf(txt_);
  ui_.tweens.to(clip_, 0.5, fadeTo(1));
  hide_.cancel();
  hide_ = ui_.loop.after(kShowMs, [this] { fadeOut(0.2); });
}

void TableMessages::ritira(const std::string& text) {
  const auto it = std::find(messaggiTav_.begin(), messaggiTav_.end(), toUpper(text));
  if (it == messaggiTav_.end()) return;
  if (it != messaggiTav_.begin() || !clip_->visible) {
    messaggiTav_.erase(it);
    return;
  }
  hide_.cancel();
  ui_.tweens.killTweensOf(clip_.get());
  ui_.tweens.killTweensOf(txt_);
  finished();
}

void TableMessages::fadeOut(double seconds) {
  ui_.tweens.to(clip_, seconds, fadeTo(0), then([this] { finished(); }));
}

void TableMessages::close() {
  // A fade-out on a hidden clip would still end in finished() and take a message off the queue.
  if (!clip_->visible) return;
  hide_.cancel();
  // A fade-out already running is replaced, so finished() runs once per message.
  ui_.tweens.killTweensOf(clip_.get());
  ui_.tweens.killTweensOf(txt_);
  fadeOut(0.5);
}

void TableMessages::finished() {
  clip_->visible = false;
  // Popped only now, so that the text counted as waiting for as long as it was visible.
  if (!messaggiTav_.empty()) messaggiTav_.pop_front();
  if (!messaggiTav_.empty()) msgBoxTav();
}

void TableMessages::clear() {
  messaggiTav_.clear();
  hide_.cancel();
  // Stopping the fade also stops its call to finished(), which would act on the queue after it was
  // emptied.
  ui_.tweens.killTweensOf(clip_.get());
  clip_->visible = false;
}

}  // namespace tarvola::ui
