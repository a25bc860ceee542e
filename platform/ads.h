#pragma once
// Adverts: the app holds one interstitial slot and one rewarded-video slot. A slot loads one
// advert at a time, reports through its events, and shows the loaded advert full screen.
//
// Contract of every provider:
//  - THREADING: every call on the App's loop thread; every event runs on that loop, later (never
//    inside the call that caused it).
//  - load(): starts loading; exactly one of onLoaded / onError follows. A load while one is in
//    progress or an advert is already loaded does nothing (at most one advert per slot is held).
//  - show(): shows the loaded advert and returns true; the slot is then empty again. Without a
//    loaded advert it returns false and nothing happens. onDismissed runs when the user closes it.
//  - rewarded video: onReward runs when the video has played long enough, before onDismissed.
//    Closing it earlier gives no reward.
#include <functional>
#include <memory>
#include <string>

namespace tarvola {

enum class AdKind { Interstitial, RewardedVideo };

struct AdEvents {
  std::function<void()> onLoaded;
  std::function<void(int errorCode)> onError;
  std::function<void()> onDismissed;
  std::function<void()> onReward;  // rewarded video only
};

class AdSlot {
 public:
  virtual ~AdSlot() = default;
  // The ad unit that serves this slot (one setting per platform and kind).
  virtual void setUnitId(std::string unitId) = 0;
  virtual const std::string& unitId() const = 0;
  virtual void load() = 0;
  virtual bool isLoaded() const = 0;
  virtual bool show() = 0;

  AdEvents events;
};

class Ads {
 public:
  virtual ~Ads() = default;
  // Initialises the provider once, at start-up, before any slot is created.
  virtual void initialise() = 0;
  virtual std::unique_ptr<AdSlot> createSlot(AdKind kind) = 0;
};

}  // namespace tarvola
