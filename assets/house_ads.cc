/*
 * Serves the app's own posters through the AdSlot interface, with a simulated loading delay and
 * failures. A slot's load starts a timer on the event loop, which updates the shared state and
 * raises onLoaded or onError. Its show then spends that load and calls present, which puts up the
 * panel and, for a rewarded video, starts the reward timer. One advert is up at a time, and
 * closing it posts onDismissed to the loop.
 */
#include "assets/house_ads.h"

#include <algorithm>

#include "assets/art/art.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "platform/display/clip.h"
#include "platform/display/picture.h"
#include "platform/display/stage.h"

namespace tarvola {

// The state of one slot, shared between the slot the App holds and the provider's pending timers,
// so that a timer never reaches a slot that has gone away.
struct HouseAds::SlotImpl {
  // A plain pointer that load and show follow, so the provider has to outlive the slots still
  // using them.
  HouseAds* ads = nullptr;
  AdKind kind = AdKind::Interstitial;
  AdSlot* owner = nullptr;  // cleared when the App's slot is destroyed
  std::string unitId;
  bool loading = false;
  bool loaded = false;
};

class HouseAds::Slot final : public AdSlot {
 public:
  explicit Slot(std::shared_ptr<HouseAds::SlotImpl> impl) : impl_(std::move(impl)) {
    impl_->owner = this;
  }
  // Pending callbacks hold the shared state and test this pointer, so after this they raise no
  // event.
  ~Slot() override { impl_->owner = nullptr; }

  void setUnitId(std::string unitId) override { impl_->unitId = std::move(unitId); }
  const std::string& unitId() const override { return impl_->unitId; }
  void load() override;
  bool isLoaded() const override { return impl_->loaded; }
  bool show() override;

