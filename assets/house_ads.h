#pragma once
// House adverts: the local provider that stands in for an advertising network. It serves panels
// of the app's own art (a poster for the game and a close button) and never touches the network.
//
//  - A load completes loadDelayMs later on the loop's clock, or fails with error code 3 ("no fill")
//    when a failure was asked for with failNextLoads() (tests) or, with failRate > 0, now and then.
//  - show() puts a full-screen panel named "_advert" on top of the stage it is attached to; its
//    close button "cmdChiudiAdvert" dismisses it. A rewarded video shows a progress bar and grants
//    its reward once it has been on screen for rewardAfterMs.
//  - Without an attached stage (a headless run that never shows adverts) show() still succeeds:
//    the advert counts as showing until closeShowing().
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ads.h"
#include "platform/display/object.h"
#include "platform/event_loop.h"

namespace tarvola {

class Stage;

struct HouseAdsSettings {
  int64_t loadDelayMs = 1200;
  int64_t rewardAfterMs = 5000;
  double failRate = 0;                  // chance of a failed load (0: never fails by itself)
  std::function<double()> random;       // uniform [0, 1); needed only when failRate > 0
};

class HouseAds final : public Ads {
 public:
  explicit HouseAds(EventLoop& loop, HouseAdsSettings settings = {});
  ~HouseAds() override;
  HouseAds(const HouseAds&) = delete;
  HouseAds& operator=(const HouseAds&) = delete;

  // Where adverts are shown (the App's stage). May be called again; nullptr detaches.
  void attach(Stage* stage);

  void initialise() override { initialised_ = true; }
  std::unique_ptr<AdSlot> createSlot(AdKind kind) override;

  // ---- test controls -------------------------------------------------------------------
  // The next n loads (of any slot) fail with errorCode.
  void failNextLoads(int n, int errorCode = 3);
  bool initialised() const { return initialised_; }
  bool isShowing() const;
  AdKind showingKind() const;
  // Closes the advert on screen as its close button would (no-op when none shows).
  void closeShowing();
  int loadsStarted() const { return loadsStarted_; }
  int advertsShown() const { return shown_; }

  struct SlotImpl;  // one per created slot

 private:
  class Slot;       // the AdSlot handed to the App
  void present(SlotImpl& slot);
  void dismiss();
  bool nextLoadFails(int* code);

  EventLoop& loop_;
  HouseAdsSettings settings_;
  Stage* stage_ = nullptr;
  bool initialised_ = false;
  int failuresLeft_ = 0;
  int failureCode_ = 3;
  int loadsStarted_ = 0;
  int shown_ = 0;
  // The advert on screen: its slot (weakly, a slot may go away while it shows), its panel, and
  // the timers of the rewarded video.
  std::weak_ptr<SlotImpl> showing_;
  AdKind showingKind_ = AdKind::Interstitial;
  bool showingAny_ = false;
  bool rewardGranted_ = false;
  DisplayPtr panel_;
  TimerHandle rewardTimer_;
  TimerHandle progressTimer_;
  int64_t shownAtMs_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola
