#include "game/table_play.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "game/rules/cards.h"
#include "game/rules/legality.h"
#include "game/rules/seats.h"
#include "game/rules/trick.h"
#include "game/table_game.h"

namespace tarvola::game {
namespace {

using Suono = TableGameHost::Suono;
using Vibrazione = TableGameHost::Vibrazione;

bool speciale(const std::string& tPt) { return tPt == "sl" || tPt == "cl" || tPt == "css"; }

bool traINomi(const Nomi& nomi, const std::string& n) { return std::find(nomi.begin(), nomi.end(), n) != nomi.end(); }

// The states in which a game is under way (an abandon may close it in any of them).
const std::vector<std::string> kStatiDiGioco = {"start", "call", "wsl", "stPt", "chEnd"};

std::vector<std::string> senzaVuote(std::vector<std::string> v) {
  v.erase(std::remove(v.begin(), v.end(), std::string()), v.end());
  return v;
}

}  // namespace

std::string nomeCartaChiamata(const std::string& c) {
  if (c.size() != 2 || (c[0] != '9' && c[0] != '8')) return "";
  const char* seme = nullptr;
  switch (c[1]) {
    case 'c': seme = "coppe"; break;
    case 's': seme = "spade"; break;
    case 'b': seme = "bastoni"; break;
    case 'd': seme = "denari"; break;
    default: return "";
  }
  return std::string(c[0] == '9' ? "la maniglia di " : "l'asso di ") + seme;
}

TablePlay::TablePlay(TableGameHost& host, TableGame& gioco) : host_(host), gioco_(gioco) {}

TablePlay::~TablePlay() {
  *vivo_ = false;
  esci();
}

void TablePlay::entra() {
  esci();
  carteATerra_.clear();
  cPrs_.clear();
  sqA_.clear();
  sqB_.clear();
  monte_.clear();
  isCmp_.clear();
  cmp_.clear();
  cmpC_.clear();
  Ch_.clear();
  tPt_.clear();
  primoTurno_ = true;
  controllatoPunteggi_ = false;
  compagnoAvvisato_ = false;
  solaAvvisata_ = false;
  stoAbbandonando_ = false;
  finita_ = false;
  animazioneInCorso_ = false;
  presaVista_.clear();
  ultimoVincitore_.clear();
  preseScritte_ = 0;
  abbandoniScritti_ = 0;

  auto suTap = [this](const char* nome, std::function<void()> fn) {
    if (auto* b = dynamic_cast<Button*>(host_.control(nome))) b->onTap = [fn = std::move(fn)](Button&) { fn(); };
  };
  suTap("cmdGiocaCarta", [this] { fcmdGiocaCarta(); });
  suTap("cmdMostraPrese", [this] { fcmdMostraPrese(); });
  suTap("cmdMostraMonte", [this] { fcmdMostraMonte(); });
  mostraBottone("cmdGiocaCarta", false);
  mostraBottone("cmdMostraPrese", false);
  if (table::TableWidgets* w = host_.widgets()) {
    w->hand.onGioca = [this](const std::string&) { fcmdGiocaCarta(); };
    w->hand.setRequisito([this] { return rules::cartaGiocabile(vista()); });
    w->hand.setTurnoDiGioco(false);
    w->impostazioni.onAbbandona = [this] { fcmdAbbandona(); };
    w->abbandona.onAbbandonaTavolo = [this] { fcmdAbbandonaTavolo(); };
  }
}

void TablePlay::esci() {
  for (TimerHandle* t : {&turnoVincitore_, &fineRaccolta_, &suonoPresa_, &prossimoTurno_,
                         &mostraMonte_, &uscita_})
    t->cancel();
}

rules::VistaTavolo TablePlay::vista() const {
  rules::VistaTavolo v;
  v.utente = host_.utente();
  if (gioco_.record_) v.giocatoriStanza = gioco_.record_->ord;
  v.cMan = gioco_.cMan_;
  v.carteATerra = carteATerra_;
  v.primoDiMano = gioco_.primoDiMano_;
  v.trf = gioco_.trf_;
  v.sqA = sqA_;
  v.sqB = sqB_;
  return v;
}

bool TablePlay::mioTurno() const { return !gioco_.dM_.empty() && gioco_.dM_ == host_.utente(); }
bool TablePlay::manoVuota() const { return gioco_.cMan_.empty(); }

void TablePlay::mostraBottone(const char* nome, bool mostra) {
  if (DisplayObject* b = host_.control(nome)) b->visible = mostra;
}

bool TablePlay::attivo(const char* nome) const {
  DisplayObject* b = host_.control(nome);
  return b && b->visible && b->alpha > 0.2;
}

void TablePlay::copiaPrese(const RecordStanza& r) {
  for (const std::string& p : r.ord) cPrs_[p] = {};
  for (const auto& [nome, prese] : r.prese()) cPrs_[nome] = senzaVuote(prese);
}

void TablePlay::copiaLati(const RecordStanza& r) {
  sqA_ = r.sqA;
  sqB_ = r.sqB;
}

// ---- "stPt" ---------------------------------------------------------------------------------

void TablePlay::statoStPt(const RecordStanza& r) {
  if (finita_) return;
  const std::string me = host_.utente();
  table::TableWidgets* w = host_.widgets();
  // A newer play state supersedes the redraw still waiting after the last trick.
  prossimoTurno_.cancel();
  // 1.
  if (w) w->trionfo.visible = false;
  mostraBottone("cmdMostraPrese", true);
  controllatoPunteggi_ = false;
  // 2.
  copiaLati(r);
  monte_ = r.monte;
  isCmp_ = r.isCmp;
  cmp_ = r.cmp;
  cmpC_ = r.cmpC;
  Ch_ = r.Ch;
  tPt_ = r.tPt;
  // 4. The caller of a monte game may look at the monte it put down.
  mostraBottone("cmdMostraMonte", isCmp_ != "si" && !Ch_.empty() && Ch_ == me && tPt_ != "ls" && tPt_ != "cl" &&
                                      tPt_ != "css");
  // 5., 9.
  annunci(r);
  // 6.
  gioco_.primoDiMano_ = r.Pr;
  const auto terra = r.carteATerra();  // (the poverella button is the bidding's)
  // 7.
  const bool turnoNuovo = r.dM != gioco_.dM_ || primoTurno_;
  if (turnoNuovo) {
    gioco_.dM_ = r.dM;
    const bool tocca = !r.dM.empty() && r.dM == me;
    if (!cmp_.empty() && !compagnoAvvisato_) {
      compagnoAvvisato_ = true;
      gioco_.setStato(cmp_ + " è l'amico! " + (tocca ? std::string(testi::kTuoTurno) : r.dM + " è di mano"));
      host_.msgBoxTav(cmp_ + " è l'amico!");
      if (w) w->hand.cS().visible = false;
    } else if (!r.dM.empty()) {
      gioco_.setStato(tocca ? std::string(testi::kTuoTurno) : r.dM + " è di mano");
    }
  }
  // 8. The players who have played in this trick fade out.
  if (w && !gioco_.dM_.empty() && gioco_.dM_ != gioco_.primoDiMano_) {
    if (table::Seat* s = w->seatDi(rules::precedente(r.ord, gioco_.dM_))) s->alpha = 0.3;
  }
  // 10.
  carteATerra_ = terra;
  for (const std::string& p : r.ord) carteATerra_.try_emplace(p, "");
  copiaPrese(r);
  bool completa = !primoTurno_ && !gioco_.dM_.empty() && gioco_.dM_ == gioco_.primoDiMano_;
  for (const std::string& p : r.ord) completa = completa && !carteATerra_[p].empty();
  // 11. The turn: the play button, the arrow and the playable cards (not while the trick that
  // came back to its leader waits to be booked).
  if (mioTurno() && !completa) {
    apriTurno();
  } else {
    chiudiTurno();
  }
  // 12. (The chi vuole's wait for its volunteer is the bidding's, before the play.)
  // 13. (The trick being gathered, delivered again, goes on gathering.)
  if (animazioneInCorso_ && !(completa && chiavePresa() == presaVista_)) terminaAnimazionePrese();
  setInterfacciaMano(r);
  // 14. The first play state of the hand: what the bidding left in the record goes, and the
  // seats are all opaque again.
  if (primoTurno_) {
    scriviInGioco(rimozioniPrimoTurno(me), {"stPt", "chEnd"}, {}, {});
    if (w) {
      for (int k = 0; k < w->players(); ++k) w->seat(k).alpha = 1;
    }
  }
  // 15. A new trick starts with nothing selected (a record that changes something else, a chat
  // line or another client's first-turn removals, leaves the leader's selection alone).
  if (turnoNuovo && !gioco_.dM_.empty() && gioco_.dM_ == gioco_.primoDiMano_) {
    if (w) w->hand.clearSelezione();
  }
  if (completa) {
    presaCompleta(r);
  } else if (mioTurno() && !manoVuota()) {
    host_.vibra(Vibrazione::Turno);
    host_.msgBoxTav(testi::kTuoTurno);
  }
  // 16.
  primoTurno_ = false;
}

void TablePlay::annunci(const RecordStanza& r) {
  const std::string me = host_.utente();
  table::TableWidgets* w = host_.widgets();
  const bool chiamante = !Ch_.empty() && Ch_ == me;
  // The called card, once per game.
  if (!speciale(tPt_) && isCmp_ == "si" && !cmpC_.empty()) {
    if (!gioco_.chiamataAvvisata_) {
      gioco_.chiamataAvvisata_ = true;
      host_.suona(Suono::Chiamata);
      const std::string nome = nomeCartaChiamata(cmpC_);
      const std::string testo = chiamante ? "Hai chiamato " + nome : Ch_ + " ha chiamato " + nome;
      host_.msgBoxTav(testo);
      gioco_.setStato(testo);
      // Until the partner is known, the others see the called card beside the hand.
      if (w && !chiamante && cmp_.empty()) {
        w->hand.cS().setCarta(cmpC_);
        w->hand.cS().visible = true;
      }
    }
  }
  // A special game, once per hand.
  if (speciale(tPt_) && !solaAvvisata_) {
    solaAvvisata_ = true;
    host_.suona(tPt_ == "sl" ? Suono::Sola : tPt_ == "cl" ? Suono::Colonna : Suono::ChiVuole);
    const char* nome = tPt_ == "sl" ? "la sola!" : tPt_ == "cl" ? "la colonna!" : "il chi vuole giocare!";
    if (w) {
      w->hand.cS().setCarta(gioco_.trionfoMostrato_);
      w->hand.cS().visible = !gioco_.trionfoMostrato_.empty();
      w->scegliCompagno.hide();
      w->scegliMonte.hide();
      w->hand.lblMonte().visible = false;
      w->hand.stoFacendoMonte = false;
    }
    const std::string testo = chiamante ? std::string("Hai chiamato ") + nome : Ch_ + " ha chiamato " + nome;
    gioco_.setStato(testo);
    host_.msgBoxTav(testo);
    host_.vibra(Vibrazione::Sola);
    for (const char* b : {"cmdChiama", "cmdPassa", "cmdSola", "cmdColonna", "cmdChiVuole", "cmdSpecial", "cmdPoverella"})
      mostraBottone(b, false);
  }
  (void)r;
}

void TablePlay::apriTurno() {
  table::TableWidgets* w = host_.widgets();
  if (!gioco_.timers_.inattivitaAttiva()) gioco_.timers_.avviaInattivita();
  mostraBottone("cmdGiocaCarta", true);
  if (w) {
    w->hand.setTurnoDiGioco(true);
    w->hand.avviaFrecciaTra(3000);
    w->hand.controllaCarteGiocabili();
  }
}

void TablePlay::chiudiTurno() {
  mostraBottone("cmdGiocaCarta", false);
  if (table::TableWidgets* w = host_.widgets()) {
    w->hand.setTurnoDiGioco(false);
    w->hand.fermaFreccia();
    w->hand.resetScuri();
  }
}

std::string TablePlay::chiavePresa() const {
  std::string chiave;
  for (const auto& [p, c] : carteATerra_) chiave += p + "=" + c + ";";
  return chiave;
}

void TablePlay::presaCompleta(const RecordStanza&) {
  const std::string me = host_.utente();
  // The same trick delivered again (another key of the record changed) is not gathered twice.
  const std::string chiave = chiavePresa();
  if (chiave == presaVista_) return;
  presaVista_ = chiave;

  rules::CarteATerra carte(carteATerra_.begin(), carteATerra_.end());
  const std::string W = rules::vincenteMano(carte, gioco_.primoDiMano_, gioco_.trf_).giocatore;
  ultimoVincitore_ = W;
  // 1.
  gioco_.setStato(W == me ? std::string(testi::kHaiPresoStato) : "Prende " + W + ", è il suo turno");
  // 2.
  animazionePresa(W);
  if (W == me) {
    host_.vibra(Vibrazione::Turno);
    host_.msgBoxTav(manoVuota() ? testi::kHaiPreso : testi::kHaiPresoTurno);
  }
  // 3.
  if (table::TableWidgets* w = host_.widgets()) {
    for (int k = 0; k < w->players(); ++k) w->seat(k).alpha = 1;
  }
  if (!me.empty() && rules::chiHaUcciso(carte, gioco_.primoDiMano_, gioco_.trf_) == me) contaStatistica("ucc");
  // 4.
  turnoVincitore_ = host_.loop().after(500, [this, W] { impostaTimerSuUtente(W); });
  // 5. The leader books the trick, once: only while the record still holds this trick.
  if (mioTurno()) {
    host_.console("controllo chi prende");
    std::map<std::string, std::vector<std::string>> prese = cPrs_;
    for (const auto& [p, c] : carteATerra_) {
      if (!c.empty()) prese[W].push_back(c);
    }
    // The last trick of a monte game takes the monte.
    const bool ultima = manoVuota();
    if (ultima && isCmp_ != "si") {
      for (const std::string& c : senzaVuote(monte_)) prese[W].push_back(c);
    }
    PathValues condizioni{{"/id", gioco_.partenza_->idPartita}, {"/stato", "stPt"}, {"/dM", me}, {"/Pr", me}};
    for (const auto& [p, c] : carteATerra_) condizioni["/pls/" + p + "/cG"] = c;
    std::weak_ptr<bool> vivo = vivo_;
    host_.database().updateIf("stanza/" + gioco_.partenza_->stanza, condizioni,
                              aggiornamentoFinePresa(prese, W, !ultima),
                              [this, vivo](bool applied, const PathValues&) {
                                if (vivo.expired()) return;
                                if (applied) {
                                  ++preseScritte_;
                                } else {
                                  host_.console("presa già scritta");
                                }
                              });
    chiudiTurno();
  }
  // 6.
  host_.console("reset Carte a terra");
  for (auto& [p, c] : carteATerra_) c.clear();
}

// ---- "chEnd" --------------------------------------------------------------------------------

void TablePlay::statoChEnd(const RecordStanza& r) {
  if (finita_) return;
  // 1.
  gioco_.timers_.annullaInattivita();
  copiaPrese(r);
  if (!manoVuota()) {
    // 2. The hand goes on: the winner leads once the trick has been gathered.
    carteATerra_ = r.carteATerra();
    if (prossimoTurno_.active()) return;
    prossimoTurno_ = host_.loop().after(kProssimoTurnoMs, [this, r] {
      copiaLati(r);
      gioco_.dM_ = r.dM;
      gioco_.primoDiMano_ = r.Pr;
      if (mioTurno()) {
        gioco_.timers_.avviaInattivita();
        apriTurno();
      }
      terminaAnimazionePrese();
      setInterfacciaMano(r);
    });
  } else if (!controllatoPunteggi_) {
    // 3. The last trick: the hand is over.
    controllatoPunteggi_ = true;
    host_.console("partita finita");
    mostraBottone("cmdMostraMonte", false);
    fineDellaMano(r);
  }
}

void TablePlay::contaStatistica(const std::string& chiave) {
  if (int* campo = rules::campoStatistica(host_.statistiche(), chiave)) ++*campo;
}

void TablePlay::fineDellaMano(const RecordStanza& r) {
  // The hand is settled once (a repeated delivery, or a game already abandoned, settles nothing).
  if (!gioco_.fineMano_.chiudiMano(r)) return;
  finita_ = true;
  chiudiTurno();
  gioco_.timers_.annullaInattivita();
  // The end of the game: the rings stop (the last trick's turn for its winner is not opened);
  // in a monte game every client sees the monte first.
  turnoVincitore_.cancel();
  gioco_.timers_.fermaTurni();
  table::TableWidgets* w = host_.widgets();
  if (r.isCmp != "si") {
    if (w) w->mostraMonte.loadMostraMonte(senzaVuote(r.monte));
    mostraMonte_ = host_.loop().after(kRaccoltaMs, [this] {
      if (table::TableWidgets* v = host_.widgets()) {
        v->mostraCartePrese.hide();
        v->mostraMonte.show();
      }
    });
    uscita_ = host_.loop().after(kUscitaMonteMs, [this] { lasciaIlTavolo(); });
  } else {
    uscita_ = host_.loop().after(kUscitaMs, [this] { lasciaIlTavolo(); });
  }
}

void TablePlay::lasciaIlTavolo() {
  gioco_.timers_.annullaInattivita();
  gioco_.timers_.aggiornaPresenza();
  gioco_.timers_.fermaTurni();
  gioco_.esci();
  gioco_.fineMano_.lasciaIlTavolo();
}

// ---- "abb" ----------------------------------------------------------------------------------

void TablePlay::statoAbb(const RecordStanza& r) {
  if (finita_) return;
  // 2.-4., 6.: the settlement, once per game (the abandoning client, the record's `Abb`, also
  // writes the room's results).
  if (!gioco_.fineMano_.abbandono(r)) return;
  finita_ = true;
  controllatoPunteggi_ = true;
  // 1.
  gioco_.timers_.annullaInattivita();
  chiudiTurno();
  const std::string me = host_.utente();
  // Only the client whose abandon the database wrote is the abandoning one; a crossing abandon
  // that was refused settles like every other client.
  if (me.empty() || r.Abb != me) stoAbbandonando_ = false;
  copiaPrese(r);
  // 5., 7.
  lasciaIlTavolo();
}

// ---- closed games ----------------------------------------------------------------------------

void TablePlay::partitaScaduta() {
  gioco_.timers_.annullaInattivita();
  chiudiTurno();
  gioco_.timers_.aggiornaPresenza();
  esci();
  finita_ = true;
  gioco_.esci();
  host_.chiudiPartita();
}

// ---- the buttons ----------------------------------------------------------------------------

void TablePlay::fcmdGiocaCarta() {
  table::TableWidgets* w = host_.widgets();
  if (!w) return;
  // 1.
  const std::string carta = w->hand.selCarta();
  DisplayObject* b = host_.control("cmdGiocaCarta");
  if (carta.empty() || !b || !b->visible) {
    host_.msgBoxTav(testi::kTocaPrima);
    return;
  }
  if (finita_ || !mioTurno() || !gioco_.partenza_ || !gioco_.record_) return;
  std::vector<std::string>& cMan = gioco_.cMan_;
  auto it = std::find(cMan.begin(), cMan.end(), carta);
  // Only a card of the hand that the play rule allows goes down.
  if (it == cMan.end() || !rules::giocabile(carta, rules::cartaGiocabile(vista()))) return;
  const std::string me = host_.utente();
  // 2.
  gioco_.timers_.annullaInattivita();
  gioco_.timers_.aggiornaPresenza();
  // 3., 4.
  w->hand.fermaFreccia();
  host_.svuotaMessaggiTav();
  // 5.
  const bool primo = gioco_.primoDiMano_ == me;
  cMan.erase(it);
  if (primo && rules::seme(carta) == gioco_.trf_) contaStatistica("arr");
  // 6. With the called card the partner is known to everybody.
  const Nomi& ord = gioco_.record_->ord;
  const bool chiamata = isCmp_ == "si" && !speciale(tPt_) && !cmpC_.empty() && carta == cmpC_;
  const Aggiornamento u = aggiornamentoGioca(me, carta, rules::prossimo(ord, me), chiamata, Ch_, ord);
  // The card goes down only on the turn it was played for; a write that came too late (the table
  // was closed meanwhile) gives the card back.
  std::weak_ptr<bool> vivo = vivo_;
  scriviInGioco(u, {gioco_.record_->stato, "stPt", "chEnd"}, {{"/dM", me}},
                [this, vivo, carta](bool applied, const PathValues&) {
                  if (vivo.expired() || applied || finita_) return;
                  host_.console("carta non scritta");
                  gioco_.cMan_.push_back(carta);
                  gioco_.cMan_ = rules::ordinacMan(gioco_.cMan_, gioco_.trf_);
                  if (table::TableWidgets* v = host_.widgets()) v->hand.showCarte(gioco_.cMan_);
                });
  // 7.
  mostraBottone("cmdGiocaCarta", false);
  w->hand.setTurnoDiGioco(false);
  w->hand.fermaFreccia();
  w->hand.giocaCarta(carta, cMan);
  carteATerra_[me] = carta;
  std::weak_ptr<bool> ancora = vivo_;
  host_.loop().after(300, [this, ancora] {
    if (!ancora.expired()) host_.vibra(Vibrazione::Impatto);
  });
}

void TablePlay::fcmdMostraPrese() {
  table::TableWidgets* w = host_.widgets();
  if (!w) return;
  if (auto it = carteATerra_.find(gioco_.primoDiMano_); it != carteATerra_.end() && !it->second.empty()) {
    host_.msgBoxTav(testi::kCarteATerra);
    return;
  }
  w->mostraMonte.hide();
  if (DisplayObject* chat = host_.control("_msg")) chat->visible = false;
  const std::string me = host_.utente();
  const Nomi a = senzaVuote(sqA_), b = senzaVuote(sqB_);
  const Nomi lato = traINomi(a, me) ? a : traINomi(b, me) ? b : Nomi{me};
  std::vector<table::PreseMembro> membri;
  for (const std::string& p : lato) {
    auto it = cPrs_.find(p);
    membri.push_back({p, it == cPrs_.end() ? std::vector<std::string>{} : it->second});
  }
  const int n = gioco_.record_ ? static_cast<int>(gioco_.record_->ord.size()) : 0;
  w->mostraCartePrese.caricacPrs(membri, n);
  w->mostraCartePrese.show();
}

void TablePlay::fcmdMostraMonte() {
  table::TableWidgets* w = host_.widgets();
  if (!w) return;
  if (auto it = carteATerra_.find(gioco_.primoDiMano_); it != carteATerra_.end() && !it->second.empty()) {
    host_.msgBoxTav(testi::kCarteATerra);
    return;
  }
  w->mostraCartePrese.hide();
  if (DisplayObject* chat = host_.control("_msg")) chat->visible = false;
  w->mostraMonte.loadMostraMonte(senzaVuote(monte_));
  w->mostraMonte.show();
}

void TablePlay::fcmdAbbandona() {
  table::TableWidgets* w = host_.widgets();
  if (!w) return;
  const std::string& stato = gioco_.statoLinea_;
  if (stato == testi::kStaPerCominciare || stato == testi::kErroreStato) {
    // The game never started: nobody pays.
    w->offline.giocatoreOffline = "_err";
    w->abbandona.showForma(2, testi::kErroreAbbandono);
  } else if (w->offline.giocatoreOffline.empty()) {
    w->abbandona.showForma(1);
  } else {
    w->abbandona.showForma(2, w->offline.giocatoreOffline + testi::kOfflinePaga);
  }
  w->impostazioni.hide();
  w->abbandona.show();
}

void TablePlay::fcmdAbbandonaTavolo() {
  if (!gioco_.partenza_) return;
  const std::string stanza = gioco_.partenza_->stanza;
  const int id = gioco_.partenza_->idPartita;
  if (table::TableWidgets* w = host_.widgets()) w->abbandona.hide();
  std::weak_ptr<bool> vivo = vivo_;
  // The game's id, read once: a game closed or replaced meanwhile is not abandoned.
  host_.database().get("stanza/" + stanza + "/id", [this, vivo, id](const Snapshot& s) {
    if (vivo.expired() || !gioco_.partenza_ || gioco_.partenza_->idPartita != id || finita_) return;
    const std::string me = host_.utente();
    const bool nelGioco = gioco_.record_ && traINomi(gioco_.record_->ord, me);
    if (!s.exists() || intero(s.toJson()) != id || !nelGioco) {
      partitaScaduta();
      return;
    }
    table::TableWidgets* w = host_.widgets();
    const std::string off = w ? w->offline.giocatoreOffline : "";
    stoAbbandonando_ = true;
    std::vector<std::string> stati{gioco_.record_->stato};
    stati.insert(stati.end(), kStatiDiGioco.begin(), kStatiDiGioco.end());
    scriviInGioco(aggiornamentoAbbandono(me, off), stati, {}, [this, vivo](bool applied, const PathValues& found) {
      if (vivo.expired()) return;
      if (applied) {
        ++abbandoniScritti_;
        return;
      }
      // Another player closed the table first (or the game ended): this client settles from the
      // record like the others.
      stoAbbandonando_ = false;
      auto it = found.find("/stato");
      if (it != found.end() && it->second == "abb") {
        host_.console("abbandono già scritto");
        host_.msgBox(testi::kAbbandonoGiaScritto);
      } else {
        host_.console("abbandono non scritto");
      }
    });
  });
}

void TablePlay::scriviInGioco(const Aggiornamento& valori, std::vector<std::string> stati, const PathValues& altre,
                              std::function<void(bool, const PathValues&)> fatto, int tentativi) {
  if (!gioco_.partenza_ || stati.empty()) return;
  const int id = gioco_.partenza_->idPartita;
  PathValues condizioni = altre;
  condizioni["/id"] = id;
  condizioni["/stato"] = stati.front();
  PathValues v(valori.begin(), valori.end());
  std::weak_ptr<bool> vivo = vivo_;
  host_.database().updateIf(
      "stanza/" + gioco_.partenza_->stanza, condizioni, v,
      [this, vivo, valori, stati, altre, fatto, tentativi, id](bool applied, const PathValues& found) {
        if (vivo.expired()) return;
        if (!applied && tentativi > 1 && gioco_.partenza_ && gioco_.partenza_->idPartita == id) {
          // Another write moved the game to another of the states the write is good for: once more
          // for the state found, if the other conditions still hold.
          auto s = found.find("/stato");
          auto i = found.find("/id");
          bool altreValgono = true;
          for (const auto& [k, val] : altre) {
            auto f = found.find(k);
            altreValgono = altreValgono && f != found.end() && f->second == val;
          }
          if (s != found.end() && s->second.is_string() && i != found.end() && i->second == id && altreValgono) {
            const std::string trovato = s->second.get<std::string>();
            if (trovato != stati.front() && traINomi(stati, trovato)) {
              std::vector<std::string> ancora{trovato};
              for (const std::string& st : stati)
                if (st != trovato) ancora.push_back(st);
              scriviInGioco(valori, ancora, altre, fatto, tentativi - 1);
              return;
            }
          }
        }
        if (fatto) fatto(applied, found);
      });
}

// ---- the turn -------------------------------------------------------------------------------

void TablePlay::impostaTimerSuUtente(const std::string& nome) {
  gioco_.dM_ = nome;
  // A new trick: the winner's ring starts afresh.
  gioco_.timers_.turno(nome, true);
}

void TablePlay::setInterfacciaMano(const RecordStanza& r) {
  table::TableWidgets* w = host_.widgets();
  if (!w) return;
  const std::string me = host_.utente();
  // 1. The table cards of the others (the local player's own is thrown by the hand display).
  for (int k = 1; k < w->players(); ++k) {
    const std::string& nome = w->seat(k).nome();
    if (nome.empty() || !r.pls.count(nome)) continue;
    auto it = carteATerra_.find(nome);
    const std::string carta = it == carteATerra_.end() ? "" : it->second;
    table::TableCardPlace& posto = w->posto(k);
    if (carta == posto.card().carta()) continue;
    if (carta.empty()) {
      posto.svuota();
      continue;
    }
    host_.suona(Suono::Gioca);
    posto.animaCarta();
    posto.card().setCarta(carta);
  }
  // 2. The turn ring, and the caller and its revealed partner highlighted.
  gioco_.timers_.turno(gioco_.dM_);
  for (int k = 0; k < w->players(); ++k) {
    table::Seat& s = w->seat(k);
    s.setEvidenziato(!s.nome().empty() && (s.nome() == r.Ch || (!r.cmp.empty() && s.nome() == r.cmp)));
  }
  // 3. The caller keeps its called card in sight until the partner is known.
  const bool mostra = !r.Ch.empty() && r.Ch == me && r.cmp.empty() && r.isCmp == "si" && !r.cmpC.empty();
  if (mostra) w->hand.cartaChiamata().setCarta(r.cmpC);
  w->hand.cartaChiamata().visible = mostra;
}

void TablePlay::animazionePresa(const std::string& vincitore) {
  table::TableWidgets* w = host_.widgets();
  if (!w) return;
  const std::string me = host_.utente();
  int bersaglio = 0;
  if (vincitore != me) {
    const std::string cercato = rules::minuscolo(vincitore);
    for (int k = 1; k < w->players(); ++k)
      if (w->seat(k).nome() == cercato) bersaglio = k;
  }
  TweenEngine& tw = host_.tweens();
  const table::TableCardPlace& meta = w->posto(bersaglio);
  animazioneInCorso_ = true;
  for (int k = 0; k < w->players(); ++k) {
    table::TableCardPlace& p = w->posto(k);
    tw.to(&p, 0.5, {.x = meta.x, .y = meta.y}, {.delay = 1.5});
    tw.to(&p, 0.2, {.alpha = 0}, {.delay = 1.8});
  }
  suonoPresa_ = host_.loop().after(1500, [this] { host_.suona(Suono::Presa); });
  fineRaccolta_ = host_.loop().after(kRaccoltaMs, [this] { terminaAnimazionePrese(); });
}

void TablePlay::terminaAnimazionePrese() {
  animazioneInCorso_ = false;
  fineRaccolta_.cancel();
  table::TableWidgets* w = host_.widgets();
  if (!w) return;
  TweenEngine& tw = host_.tweens();
  const auto& posizioni = w->posizioniCarte();
  for (int k = 0; k < w->players(); ++k) {
    table::TableCardPlace& p = w->posto(k);
    tw.killTweensOf(&p);
    tw.killTweensOf(&p.card());
    p.card().x = 0;
    p.card().y = p.restY();
    if (k < static_cast<int>(posizioni.size())) {
      p.x = posizioni[k].x;
      p.y = posizioni[k].y;
    }
    p.alpha = 1;
    const std::string& nome = k == 0 ? host_.utente() : w->seat(k).nome();
    auto it = carteATerra_.find(nome);
    if (it == carteATerra_.end() || it->second.empty()) {
      p.svuota();
      if (k == 0) {
        w->hand.spot().setCarta("");
        w->hand.spot().visible = false;
      }
    }
  }
}

}  // namespace tarvola::game