  std::shared_ptr<HouseAds::SlotImpl> impl_;
};

namespace {

// Draws the poster of a house advert: the logo over the felt and a line that invites to play.
void drawPoster(cairo_t* cr, double w, double h, AdKind kind) {
  // The felt goes first as the background. With w 640 the logo gets 520 units, 60 from either
  // side.
  art::drawFelt(cr, w, h);
  cairo_save(cr);
  cairo_translate(cr, 60, h * 0.16);
  art::drawLogo(cr, w - 120, 260);
  cairo_restore(cr);
  const char* line1 = kind == AdKind::RewardedVideo ? "GUARDA IL VIDEO" : "TARVOLA";
  const char* line2 = kind == AdKind::RewardedVideo ? "e gira ancora la ruota dei premi!"
                                                   : "Invita i tuoi amici al tavolo!";
  art::drawCenteredText(cr, line1, "Bebas Neue", 64, false, w / 2, h * 0.58, art::kGoldLight);
  art::drawCenteredText(cr, line2, "DejaVu Sans", 26, true, w / 2, h * 0.65, art::kCream);
  art::drawCenteredText(cr, "Da 3 a 8 giocatori, in tempo reale", "DejaVu Sans", 22, false, w / 2,
                        h * 0.70, art::kCreamDark);
}

}  // namespace

HouseAds::HouseAds(EventLoop& loop, HouseAdsSettings settings)
    : loop_(loop), settings_(std::move(settings)) {}

HouseAds::~HouseAds() {
  *alive_ = false;
  // The reward callback captures this, so it must not fire after destruction.
  rewardTimer_.cancel();
  progressTimer_.cancel();
  if (panel_) panel_->removeFromParent();
}

// Without a stage adverts still run, but nothing is drawn. A change affects the next advert; a
// panel already up stays where it is.
void HouseAds::attach(Stage* stage) { stage_ = stage; }

std::unique_ptr<AdSlot> HouseAds::createSlot(AdKind kind) {
  auto impl = std::make_shared<SlotImpl>();
  impl->ads = this;
  impl->kind = kind;
  return std::make_unique<Slot>(std::move(impl));
}

void HouseAds::failNextLoads(int n, int errorCode) {
  // The count replaces any earlier one and is shared by the provider's slots; a negative n clears
  // it.
  failuresLeft_ = std::max(0, n);
  failureCode_ = errorCode;
}

bool HouseAds::nextLoadFails(int* code) {
  // Forced failures are used up before chance is consulted, which keeps them predictable.
  if (failuresLeft_ > 0) {
    --failuresLeft_;
    *code = failureCode_;
    return true;
  }
  // The random source is called only when it exists and the rate is positive. With a rate of 0.25,
  // a draw of 0.2 fails and 0.25 does not.
  if (settings_.failRate > 0 && settings_.random && settings_.random() < settings_.failRate) {
    *code = 3;
    return true;
  }
  return false;
}

void HouseAds::Slot::load() {
  auto impl = impl_;
  // A repeated call while loading or loaded changes nothing and is not counted.
  if (impl->loading || impl->loaded) return;
  HouseAds& ads = *impl->ads;
  impl->loading = true;
  ++ads.loadsStarted_;
  int code = 0;
  // The outcome is fixed now, not when the timer fires, so a later failNextLoads does not affect
  // this load.
  const bool fails = ads.nextLoadFails(&code);
  ads.loop_.after(ads.settings_.loadDelayMs, [impl, fails, code] {
    // The flags change before the events, so onError can call load again and onLoaded can call
    // show at once.
    impl->loading = false;
    if (!fails) impl->loaded = true;
    if (!impl->owner) return;
    auto& ev = impl->owner->events;
    if (fails) {
      if (ev.onError) ev.onError(code);
    } else if (ev.onLoaded) {
      ev.onLoaded();
    }
  });
}

bool HouseAds::Slot::show() {
  if (!impl_->loaded) return false;
  // One load pays for one showing; the next needs a new load.
  impl_->loaded = false;
  impl_->ads->present(*impl_);
  return true;
}

void HouseAds::present(SlotImpl& slot) {
  // The advert being replaced goes without onDismissed, which only closeShowing posts.
  if (showingAny_) dismiss();
  // The slot outlives the call: find its shared state through the owner.
  auto* owner = dynamic_cast<Slot*>(slot.owner);
  // A weak reference lets the slot be destroyed while its advert is up; the advert stays, and its
  // events go nowhere.
  showing_ = owner ? std::weak_ptr<SlotImpl>(owner->impl_) : std::weak_ptr<SlotImpl>();
  showingKind_ = slot.kind;
  showingAny_ = true;
  rewardGranted_ = false;
  // Set before the bar exists, because its drawer measures the time played from here.
  shownAtMs_ = loop_.uptimeMs();
  ++shown_;

  if (stage_) {
    // Full screen, also over the bands above and below the design on tall screens.
    auto panel = std::make_shared<Clip>("_advert");
    // The panel starts 480 above the design, so positions inside it add 480 to land on design
    // coordinates.
    panel->y = -480;
    panel->hitArea = Rect{0, 0, 640, 1920};
    const AdKind kind = slot.kind;
    auto poster = std::make_shared<Picture>(
        640, 1920, [kind](cairo_t* cr, double w, double h) {
          cairo_save(cr);
          cairo_translate(cr, 0, 480);
          drawPoster(cr, w, 960, kind);
          cairo_restore(cr);
          (void)h;
        });
    poster->opaque = false;
    panel->addChild(poster);
    if (kind == AdKind::RewardedVideo) {
      const double total = double(settings_.rewardAfterMs);
      auto bar = std::make_shared<Picture>(440, 26, nullptr);
      bar->name = "progresso";
      bar->x = 100;
      bar->y = 480 + 820;
      std::weak_ptr<bool> alive = alive_;
      bar->setDrawer([this, alive, total](cairo_t* cr, double w, double h) {
        // The panel may be held elsewhere after the provider is gone, so the drawer checks before
        // touching this.
        if (alive.expired()) return;
        const double played = double(loop_.uptimeMs() - shownAtMs_);
        // The bar shows the time left: with a total of 5000 ms, 2000 ms played gives 0.6. The
        // minimum of 1 avoids dividing by zero.
        art::drawTimerBar(cr, w, h, std::clamp(1.0 - played / std::max(1.0, total), 0.0, 1.0));
      });
      panel->addChild(bar);
      std::weak_ptr<Picture> weakBar = bar;
      // The bar changes with time alone, so it needs a regular redraw. The weak reference keeps
      // the timer from prolonging its life.
      progressTimer_ = loop_.every(100, [weakBar] {
        if (auto b = weakBar.lock()) b->invalidate();
      });
      rewardTimer_ = loop_.after(settings_.rewardAfterMs, [this] {
        rewardGranted_ = true;
        progressTimer_.cancel();
        if (auto s = showing_.lock(); s && s->owner && s->owner->events.onReward) {
          s->owner->events.onReward();
        }
      });
    }
    auto close = std::make_shared<Button>("cmdChiudiAdvert");
    close->frame(1)->addChild(art::iconPicture(art::Icon::Close, 64, false));
    close->x = 556;
    close->y = 480 + 24;
    close->onTap = [this](Button&) { closeShowing(); };
    panel->addChild(close);
    stage_->root().addChild(panel);
    panel_ = panel;
  } else if (slot.kind == AdKind::RewardedVideo) {
    // The reward keeps the same delay without a stage; there is no bar to refresh.
    rewardTimer_ = loop_.after(settings_.rewardAfterMs, [this] {
      rewardGranted_ = true;
      if (auto s = showing_.lock(); s && s->owner && s->owner->events.onReward) {
        s->owner->events.onReward();
      }
    });
  }
}

bool HouseAds::isShowing() const { return showingAny_; }
AdKind HouseAds::showingKind() const { return showingKind_; }

void HouseAds::dismiss() {
  // Closing before the delay has passed cancels the reward, so onReward is not raised.
  rewardTimer_.cancel();
  progressTimer_.cancel();
  if (panel_) {
    panel_->removeFromParent();
    panel_.reset();
  }
  showingAny_ = false;
}

void HouseAds::closeShowing() {
  if (!showingAny_) return;
  // Taken before showing_ is reset, and held by the posted callback so that the owner can be
  // checked on delivery.
  auto slot = showing_.lock();
  dismiss();
  showing_.reset();
  // The dismissal is an event: it reaches the app on the loop, after the tap that closed it.
  std::weak_ptr<bool> alive = alive_;
  loop_.post([slot, alive] {
    if (alive.expired() || !slot || !slot->owner) return;
    if (slot->owner->events.onDismissed) slot->owner->events.onDismissed();
  });
}

}  // namespace tarvola
