// The two advert slots: created and loaded at start-up, reloaded 2000 ms after a failed load,
// the rewarded video also after every dismissal.
#include "app/app.h"

namespace tarvola {

namespace {
constexpr int64_t kRetryMs = 2000;
}

void App::startAdverts() {
  services.ads.initialise();
  interstitial_ = services.ads.createSlot(AdKind::Interstitial);
  interstitial_->setUnitId(IOS ? services.settings.adUnitInterIos : services.settings.adUnitInterAndroid);
  interstitial_->events.onLoaded = [] {};
  interstitial_->events.onError = [this](int code) {
    console("errore interstitial " + std::to_string(code));
    loop.after(kRetryMs, [this] { caricaInter(); });
  };
  caricaInter();

  rewardedVideoAd_ = services.ads.createSlot(AdKind::RewardedVideo);
  rewardedVideoAd_->setUnitId(IOS ? services.settings.adUnitPremioIos
                                  : services.settings.adUnitPremioAndroid);
  rewardedVideoAd_->events.onLoaded = [this] { console("premio caricato"); };
  rewardedVideoAd_->events.onError = [this](int code) {
    console("errore premio " + std::to_string(code));
    loop.after(kRetryMs, [this] { caricaPremio(); });
  };
  rewardedVideoAd_->events.onReward = [this] { progress().premioVideo(); };
  rewardedVideoAd_->events.onDismissed = [this] {
    // A video watched to its reward spins the wheel (a spin that leaves the cool-down as it is);
    // one closed early gives nothing. Either way the next video starts loading.
    progress().videoChiuso();
    caricaPremio();
  };
  caricaPremio();
}

void App::caricaInter() {
  if (interstitial_) interstitial_->load();
}
void App::mostraInter() {
  if (interstitial_ && interstitial_->isLoaded()) interstitial_->show();
}
void App::caricaPremio() {
  if (rewardedVideoAd_) rewardedVideoAd_->load();
}
void App::mostraPremio() {
  if (rewardedVideoAd_ && rewardedVideoAd_->isLoaded()) {
    rewardedVideoAd_->show();
    return;
  }
  msgBox("il video non è pronto, riprova tra poco!");
  loop.after(kRetryMs, [this] { caricaPremio(); });
}

}  // namespace tarvola
