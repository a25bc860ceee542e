#include "game/table/table_widgets.h"

#include <algorithm>
#include <cmath>

#include "game/rules/seats.h"

namespace tarvola::table {

TableWidgets::TableWidgets(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host, int players,
                           double offSetY)
    : handPtr(DisplayObject::make<HandDisplay>(metrics, tweens, host)),
      hand(*handPtr),
      trionfoPtr(DisplayObject::make<TrumpView>(metrics, tweens)),
      trionfo(*trionfoPtr),
      semePtr(DisplayObject::make<TableSuitSign>()),
      semeTavolo(*semePtr),
      distribuzionePtr(DisplayObject::make<DealAnimation>(metrics, tweens, host)),
      distribuzione(*distribuzionePtr),
      scegliMontePtr(DisplayObject::make<MonteChooser>(metrics, tweens)),
      scegliMonte(*scegliMontePtr),
      scegliCompagnoPtr(DisplayObject::make<CompanionChooser>(metrics, tweens)),
      scegliCompagno(*scegliCompagnoPtr),
      mostraMontePtr(DisplayObject::make<MonteViewer>(metrics, tweens)),
      mostraMonte(*mostraMontePtr),
      mostraCartePresePtr(DisplayObject::make<TakenCardsViewer>(metrics, tweens, tweens.loop())),
      mostraCartePrese(*mostraCartePresePtr),
      impostazioniPtr(DisplayObject::make<TableSettingsPanel>(metrics, tweens, host)),
      impostazioni(*impostazioniPtr),
      abbandonaPtr(DisplayObject::make<AbandonDialog>(metrics, tweens)),
      abbandona(*abbandonaPtr),
      players_(std::clamp(players, 3, 8)) {
  offline.mostraLblOff = [this](bool on) { impostazioni.mostraLblOff(on); };
  offline.nascondiAbbandona = [this] { abbandona.hide(); };
  impostazioni.onAbbandona = [this] { abbandona.showForma(1); };

  const auto layout = layoutSedili(players_, offSetY);
  for (int k = 0; k < players_; ++k) {
    const PostoSeduta& p = layout[k];
    auto place = DisplayObject::make<TableCardPlace>(metrics, tweens, host, "us" + std::to_string(k) + "c", k == 0);
    place->x = p.place.x;
    place->y = p.place.y;
    place->rotation = p.rotation;
    place->card().scaleX = place->card().scaleY = k == 0 ? 1.0 : 0.85;
    places_.push_back(place);
    auto seat = DisplayObject::make<Seat>(metrics, tweens, host, offline, k);
    seat->x = p.seat.x;
    seat->y = p.seat.y;
    seat->rotation = p.rotation;
    seat->setCapovolto(p.rotation == 180);
    seats_.push_back(seat);
  }
  const Point centro = centroTavolo(players_);
  trionfo.x = centro.x;
  trionfo.y = centro.y + 20;
  trionfo.visible = false;
  semeTavolo.x = centro.x;
  semeTavolo.y = centro.y - 100;
  semeTavolo.visible = false;
  // The deck lies where the trump view lies: in a monte game what is left of it is the monte,
  // with the trump card under its top card.
  distribuzione.setMazzo({trionfo.x, trionfo.y});

  hand.x = 320;
  hand.y = 835 + offSetY;
  hand.setPostoSeat0(places_[0].get());
  hand.spot().x = places_[0]->x - hand.x;
  hand.spot().y = places_[0]->y - hand.y;
  hand.spot().scaleX = hand.spot().scaleY = places_[0]->card().scaleX;
  hand.cS().x = -262;
  hand.cS().y = -150;
  hand.cS().scaleX = hand.cS().scaleY = 0.7;
  hand.cartaChiamata().x = 262;
  hand.cartaChiamata().y = -150;
  hand.cartaChiamata().scaleX = hand.cartaChiamata().scaleY = 0.7;

  // The choosers and the monte viewer sit higher on tall screens, above the hand.
  scegliMonte.y -= offSetY / 2;
  scegliCompagno.y -= offSetY / 2;
  mostraMonte.y -= offSetY / 2;
  salvaPosizioniCarte();
}

void TableWidgets::addTo(DisplayObject& parent) {
  for (auto& p : places_) parent.addChild(p);
  for (auto& s : seats_) parent.addChild(s);
  parent.addChild(semePtr);
  parent.addChild(trionfoPtr);
  parent.addChild(handPtr);
  parent.addChild(distribuzionePtr);
  parent.addChild(scegliMontePtr);
  parent.addChild(scegliCompagnoPtr);
  parent.addChild(mostraMontePtr);
  parent.addChild(mostraCartePresePtr);
  parent.addChild(impostazioniPtr);
  parent.addChild(abbandonaPtr);
}

// With 5 seats and 4 names, seat 4 gets an empty name and is hidden; names beyond the last seat
// are ignored.
void TableWidgets::etichettaSedili(const std::vector<std::string>& ord, const std::string& utente) {
  const auto nomi = rules::ordineSedili(ord, utente, players_);
  for (int k = 0; k < players_; ++k) {
    const std::string nome = k < static_cast<int>(nomi.size()) ? nomi[k] : "";
    seats_[k]->setNome(nome);
    seats_[k]->visible = !nome.empty();
  }
}

// Only the name searched for is trimmed and lowered, so " Anna " finds a seat named "anna".
// Unnamed seats are skipped, so an empty name gives nullptr and not a vacant seat.
Seat* TableWidgets::seatDi(const std::string& nome) {
  const std::string n = rules::minuscolo(rules::trim(nome));
  for (auto& s : seats_)
    if (!s->nome().empty() && s->nome() == n) return s.get();
  return nullptr;
}

TableCardPlace* TableWidgets::postoDi(const std::string& nome) {
  Seat* s = seatDi(nome);
  return s ? places_[s->index()].get() : nullptr;
}

void TableWidgets::stopTuttiITimer() {
  for (auto& s : seats_) s->stopTimer();
}

void TableWidgets::avviaDistribuzione(const PianoDistribuzione& piano) {
  const LayoutMano mano = layoutMano(std::clamp(piano.cartePerGiocatore, 1, kMaxCarteInMano));
  distribuzione.avvia(piano, [this, &mano](const VoloCarta& v) {
    MetaCarta m;
    if (v.seat <= 0 || v.seat >= players_) {
      const int q = std::clamp(v.perSeat, 0, static_cast<int>(mano.posizioni.size()) - 1);
      m.posizione = hand.localMatrix().apply(mano.posizioni[q]);
      m.scala = mano.scala * hand.scaleX;
      return m;
    }
    TableCardPlace& p = *places_[v.seat];
    m.posizione = p.localMatrix().apply({0, p.restY()});
    // A card is the same upside down: the top seats' cards arrive upright, not spun round.
    m.rotazione = std::remainder(p.rotation, 180.0);
    m.scala = p.scalaCarta() * p.scaleX;
    return m;
  });
}

// Replaces the earlier list, so it can be called again. It reads where the places are now: called
// while one is moving, it would save a point along the way.
void TableWidgets::salvaPosizioniCarte() {
  posizioniCarte_.clear();
  for (auto& p : places_) posizioniCarte_.push_back({p->x, p->y});
}

}  // namespace tarvola::table
