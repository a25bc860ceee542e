// The coins screen and the daily wheel: one free spin every 6 hours, an extra spin after each
// rewarded video, the prize drawn by the rules and credited through the profile save.
//
// The next free spin is kept in the local store (milliseconds of the device clock). The store and
// the device clock are the player's to change, so a free spin is also checked against the user
// record's `ultimaGirata` (whole seconds of the web server's clock, written with the prize): a
// spin that the web server's clock says comes less than 6 hours after the last one is refused, and
// the store's time is corrected to what is really left.
#include <cmath>

#include "game/rules/wheel.h"
#include "platform/display/clip.h"
#include "platform/display/text.h"
#include "progress/messages.h"
#include "progress/progress.h"

namespace tarvola::progress {

namespace {

constexpr int64_t kPrimoTickMs = 10;
constexpr int64_t kTickMs = 1000;
constexpr double kDurataGiroS = 6;
constexpr int64_t kDurataGiroMs = 6000;
constexpr double kPulsazioneS = 1;

void mostra(ProgressHost& host, std::string_view name, bool visible) {
  if (DisplayObject* o = host.control(name)) o->visible = visible;
}

// Scales to 1.3 in 1 s and back, without end (the tweens die with the screen's controls).
void pulsa(TweenEngine& tweens, DisplayObject* target, bool out = true) {
  if (!target) return;
  std::weak_ptr<DisplayObject> weak = target->self();
  tweens.to(target, kPulsazioneS, TweenProps{.scale = out ? 1.3 : 1.0},
            TweenOptions{.ease = Ease::SineInOut, .onComplete = [&tweens, weak, out] {
                           if (auto t = weak.lock()) pulsa(tweens, t.get(), !out);
                         }});
}

}  // namespace

Progress::Progress(ProgressHost& host) : host_(host) {}

Progress::~Progress() {
  *alive_ = false;
  tCD_.cancel();
  fineGiroTimer_.cancel();
  host_.database().unsubscribe(classificaSub_);
}

std::optional<int64_t> Progress::prossimaGirata() const {
  const std::optional<nlohmann::json> v = host_.store().get(kChiaveProssimaGirata);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<int64_t>();
}

std::optional<int64_t> Progress::oraServerOra() const {
  if (!oraServer_) return std::nullopt;
  return *oraServer_ + (host_.loop().uptimeMs() - oraServerUptimeMs_) / 1000;
}

void Progress::mostraMonete() {
  if (auto* field = dynamic_cast<TextField*>(host_.control("txtMonete"))) field->setText(std::to_string(host_.monete()));
}

void Progress::setUpMonete() {
  mostraMonete();
  pulsa(host_.tweens(), host_.control("raggi"));
  pulsa(host_.tweens(), host_.control("giraMsg"));
  oggi = host_.loop().nowMs();
  tCD_.cancel();
  if (const std::optional<int64_t> prossima = prossimaGirata()) {
    tempoRimanente = *prossima - oggi;
    if (tempoRimanente < kAttesaGirataMs) {
      blocca(true);
      mostraTempo();
      avviaTimer();
    } else {
      blocca(false);
    }
  } else {
    blocca(false);
  }
  // The check of the last free spin: the web server's clock and the record's last spin.
  const uint64_t generazione = ++generazione_;
  ultimaGirata_.reset();
  giroInAttesa_ = false;
  chiediOraServer();
  const std::string utente = host_.utente();
  if (!db::isValidKey(utente)) return;
  std::weak_ptr<bool> alive = alive_;
  host_.database().get("users/" + utente + "/" + kChiaveUltimaGirata,
                       [this, alive, generazione](const Snapshot& ultima) {
                         if (alive.expired() || generazione != generazione_) return;
                         ultimaGirata_ = ultima.isNumber() ? ultima.asInt() : 0;
                         controllaGirata();
                         giroInAttesa();
                       });
}

void Progress::chiediOraServer() {
  if (oraInCorso_) return;
  oraInCorso_ = true;
  std::weak_ptr<bool> alive = alive_;
  host_.oraServer([this, alive](std::optional<int64_t> secondi) {
    if (alive.expired()) return;
    oraInCorso_ = false;
    if (!secondi) {
      host_.console("ruota: ora del server non disponibile");
      return;
    }
    oraServer_ = *secondi;
    oraServerUptimeMs_ = host_.loop().uptimeMs();
    controllaGirata();
    giroInAttesa();
  });
}

void Progress::giroInAttesa() {
  // A free spin tapped while the check was incomplete goes once both answers are in, if it still may.
  if (!giroInAttesa_ || !oraServer_ || !ultimaGirata_ || host_.screen() != kSchermataMonete || inGiro_) return;
  giroInAttesa_ = false;
  fcmdGira();
}

void Progress::controllaGirata() {
  const std::optional<int64_t> ora = oraServerOra();
  if (!ora || !ultimaGirata_ || *ultimaGirata_ <= 0) return;
  const int64_t rimanente = (*ultimaGirata_ * 1000 + kAttesaGirataMs) - *ora * 1000;
  if (rimanente <= kTickMs) return;
  const int64_t adesso = host_.loop().nowMs();
  const std::optional<int64_t> prossima = prossimaGirata();
  // The store may say later than the web server's clock allows, never earlier, and never so far
  // ahead (a device clock moved back) that the screen would read it as a free wheel.
  if (prossima && *prossima - adesso >= rimanente && *prossima - adesso < kAttesaGirataMs) return;
  host_.store().set(kChiaveProssimaGirata, adesso + rimanente);
  host_.store().flush();
  if (host_.screen() != kSchermataMonete || inGiro_) return;
  oggi = adesso;
  tempoRimanente = rimanente;
  blocca(true);
  mostraTempo();
  avviaTimer();
}

void Progress::blocca(bool countdown) {
  mostra(host_, "cmdGira", !countdown);
  mostra(host_, "cmdGiraVideo", true);
  mostra(host_, "txtCountDown", countdown);
  mostra(host_, "giraMsg", !countdown);
}

void Progress::avviaTimer() {
  tCD_.cancel();
  std::weak_ptr<bool> alive = alive_;
  tCD_ = host_.loop().after(kPrimoTickMs, [this, alive] {
    if (alive.expired()) return;
    tCD_ = host_.loop().every(kTickMs, [this, alive] {
      if (!alive.expired()) ftCD();
    });
    ftCD();
  });
}

void Progress::mostraTempo() {
  tempo = scomponi(tempoRimanente);
  const std::pair<const char*, int> campi[] = {{"txtCountDown/tH", tempo.nH}, {"txtCountDown/tM", tempo.nM},
                                               {"txtCountDown/tS", tempo.nS}};
  for (const auto& [name, value] : campi) {
    if (auto* field = dynamic_cast<TextField*>(host_.control(name))) field->setText(std::to_string(value));
  }
}

void Progress::ftCD() {
  // The countdown belongs to the coins screen: it stops once the screen is left.
  if (host_.screen() != kSchermataMonete) {
    tCD_.cancel();
    return;
  }
  oggi = host_.loop().nowMs();
  tempoRimanente = prossimaGirata().value_or(oggi) - oggi;
  mostraTempo();
  if (tempoRimanente <= kTickMs) {
    mostra(host_, "txtCountDown", false);
    mostra(host_, "giraMsg", true);
    tCD_.cancel();
    mostra(host_, "cmdGira", true);
  }
}

void Progress::fcmdGira() {
  if (inGiro_) return;
  const bool video = giraConVideo;
  std::optional<int64_t> oraGiro;
  if (!video) {
    const int64_t adesso = host_.loop().nowMs();
    if (const std::optional<int64_t> prossima = prossimaGirata(); prossima && *prossima - adesso > kTickMs) {
      return;  // still cooling down by the store (the button is hidden then)
    }
    oraGiro = oraServerOra();
    if (!oraGiro || !ultimaGirata_) {
      host_.msgBox(testi::kOraInVerifica);
      giroInAttesa_ = true;
      chiediOraServer();
      return;
    }
    giroInAttesa_ = false;
    if (*ultimaGirata_ > 0 && (*ultimaGirata_ * 1000 + kAttesaGirataMs) - *oraGiro * 1000 > kTickMs) {
      controllaGirata();
      host_.msgBox(testi::kRuotaNonPronta);
      return;
    }
  }
  mostra(host_, "giraMsg", false);
  if (!video) {
    // From the spin itself: a wheel left free on the screen for an hour still waits 6 h.
    oggi = host_.loop().nowMs();
    host_.store().set(kChiaveProssimaGirata, oggi + kAttesaGirataMs);
    host_.store().flush();
  }
  host_.suonaRuota();
  for (const char* name : {"cmdIndietro", "cmdGira", "cmdGiraVideo"}) mostra(host_, name, false);
  numSettore = generaVincita();
  inGiro_ = true;
  giroVideo_ = video;
  ultimaGirataServer_ = oraGiro.value_or(0);
  for (int i = 0; i < 8; ++i) mostra(host_, "luce" + std::to_string(i), false);
  if (DisplayObject* ruota = host_.control("ruota")) {
    ruota->rotation = std::fmod(ruota->rotation, 360.0);
    const rules::Random r = [this] { return host_.random(); };
    host_.tweens().to(ruota, kDurataGiroS, TweenProps{.rotation = double(rules::rotazioneRuota(numSettore, r))},
                      TweenOptions{.ease = Ease::CubicOut});
  }
  // The spin ends on the loop, not with the tween: the prize is credited also when the screen
  // (and its wheel) was left during the 6 s.
  std::weak_ptr<bool> alive = alive_;
  fineGiroTimer_ = host_.loop().after(kDurataGiroMs, [this, alive] {
    if (!alive.expired()) fineGiro();
  });
}

void Progress::fcmdGiraVideo() { host_.mostraPremio(); }

int Progress::generaVincita() {
  vincita = rules::generaVincita([this] { return host_.random(); });
  return vincita;
}

void Progress::fineGiro() {
  inGiro_ = false;
  const std::string luce = "luce" + std::to_string(numSettore);
  if (DisplayObject* l = host_.control(luce)) {
    l->visible = true;
    l->alpha = 0;
    // Three flashes, then it stays lit.
    host_.tweens().to(l, 0.25, TweenProps{.alpha = 1.0}, TweenOptions{.ease = Ease::Linear});
    for (int i = 0; i < 3; ++i) {
      host_.tweens().to(l, 0.25, TweenProps{.alpha = 0.2},
                        TweenOptions{.delay = 0.25 + 0.5 * i, .ease = Ease::Linear, .overwrite = false});
      host_.tweens().to(l, 0.25, TweenProps{.alpha = 1.0},
                        TweenOptions{.delay = 0.5 + 0.5 * i, .ease = Ease::Linear, .overwrite = false});
    }
  }
  // The wheel goes back to what the store says: cooling down after a free spin (from 6 h), and
  // after a video spin as it was before.
  const int64_t adesso = host_.loop().nowMs();
  const std::optional<int64_t> prossima = prossimaGirata();
  const bool inAttesa = prossima && *prossima - adesso > kTickMs;
  if (host_.screen() == kSchermataMonete) {
    blocca(inAttesa);
    if (!giroVideo_) {
      tempoRimanente = kAttesaGirataMs;
      mostraTempo();
    }
    if (inAttesa) avviaTimer();
  }
  mostra(host_, "cmdIndietro", true);
  host_.aggiungiMonete(rules::premioSettore(numSettore));
  if (host_.screen() == kSchermataMonete) mostraMonete();
  PathValues extra;
  if (!giroVideo_ && ultimaGirataServer_ > 0) extra[kChiaveUltimaGirata] = ultimaGirataServer_;
  host_.salvaProfilo(extra);
  if (!giroVideo_ && ultimaGirataServer_ > 0) ultimaGirata_ = ultimaGirataServer_;
  giraConVideo = false;
  giroVideo_ = false;
}

void Progress::premioVideo() { giraConVideo = true; }

void Progress::videoChiuso() {
  if (giraConVideo) fcmdGira();
}

}  // namespace tarvola::progress
