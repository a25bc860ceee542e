#include "game/table_game.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "game/rules/cards.h"
#include "game/rules/deal.h"
#include "game/rules/seats.h"
#include "game/rules/settlement.h"
#include "game/table/deal_plan.h"

namespace tarvola::game {
namespace {

}  // namespace

std::string maiuscolo(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

int pacchettiAnimazione(int n, bool isCmp) { return table::pacchettiDistribuzione(n, isCmp); }

TableGame::TableGame(TableGameHost& host) : host_(host) {}

TableGame::~TableGame() { esci(); }

void TableGame::entra(const Partenza& partenza) {
  esci();
  partenza_ = partenza;
  scaduta_ = false;
  // The hand state of a fresh table.
  cMan_.clear();
  dM_.clear();
  primoDiMano_.clear();
  PrP_.clear();
  trf_ = '\0';
  trionfoMostrato_.clear();
  chiaveMano_.clear();
  primaAnimazioniCarteFatta_ = false;
  hoPassato_ = false;
  animazioneInCorso_ = false;
  turnoDopoLaDistribuzione_ = false;
  distribuzioneChiesta_ = false;
  chiamataAvvisata_ = false;
  liscioScritto_ = false;
  fineMano_.nuovaPartita(partenza.stanza, partenza.idPartita, partenza.host);
  monte_.clear();
  stoFacendoMonte_ = false;
  cartaDaPrendereDalMonte_.clear();
  cartaDaMettereNelMonte_.clear();
  sceltaInviata_ = false;
  stoPerChiamareLaSola_ = stoPerChiamareColonna_ = stoPerChiamareChiVuole_ = false;
  dichiarazioneInviata_ = false;
  liscioAvvisato_ = false;
  tavoloCambiato_ = false;
  poverellaVista_.clear();
  turnoAperto_.clear();
  volontarioInviato_ = false;
  timers_.annullaInattivita();
  const int n = std::clamp(static_cast<int>(partenza.ord.size()), 3, 8);
  host_.vaiAlTavolo(n);
  // At the table: the seats of the others read this presence status.
  if (const std::string utente = host_.utente(); !utente.empty()) host_.database().set("users/" + utente + "/oL/st", "4");
  if (table::TableWidgets* w = host_.widgets()) w->semeTavolo.alpha = 0;
  mostraBottoni({"cmdChiama", "cmdPassa", "cmdSpecial", "cmdPoverella", "cmdSola", "cmdColonna", "cmdChiVuole",
                 "cmdGiocoIo"},
                false);
  const std::pair<const char*, void (TableGame::*)()> bottoni[] = {
      {"cmdPassa", &TableGame::fcmdPassa},       {"cmdChiama", &TableGame::fcmdChiama},
      {"cmdSpecial", &TableGame::fcmdSpecial},   {"cmdSola", &TableGame::fcmdSola},
      {"cmdColonna", &TableGame::fcmdColonna},   {"cmdChiVuole", &TableGame::fcmdChiVuole},
      {"cmdPoverella", &TableGame::fcmdPoverella}, {"cmdGiocoIo", &TableGame::fcmdGiocoIo}};
  for (const auto& [nome, azione] : bottoni) {
    if (auto* b = dynamic_cast<Button*>(host_.control(nome))) b->onTap = [this, azione = azione](Button&) { (this->*azione)(); };
  }
  if (table::TableWidgets* w = host_.widgets()) {
    w->scegliMonte.onScelta = [this](const std::string& carta, bool sceglie) { return cartaMontePresa(carta, sceglie); };
    w->hand.onCartaMonte = [this](table::CardView& carta) { cartaManoPerMonte(carta); };
    w->hand.stoFacendoMonte = false;
    w->offline.giocatoreOffline.clear();
    // A deal of an earlier game on the same screen stops.
    w->distribuzione.ferma();
  }
  for (const char* banner : {"tavLiscio", "tavSola"}) {
    if (DisplayObject* o = host_.control(banner)) o->visible = false;
  }
  play_.entra();
  // At the table (the seats read a player elsewhere as gone).
  if (const std::string me = host_.utente(); !me.empty()) host_.database().set("users/" + me + "/oL/st", "4");
  setStato(testi::kStaPerCominciare);
  controllo_ = host_.loop().after(4000, [this] { controlloInizio(); });
  sub_ = host_.database().subscribe("stanza/" + partenza.stanza, [this](const Snapshot& s) {
    statoGiocatoriCambiato(parseRecordStanza(s.toJson()));
  });
}

void TableGame::esci() {
  play_.esci();
  host_.database().unsubscribe(sub_);
  sub_ = SubscriptionId{};
  controllo_.cancel();
  avvioAnimazione_.cancel();
  fineAnimazione_.cancel();
  dichiarazione_.cancel();
  ripetiWsl_.cancel();
  timers_.annullaInattivita();
  partenza_.reset();
  record_.reset();
  ricevuti_ = 0;
}

void TableGame::setStato(const std::string& text) {
  statoLinea_ = text;
  host_.setStato(text);
}

bool TableGame::isCmp() const { return record_ && record_->isCmp == "si"; }

void TableGame::controlloInizio() {
  // No deal reached the table: the players may leave without paying.
  if (statoLinea_ != testi::kStaPerCominciare) return;
  host_.msgBox(testi::kErroreInizio);
  setStato(testi::kErroreStato);
}

void TableGame::statoGiocatoriCambiato(const RecordStanza& r) {
  if (!partenza_) return;
  if (!r.id || *r.id != partenza_->idPartita) {
    // Another game's record (or the room gone): this table is over.
    host_.console("partita scaduta");
    timers_.annullaInattivita();
    scaduta_ = true;
    host_.database().unsubscribe(sub_);
    sub_ = SubscriptionId{};
    play_.partitaScaduta();
    return;
  }
  record_ = r;
  ++ricevuti_;
  // A turn waiting for the end of the deal is told only while the latest record still gives it
  // (the bidding's handler marks it again).
  turnoDopoLaDistribuzione_ = false;
  if (r.stato == "start") {
    // The host deals the first hand of the game.
    if (partenza_->host) iniziaPartita();
  } else if (r.stato == "call") {
    statoCall(r);
  } else if (r.stato == "wsl") {
    statoWsl();
  } else if (r.stato == "stPt") {
    if (!r.pov.empty()) {
      statoPoverella(r);
      return;
    }
    if (r.tPt == "css" && r.dM.empty()) {
      statoAttesaVolontario(r);
      return;
    }
    if (DisplayObject* b = host_.control("cmdGiocoIo")) b->visible = false;
    aggiornaBottonePoverella(r);
    mostraBannerTipo(r);
    // The play states ("stPt", "chEnd", "abb") follow here.
    play_.statoStPt(r);
  } else if (r.stato == "chEnd") {
    play_.statoChEnd(r);
  } else if (r.stato == "abb") {
    play_.statoAbb(r);
  }
}

void TableGame::iniziaPartita() {
  if (!partenza_ || !record_) return;
  // One deal for one "start": the database writes it only while the record is still this
  // game's "start", so a second trigger (a repeated delivery, another client) writes nothing.
  distribuisci(record_->PrP, {{"/stato", "start"}, {"/id", partenza_->idPartita}});
}

void TableGame::distribuisci(const std::string& PrP, const PathValues& condizioni) {
  if (!partenza_ || !record_) return;
  host_.console("inizio partita");
  const RecordStanza& r = *record_;
  const Nomi& ord = r.ord.empty() ? partenza_->ord : r.ord;
  const int n = static_cast<int>(ord.size());
  host_.vaiAlTavolo(std::clamp(n, 3, 8));
  // A re-deal replaces the hand on the record: never with the same trump card, by which every
  // client tells the new hand from the old and every bidding write names its hand.
  const std::string precedente = r.stato == "start" ? "" : r.trf;
  auto d = rules::iniziaNuovaMano(ord, r.isCmp == "si", PrP, [this] { return host_.random(); }, precedente,
                                  host_.modoTest());
  if (!d) {
    host_.console("nessuna smazzata per " + std::to_string(n) + " giocatori");
    return;
  }
  if (!d->dimensioni.messaggio.empty()) host_.msgBox(d->dimensioni.messaggio);
  for (const std::string& riga : d->tracce) host_.console(riga);
  distribuzioneChiesta_ = true;
  host_.database().updateIf("stanza/" + partenza_->stanza, condizioni, mandaCarte(*d, ord, partenza_->stanza),
                            [this, id = partenza_->idPartita](bool applied, const PathValues&) {
                              if (!partenza_ || partenza_->idPartita != id) return;
                              if (applied) {
                                ++distribuzioniScritte_;
                              } else {
                                host_.console("smazzata già scritta");
                              }
                            });
}

bool TableGame::attivo(const char* nome) const {
  DisplayObject* b = host_.control(nome);
  return b && b->visible && b->alpha > 0.2;
}

void TableGame::mostraBottoniTurno(bool mostra) {
  for (const char* nome : kBottoniTurno) {
    if (DisplayObject* b = host_.control(nome)) b->visible = mostra;
  }
}

void TableGame::mostraBottoni(std::span<const char* const> nomi, bool mostra) {
  for (const char* nome : nomi) {
    if (DisplayObject* b = host_.control(nome)) b->visible = mostra;
  }
}

bool TableGame::visibile(const char* nome) const {
  DisplayObject* b = host_.control(nome);
  return b && b->visible;
}

int TableGame::giocatori() const {
  if (record_ && !record_->ord.empty()) return static_cast<int>(record_->ord.size());
  return partenza_ ? static_cast<int>(partenza_->ord.size()) : 0;
}

int TableGame::posta() const { return record_ && record_->pst ? *record_->pst : 1; }

void TableGame::impostaPenalita(rules::MomentoPenalita momento) {
  host_.store().set("penalita", rules::penalita(momento, giocatori(), posta()));
}

void TableGame::nuovaMano(const RecordStanza& r) {
  table::TableWidgets* w = host_.widgets();
  // A later hand of a three-player game is announced.
  if (giocatori() == 3 && !trionfoMostrato_.empty()) host_.msgBoxTav(testi::kNuovaPartita);
  primaAnimazioniCarteFatta_ = false;
  hoPassato_ = false;
  liscioScritto_ = false;
  liscioAvvisato_ = false;
  chiamataAvvisata_ = false;
  sceltaInviata_ = false;
  dichiarazioneInviata_ = false;
  volontarioInviato_ = false;
  // A first tap of a declaration belongs to the hand it was made in.
  stoPerChiamareLaSola_ = stoPerChiamareColonna_ = stoPerChiamareChiVuole_ = false;
  dichiarazione_.cancel();
  monte_ = r.monte;
  chiudiScelte();
  mostraBottoni(kBottoniSpeciali, false);
  if (w) {
    for (int k = 0; k < w->players(); ++k) w->seat(k).alpha = 1;
  }
  // Both banners go.
  tavoloCambiato_ = false;
  for (const char* banner : {"tavLiscio", "tavSola"}) {
    if (DisplayObject* o = host_.control(banner)) o->visible = false;
  }
  if (w) {
    w->mostraCartePrese.tavLiscio().visible = false;
    w->mostraCartePrese.tavSola().visible = false;
  }
}

void TableGame::statoCall(const RecordStanza& r) {
  const Nomi& ord = r.ord;
  const int n = static_cast<int>(ord.size());
  bool turnoDetto = false;  // the local player is told that it is its turn
  const std::string utente = host_.utente();
  // 1., 3.
  if (DisplayObject* b = host_.control("cmdMostraMonte")) b->visible = false;
  host_.vaiAlTavolo(std::clamp(n, 3, 8));
  table::TableWidgets* w = host_.widgets();
  // 2. The pending penalty of a dealt hand; a caller's raised one stays.
  if (r.Ch.empty()) impostaPenalita(rules::MomentoPenalita::Distribuzione);
  // 5.
  trf_ = r.semeBriscola();
  primoDiMano_ = r.Pr;
  PrP_ = r.PrP;
  // 9. A new hand: a new trump card, or (should a deal turn up the same trump card) a new hand
  // for this player; the records between a deal and the next keep both.
  std::string chiave = r.trf + "|";
  if (auto m = r.pls.find(utente); m != r.pls.end()) chiave += rules::joinCarte(m->second.cMan);
  const bool nuova = chiaveMano_ != chiave;
  chiaveMano_ = chiave;
  if (nuova) nuovaMano(r);
  auto mia = r.pls.find(utente);
  if (nuova || (!stoFacendoMonte_ && !sceltaInviata_)) cMan_ = mia != r.pls.end() ? mia->second.cMan : std::vector<std::string>{};
  if (!stoFacendoMonte_ && !sceltaInviata_) monte_ = r.monte;
  if (w) {
    w->semeTavolo.setSemeTavolo(trf_);
    // The hand is laid out again only when it changed, so that a choice in progress stays.
    if (nuova || w->hand.mano() != cMan_) w->hand.showCarte(cMan_);
  }
  // 10.
  trionfoMostrato_ = r.trf;
  if (w) {
    if (r.isCmp == "si") {
      w->trionfo.setForma(2);
      w->trionfo.setTrionfo(r.trf, maiuscolo(rules::precedente(ord, r.PrP)));
    } else {
      w->trionfo.setForma(1);
      w->trionfo.setTrionfo(r.trf);
    }
  }
  // 11. The turn.
  if (r.dM != dM_) {
    dM_ = r.dM;
    host_.console("turno cambiato");
  }
  timers_.turno(dM_, nuova);
  if (w) {
    for (int k = 0; k < w->players(); ++k) w->seat(k).setEvidenziato(!r.Ch.empty() && w->seat(k).nome() == r.Ch);
    // The players who have passed fade out one by one.
    if (dM_ != primoDiMano_) {
      if (table::Seat* s = w->seatDi(rules::precedente(ord, dM_))) s->alpha = 0.3;
    }
  }
  // 6. A poverella: the hand is dealt again, nothing else of it goes on.
  if (!r.pov.empty()) {
    statoPoverella(r);
  } else {
    // 12.
    aggiornaBottonePoverella(r);
    if (!r.Ch.empty()) {
      // 13. A call: announced, and the bidding is over for every client.
      const bool chiamante = r.Ch == utente;
      if (r.isCmp == "si") {
        // Repeated on every change until the called card is announced in play.
        host_.msgBoxTav(chiamante ? testi::kHaiChiamato : r.Ch + " ha chiamato e sta scegliendo l'amico");
        setStato(chiamante ? testi::kHaiChiamato : r.Ch + " sta scegliendo l'amico");
      } else if (!chiamataAvvisata_) {
        chiamataAvvisata_ = true;
        host_.suona(TableGameHost::Suono::Chiamata);
        const std::string testo = chiamante ? testi::kHaiChiamato : r.Ch + " ha chiamato!";
        host_.msgBoxTav(testo);
        setStato(testo);
      }
      mostraBottoni({"cmdChiama", "cmdPassa", "cmdSpecial", "cmdSola", "cmdColonna", "cmdChiVuole"}, false);
      if (chiamante) apriScelta(r);
    } else if (r.tPt == "ls") {
      // 14. Everybody passed: a liscio, and the player whose turn it now is starts the play.
      timers_.annullaInattivita();
      mostraBottoni(kBottoniAsta, false);
      mostraBannerTipo(r);
      if (!liscioAvvisato_) {
        liscioAvvisato_ = true;
        host_.msgBoxTav(testi::kLiscio);
        host_.vibra(TableGameHost::Vibrazione::Sola);
        host_.suona(TableGameHost::Suono::Liscio);
      }
      setStato(dM_ == utente ? "Liscio! È il tuo turno" : "Liscio! " + dM_ + " è di mano");
      if (dM_ == utente && !liscioScritto_) {
        liscioScritto_ = true;
        host_.database().updateIf("stanza/" + partenza_->stanza,
                                  {{"/id", partenza_->idPartita}, {"/stato", "call"}, {"/tPt", "ls"}, {"/trf", r.trf}},
                                  aggiornamentoInizioLiscio(r.Pr), [](bool, const PathValues&) {});
      }
    } else {
      const bool mioTurno = !dM_.empty() && dM_ == utente && !hoPassato_;
      // While the hand is being dealt on screen (its first record starts the deal animation,
      // below) the player is not yet told that it is its turn: the end of the animation tells it.
      const bool distribuzione = !primaAnimazioniCarteFatta_ || animazioneInCorso_;
      turnoDetto = mioTurno && !distribuzione;
      setStato(!mioTurno ? dM_ + " sta pensando..." : turnoDetto ? testi::kTuoTurno : "");
      if (mioTurno) {
        mostraBottoniTurno(true);
        // The turn opens once: a record that changes something else keeps its timer running.
        const std::string turno = r.trf + "|" + dM_;
        if (turnoAperto_ != turno) {
          turnoAperto_ = turno;
          timers_.avviaInattivita();
          if (!distribuzione) annunciaTurno();
        }
        turnoDopoLaDistribuzione_ = distribuzione;
      } else {
        // Out of turn sola, colonna and chi vuole stay as special left them.
        mostraBottoni({"cmdChiama", "cmdPassa"}, false);
        if (hoPassato_) mostraBottoni(kBottoniAsta, false);
      }
    }
  }
  // 15. (the table cards are the play's)
  // 16. The deal animation of a new hand: nothing of the hand shows until it ends.
  if (!primaAnimazioniCarteFatta_ && !animazioneInCorso_) {
    // The fade-ins of the hand before may still run (a re-deal right after it opened): stopped
    // here, or they would bring the buttons back during this deal.
    TweenEngine& tw = host_.tweens();
    if (w) {
      for (int i = 0; i < 12; ++i) {
        tw.killTweensOf(&w->hand.place(i));
        w->hand.place(i).alpha = 0;
      }
      if (r.isCmp != "si") w->trionfo.rimettiSotto();
      tw.killTweensOf(&w->semeTavolo);
      w->semeTavolo.alpha = 0;
      // The whole deck shows in the middle of the table until the cards start to fly.
      w->distribuzione.prepara(table::pianoDistribuzione(n, r.isCmp == "si", 0).carteNelMazzo());
    }
    for (const BottoneTavolo& b : kBottoniTavolo) {
      if (DisplayObject* o = host_.control(b.nome)) {
        tw.killTweensOf(o);
        o->alpha = 0;
      }
    }
    animazioneInCorso_ = true;
    avvioAnimazione_ = host_.loop().after(500, [this] { initAnimazione(); });
  }
  // A turn message that no longer holds (the player passed, called, a new hand is being dealt)
  // does not stay on screen for the rest of its time.
  if (!turnoDetto) host_.ritiraMsgBoxTav(testi::kTuoTurno);
}

void TableGame::statoPoverella(const RecordStanza& r) {
  const std::string chiave = r.trf + "|" + r.PrP + "|" + r.pov;
  timers_.annullaInattivita();
  mostraBottoni(kBottoniAsta, false);
  chiudiScelte();
  const std::string testo = r.pov == host_.utente() ? testi::kHaiPoverella : r.pov + testi::kHaPoverella;
  setStato(testo);
  if (poverellaVista_ == chiave) return;
  poverellaVista_ = chiave;
  host_.msgBoxTav(testo);
  // The host deals again, once for this poverella: the deal requires the poverella still in the
  // record with the first bidder it moved on to (the new deal clears pov).
  if (partenza_ && partenza_->host) {
    distribuisci(r.PrP, {{"/id", partenza_->idPartita}, {"/stato", r.stato}, {"/pov", r.pov}, {"/PrP", r.PrP}});
  }
}

void TableGame::statoWsl() {
  // Every client: the bidding's controls and the choosers go, and once more 700 ms later.
  auto nascondi = [this] {
    mostraBottoni(kBottoniAsta, false);
    chiudiScelte();
  };
  nascondi();
  timers_.fermaTurni();
  ripetiWsl_.cancel();
  ripetiWsl_ = host_.loop().after(kRipetiWslMs, nascondi);
}

void TableGame::statoAttesaVolontario(const RecordStanza& r) {
  mostraBottoni(kBottoniAsta, false);
  timers_.fermaTurni();
  mostraBannerTipo(r);
  const bool dichiarante = r.Ch == host_.utente();
  if (DisplayObject* b = host_.control("cmdGiocoIo")) b->visible = !dichiarante && !volontarioInviato_;
  setStato(dichiarante ? testi::kAttesaVolontario : testi::kToccaPerGiocare);
}

void TableGame::aggiornaBottonePoverella(const RecordStanza& r) {
  if (hoPassato_) return;
  bool nessunaCarta = true;
  for (const auto& [nome, g] : r.pls) nessunaCarta = nessunaCarta && g.cG.empty();
  const bool ammessa = r.pov.empty() && r.tPt == "n" &&
                       (r.stato == "call" || (r.stato == "stPt" && nessunaCarta));
  const bool poverella = ammessa && rules::hoLaPoverella(cMan_, trf_);
  if (DisplayObject* b = host_.control("cmdPoverella")) b->visible = poverella;
  if (DisplayObject* b = host_.control("cmdSpecial")) b->visible = !poverella && r.stato == "call" && r.Ch.empty() && r.tPt == "n";
}

void TableGame::mostraBannerTipo(const RecordStanza& r) {
  if (r.tPt.empty() || r.tPt == "n" || tavoloCambiato_) return;
  tavoloCambiato_ = true;
  table::TableWidgets* w = host_.widgets();
  if (r.tPt == "ls") {
    if (w) {
      w->hand.cS().setCarta(r.trf);
      w->hand.cS().visible = true;
      w->mostraCartePrese.tavLiscio().visible = true;
    }
    if (DisplayObject* o = host_.control("tavLiscio")) {
      o->visible = true;
      o->alpha = 0;
      host_.tweens().to(o, 1.0, {.alpha = 1});
    }
    return;
  }
  if (w) w->mostraCartePrese.tavSola().visible = true;
  if (DisplayObject* o = host_.control("tavSola")) {
    if (auto* txt = dynamic_cast<TextField*>(host_.control("tavSola/txt"))) {
      txt->setText(r.tPt == "sl" ? "SOLA" : r.tPt == "cl" ? "COLONNA" : "CHI VUOLE GIOCARE");
    }
    o->visible = true;
    o->alpha = 0;
    host_.tweens().to(o, 1.0, {.alpha = 1});
  }
}

void TableGame::initAnimazione() {
  table::TableWidgets* w = host_.widgets();
  TweenEngine& tw = host_.tweens();
  if (w) {
    tw.to(&w->semeTavolo, 0.2, {.alpha = 0});
    if (isCmp()) w->trionfo.alpha = 0;
    w->trionfo.visible = true;
    for (int i = 0; i < 12; ++i) w->hand.place(i).alpha = 0;
  }
  primaAnimazioniCarteFatta_ = true;
  const int n = record_ ? static_cast<int>(record_->ord.size()) : 0;
  // The first packet goes to the first player's seat (the local player's by default), then on
  // round the table in turn order.
  int seatIniziale = 0;
  if (w) {
    if (const table::Seat* s = w->seatDi(primoDiMano_); s && s->index() > 0 && s->index() < n) seatIniziale = s->index();
  }
  const table::PianoDistribuzione piano = table::pianoDistribuzione(n, isCmp(), seatIniziale);
  if (w) w->avviaDistribuzione(piano);
  fineAnimazione_ = host_.loop().after(piano.durataMs, [this] { terminaAnimazione(); });
}

void TableGame::annunciaTurno() {
  host_.msgBoxTav(testi::kTuoTurno);
  host_.vibra(TableGameHost::Vibrazione::Turno);
}

void TableGame::terminaAnimazione() {
  animazioneInCorso_ = false;
  // The turn that opened during the deal, now that the cards are on screen.
  if (turnoDopoLaDistribuzione_ && !hoPassato_) {
    setStato(testi::kTuoTurno);
    annunciaTurno();
  }
  turnoDopoLaDistribuzione_ = false;
  table::TableWidgets* w = host_.widgets();
  TweenEngine& tw = host_.tweens();
  if (w) {
    // The deck goes: in a monte game at once, uncovering the trump view in its place.
    w->distribuzione.termina(isCmp());
    if (isCmp()) {
      tw.to(&w->trionfo, 0.3, {.alpha = 1});
    } else {
      w->trionfo.alpha = 1;
      w->trionfo.mostraTrionfo();
    }
    // The hand fades in from the twelfth place down to the first.
    for (int j = 0; j < 12; ++j) tw.to(&w->hand.place(j), 0.4, {.alpha = 1}, {.delay = (11 - j) / 10.0});
    tw.to(&w->semeTavolo, 1.0, {.alpha = 1});
  }
  for (const BottoneTavolo& b : kBottoniTavolo) {
    if (DisplayObject* o = host_.control(b.nome)) tw.to(o, 0.2, {.alpha = 1}, {.delay = b.ritardo});
  }
}

}  // namespace tarvola::game
