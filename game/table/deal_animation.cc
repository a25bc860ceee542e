#include "game/table/deal_animation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>

#include "assets/art/art.h"
#include "assets/art/cards.h"
#include "assets/art/pictures.h"

namespace tarvola::table {
namespace {

// A frame while a card is in the air.
constexpr int64_t kFrameMs = 16;
// How far each layer of the deck sits from the one below: the deck's edge shows bottom right.
constexpr double kPassoStrato = 1.0;
// The share of a flight over which the card fades out as it settles.
constexpr double kDissolvenza = 0.25;
// How much a card lifts (grows) in the middle of its flight.
constexpr double kSollievo = 0.1;
// A slight tilt of each card as it lands, so that the deal does not look machine-made.
constexpr double kInclinazioni[] = {-5, 3, -2, 6, -4};

}  // namespace

DealAnimation::DealAnimation(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host)
    : DisplayObject("carteAnimInit"), tweens_(tweens), host_(host) {
  auto pila = make<DisplayObject>("mazzo");
  // One shadow under the whole deck.
  pila->addChild(make<Picture>(art::kCardWidth + 12, art::kCardHeight + 12, [](cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    art::roundedRect(cr, 4, 8, w - 8, h - 8, 10);
    cairo_fill(cr);
  }, (art::kCardWidth + 12) / 2, (art::kCardHeight + 12) / 2 - 2));
  for (int i = 0; i < kStrati; ++i) {
    auto strato = art::cardBackPicture();
    strato->x = strato->y = -kPassoStrato * i;
    strati_.push_back(pila->addChild(strato));
  }
  pila_ = addChild(pila);
  for (int i = 0; i < 4; ++i) {
    auto dorso = make<CardView>(metrics, "dorso" + std::to_string(i + 1));  // the back: its first picture
    dorsi_.push_back(addChild(dorso));
  }
  touchEnabled = false;
  touchChildren = false;
  visible = false;
}

DealAnimation::~DealAnimation() { timer_.cancel(); }

void DealAnimation::setMazzo(Point centro) {
  mazzo_ = centro;
  pila_->x = centro.x;
  pila_->y = centro.y;
}

void DealAnimation::ferma() {
  timer_.cancel();
  tweens_.killTweensOf(this);
  inCorso_ = false;
  for (CardView* d : dorsi_) d->visible = false;
  visible = false;
  alpha = 1;
}

void DealAnimation::prepara(int carte) {
  ferma();
  piano_ = {};
  mete_.clear();
  partenze_.clear();
  totale_ = std::max(carte, 0);
  mostraMazzo(totale_);
  visible = true;
}

void DealAnimation::mostraMazzo(int carte) {
  nelMazzo_ = carte;
  // The layers in proportion to the cards left, at least one while a card is left.
  const int strati = carte <= 0 || totale_ <= 0 ? 0 : std::clamp((carte * kStrati + totale_ - 1) / totale_, 1, kStrati);
  for (int i = 0; i < kStrati; ++i) strati_[i]->visible = i < strati;
  pila_->visible = strati > 0;
}

Point DealAnimation::cima() const {
  for (int i = kStrati - 1; i >= 0; --i) {
    if (strati_[i]->visible) return {mazzo_.x + strati_[i]->x, mazzo_.y + strati_[i]->y};
  }
  return mazzo_;
}

void DealAnimation::avvia(PianoDistribuzione piano, const std::function<MetaCarta(const VoloCarta&)>& meta) {
  prepara(piano.carteNelMazzo());
  piano_ = std::move(piano);
  // Each card leaves the top of the deck as it is when its turn comes.
  for (size_t f = 0; f < piano_.voli.size(); ++f) {
    mostraMazzo(totale_ - static_cast<int>(f));
    partenze_.push_back(cima());
    mete_.push_back(meta(piano_.voli[f]));
  }
  mostraMazzo(totale_);
  suoniFatti_ = 0;
  inizioMs_ = tweens_.loop().uptimeMs();
  inCorso_ = !piano_.voli.empty();
  passo();
}

void DealAnimation::passo() {
  const int64_t t = tweens_.loop().uptimeMs() - inizioMs_;
  while (suoniFatti_ < piano_.voli.size() && piano_.voli[suoniFatti_].suonoMs() <= t) {
    ++suoniFatti_;
    host_.suonoSel();
  }
  mostra(t);
  // The next moment something changes: a sound, a card leaving or landing, or the next frame of
  // a card in the air.
  std::optional<int64_t> prossimo;
  auto candidato = [&](int64_t ms) {
    if (ms > t && (!prossimo || ms < *prossimo)) prossimo = ms;
  };
  for (const VoloCarta& v : piano_.voli) {
    candidato(v.suonoMs());
    candidato(v.partenzaMs);
    candidato(v.arrivoMs());
    if (v.partenzaMs <= t && t < v.arrivoMs()) candidato(t + kFrameMs);
  }
  if (!prossimo) {
    inCorso_ = false;
    return;
  }
  timer_ = tweens_.loop().after(*prossimo - t, [this] { passo(); });
}

void DealAnimation::mostra(int64_t t) {
  int partite = 0;
  std::vector<std::optional<size_t>> inVolo(dorsi_.size());
  for (size_t f = 0; f < piano_.voli.size(); ++f) {
    const VoloCarta& v = piano_.voli[f];
    if (v.partenzaMs > t) break;
    ++partite;
    const size_t d = static_cast<size_t>(v.carta - 1);
    if (t < v.arrivoMs() && d < inVolo.size()) inVolo[d] = f;
  }
  mostraMazzo(totale_ - partite);
  for (size_t d = 0; d < dorsi_.size(); ++d) {
    CardView& dorso = *dorsi_[d];
    if (!inVolo[d]) {
      dorso.visible = false;
      continue;
    }
    const size_t f = *inVolo[d];
    const VoloCarta& v = piano_.voli[f];
    const double p = static_cast<double>(t - v.partenzaMs) / static_cast<double>(v.durataMs);
    const double e = applyEase(Ease::QuadOut, p);
    const Point da = partenze_[f];
    const MetaCarta& a = mete_[f];
    const double inclinazione = kInclinazioni[(v.pacchetto + v.carta) % std::size(kInclinazioni)];
    dorso.visible = true;
    dorso.x = da.x + (a.posizione.x - da.x) * e;
    dorso.y = da.y + (a.posizione.y - da.y) * e;
    dorso.rotation = (a.rotazione + inclinazione) * e;
    const double scala = (1 + (a.scala - 1) * e) * (1 + kSollievo * std::sin(std::numbers::pi * e));
    dorso.scaleX = dorso.scaleY = scala;
    dorso.alpha = p < 1 - kDissolvenza ? 1.0 : std::clamp((1 - p) / kDissolvenza, 0.0, 1.0);
  }
}

void DealAnimation::termina(bool dissolvi) {
  timer_.cancel();
  inCorso_ = false;
  for (CardView* d : dorsi_) d->visible = false;
  tweens_.killTweensOf(this);
  if (!dissolvi) {
    visible = false;
    alpha = 1;
    return;
  }
  tweens_.to(this, 1.0, {.alpha = 0}, {.delay = 0.3, .onComplete = [this] {
    visible = false;
    alpha = 1;
  }});
}

}  // namespace tarvola::table
