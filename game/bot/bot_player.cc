#include "game/bot/bot_player.h"

#include <algorithm>

#include "game/rules/legality.h"
#include "game/table/table_widgets.h"
#include "game/table_game.h"
#include "ui/find.h"

namespace tarvola::bot {
namespace {

bool contiene(const std::vector<std::string>& v, const std::string& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// The card view among places that shows carta, nullptr when none does.
template <typename F>
table::CardView* vistaDi(int quante, F place, const std::string& carta) {
  // Places are tried in order, and a view that holds the card but is not shown is passed over.
  for (int i = 0; i < quante; ++i) {
    table::CardView& v = place(i);
    if (v.carta() == carta && ui::isShown(&v)) return &v;
  }
  return nullptr;
}

const char* bottoneDi(Puntata p) {
  switch (p) {
    case Puntata::Passa: return "cmdPassa";
    case Puntata::Chiama: return "cmdChiama";
    case Puntata::Sola: return "cmdSola";
    case Puntata::Colonna: return "cmdColonna";
    case Puntata::ChiVuole: return "cmdChiVuole";
    case Puntata::Poverella: return "cmdPoverella";
  }
  return "cmdPassa";
}

}  // namespace

BotPlayer::BotPlayer(BotHost& host, BotSettings settings)
    : host_(host), settings_(settings), engine_(settings.seed), ritmo_(settings.seed ^ 0x9e3779b9u) {}

// Both timers' callbacks capture this, so they are cancelled before the object goes.
BotPlayer::~BotPlayer() { ferma(); }

void BotPlayer::avvia() {
  // Cancelling first keeps a second avvia() from leaving two polls running.
  passo_.cancel();
  passo_ = host_.loop().every(kPassoMs, [this] { guarda(); });
}

void BotPlayer::ferma() {
  passo_.cancel();
  pensa_.cancel();
}

// Draws from 0 up to but not including 1, on the engine seeded from the settings.
double BotPlayer::dado() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

int BotPlayer::pausa() {
  if (settings_.pensaMaxMs <= settings_.pensaMs) return settings_.pensaMs;
  return std::uniform_int_distribution<int>(settings_.pensaMs, settings_.pensaMaxMs)(ritmo_);
}

bool BotPlayer::pronto(const DisplayObject* o) const {
  if (!o || !ui::isShown(o)) return false;
  // Each level is tested by itself, not the product of the opacities: a button at 1 inside a
  // parent at 0.2 is not ready.
  for (const DisplayObject* p = o; p; p = p->parent()) {
    if (p->alpha <= 0.2) return false;
  }
  return true;
}

DisplayObject* BotPlayer::bottone(const char* nome) {
  DisplayObject* b = host_.control(nome);
  return pronto(b) ? b : nullptr;
}

void BotPlayer::guarda() {
  std::string cosa;
  DisplayObject* o = prossimoTocco(cosa);
  if (!o) {
    inAttesa_.clear();
    return;
  }
  // A new situation: look at it for the thinking time first. A tap that follows a decision (a
  // chooser's cards, the second tap of a declaration, the play button after the card) goes faster.
  const bool pensa = settings_.pensaMs > 0 || settings_.pensaMaxMs > 0;
  if (pensa && cosa != inAttesa_) {
    inAttesa_ = cosa;
    const int ms = cosa.rfind('+', 0) == 0 ? pausa() / 4 : pausa();
    pensa_.cancel();
    pensa_ = host_.loop().after(ms, [this, cosa] {
      std::string ora;
      DisplayObject* stesso = prossimoTocco(ora);
      if (stesso && ora == cosa && host_.tap(stesso)) fatto(cosa);
      inAttesa_.clear();
    });
    return;
  }
  if (pensa) return;  // still thinking about it
  if (host_.tap(o)) fatto(cosa);
}

void BotPlayer::fatto(const std::string& cosa) {
  ++tocchi_;
  ultima_ = cosa;
  // The first tap of a declaration only warns: the next look makes the second.
  for (Puntata p : {Puntata::Sola, Puntata::Colonna, Puntata::ChiVuole}) {
    // toccoAsta() writes a bid as its name, a space and the hand, and this test depends on that
    // form. The text of the second tap starts with +conferma, so it does not count as a new
    // declaration.
    if (cosa.rfind(std::string(nome(p)) + " ", 0) == 0) dichiarazione_ = bottoneDi(p);
  }
}

DisplayObject* BotPlayer::prossimoTocco(std::string& cosa) {
  game::TableGame* t = host_.tavolo();
  table::TableWidgets* w = host_.widgets();
  if (!t || !w || !t->record()) return nullptr;
  // The monte shown to a sola's declarer covers the hand: looked at, then closed.
  if (ui::isShown(&w->mostraMonte)) {
    if (DisplayObject* chiudi = ui::findDeep(w->mostraMonte, "cmdChiudi"); pronto(chiudi)) {
      cosa = "chiudi monte";
      return chiudi;
    }
  }
  // The choosers come before bidding and play, and the first control found wins. A helper may fill
  // cosa and still return nullptr, so the text counts only together with a control.
  if (DisplayObject* o = toccoMonte(*t, *w, cosa)) return o;
  if (DisplayObject* o = toccoCompagno(*t, *w, cosa)) return o;
  if (DisplayObject* o = toccoAsta(*t, cosa)) return o;
  return toccoGioco(*t, *w, cosa);
}

DisplayObject* BotPlayer::toccoAsta(game::TableGame& t, std::string& cosa) {
  const game::RecordStanza& r = *t.record();
  const std::string io = host_.utente();
  // The second tap of a declaration the bot began.
  if (!dichiarazione_.empty()) {
    // Once the bidding is over or Ch is filled, the second tap has no place, so the pending
    // declaration is dropped. If only the button is not ready, the declaration is kept for a later
    // look.
    if (r.stato != "call" || !r.Ch.empty()) {
      dichiarazione_.clear();
    } else if (DisplayObject* b = bottone(dichiarazione_.c_str())) {
      cosa = "+conferma " + dichiarazione_;
      return b;
    }
  }
  // A poverella is always worth a new hand.
  if (DisplayObject* b = bottone("cmdPoverella")) {
    cosa = "poverella " + r.trf;
    return b;
  }
  if (DisplayObject* b = bottone("cmdGiocoIo")) {
    cosa = "gioco io";
    return b;
  }
  if (r.stato != "call" || t.dM() != io || t.hoPassato() || !r.Ch.empty()) return nullptr;
  if (!bottone("cmdPassa")) return nullptr;
  const std::string mano = r.trf + "/" + r.dM;
  // The bid is decided once per hand and kept. A bid that changed between looks would change the
  // text and restart the thinking time.
  if (manoDecisa_ != mano) {
    manoDecisa_ = mano;
    const int n = static_cast<int>(r.ord.size());
    puntata_ = decidiPuntata(t.cMan(), t.trf(), n, r.isCmp == "si", true);
    if (puntata_ == Puntata::Poverella) puntata_ = Puntata::Passa;  // its button did not show
  }
  DisplayObject* b = bottone(bottoneDi(puntata_));
  if (!b) {
    // A declaration the table does not offer now (colonna without its trumps): pass instead.
    b = bottone("cmdPassa");
    cosa = "passa " + mano;
    return b;
  }
  cosa = std::string(nome(puntata_)) + " " + mano;
  return b;
}

DisplayObject* BotPlayer::toccoMonte(game::TableGame& t, table::TableWidgets& w, std::string& cosa) {
  if (!ui::isShown(&w.scegliMonte) || !t.stoFacendoMonte()) {
    // Forgetting the choice when the chooser is not in use makes its next opening work out a new
    // exchange.
    scambioScelto_ = false;
    return nullptr;
  }
  if (!scambioScelto_) {
    scambio_ = scegliScambio(t.cMan(), t.monte(), t.trf());
    scambioScelto_ = true;
    ultima_ = "monte";
  }
  // Each look returns one card still to be marked: first those to take, then those to put down,
  // then the confirm button. Two to take and two to put down make four card taps before the
  // confirmation.
  for (const std::string& c : scambio_.prendi) {
    if (contiene(t.cartaDaPrendereDalMonte(), c)) continue;
    if (auto* v = vistaDi(5, [&](int i) -> table::CardView& { return w.scegliMonte.card(i); }, c)) {
      cosa = "+monte " + c;
      return v;
    }
  }
  for (const std::string& c : scambio_.metti) {
    if (contiene(t.cartaDaMettereNelMonte(), c)) continue;
    if (auto* v = vistaDi(12, [&](int i) -> table::CardView& { return w.hand.place(i); }, c)) {
      cosa = "+mano " + c;
      return v;
    }
  }
  cosa = "+conferma monte";
  // Returned without the pronto() test: if the button is hidden or covered, tap() gives false,
  // nothing is counted and a later look tries again.
  return ui::findDeep(w.scegliMonte, "cmdConfermaMonte");
}

DisplayObject* BotPlayer::toccoCompagno(game::TableGame& t, table::TableWidgets& w, std::string& cosa) {
  if (!ui::isShown(&w.scegliCompagno)) return nullptr;
  std::vector<std::string> offerte;
  for (int i = 0; i < 4; ++i) offerte.push_back(w.scegliCompagno.card(i).carta());
  const std::string scelta = scegliCompagno(t.cMan(), offerte, t.trf());
  if (scelta.empty()) return nullptr;
  // The selection is read back from the chooser, so the confirm button is offered only once the
  // wanted card is the selected one.
  if (w.scegliCompagno.selCarta() != scelta) {
    cosa = "+compagno " + scelta;
    return vistaDi(4, [&](int i) -> table::CardView& { return w.scegliCompagno.card(i); }, scelta);
  }
  cosa = "+conferma compagno " + scelta;
  return ui::findDeep(w.scegliCompagno, "cmdConfermaCompagno");
}

DisplayObject* BotPlayer::toccoGioco(game::TableGame& t, table::TableWidgets& w, std::string& cosa) {
  DisplayObject* gioca = bottone("cmdGiocaCarta");
  // While a card of the hand moves there is no tap to make; guarda() then forgets the situation,
  // and the thinking time starts anew once the hand is still.
  if (!gioca || w.hand.siStaMovendoQualcheCarta()) return nullptr;
  const game::RecordStanza& r = *t.record();
  rules::VistaTavolo v;
  v.utente = host_.utente();
  v.giocatoriStanza = r.ord;
  v.cMan = t.cMan();
  v.carteATerra = r.carteATerra();
  v.primoDiMano = r.Pr;
  v.trf = t.trf();
  v.sqA = r.sqA;
  v.sqB = r.sqB;
  // The choice is made among the playable cards only, and with none the bot waits for another
  // look.
  const rules::Carte giocabili = rules::carteGiocabili(v.cMan, rules::cartaGiocabile(v));
  if (giocabili.empty()) return nullptr;
  const std::string carta = scegliCarta(v, giocabili, [this] { return dado(); });
  // Playing takes two taps: selecting the card gets the full thinking time, and the play button,
  // marked +, a quarter of it.
  if (w.hand.selCarta() != carta) {
    cosa = "seleziona " + carta;
    return vistaDi(12, [&](int i) -> table::CardView& { return w.hand.place(i); }, carta);
  }
  cosa = "+gioca " + carta;
  return gioca;
}

}  // namespace tarvola::bot
