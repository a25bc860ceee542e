#include "game/table_game.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "game/rules/deal.h"
#include "game/rules/seats.h"

namespace tarvola::game {
namespace {

std::string maiuscolo(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

int pacchettiAnimazione(int n, bool isCmp) {
  static constexpr int kMonte[] = {0, 0, 0, 9, 12, 10, 12, 14, 0};
  static constexpr int kCompagno[] = {0, 0, 0, 0, 0, 10, 12, 14, 16};
  if (n < 0 || n > 8) return 0;
  return isCmp ? kCompagno[n] : kMonte[n];
}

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
  primaAnimazioniCarteFatta_ = false;
  hoPassato_ = false;
  animazioneInCorso_ = false;
  distribuzioneChiesta_ = false;
  chiamataAvvisata_ = false;
  liscioScritto_ = false;
  fineMano_.nuovaPartita(partenza.stanza, partenza.idPartita, partenza.host);
  const int n = std::clamp(static_cast<int>(partenza.ord.size()), 3, 8);
  host_.vaiAlTavolo(n);
  if (table::TableWidgets* w = host_.widgets()) w->semeTavolo.alpha = 0;
  mostraBottoniTurno(false);
  if (auto* b = dynamic_cast<Button*>(host_.control("cmdPassa"))) b->onTap = [this](Button&) { fcmdPassa(); };
  if (auto* b = dynamic_cast<Button*>(host_.control("cmdChiama"))) b->onTap = [this](Button&) { fcmdChiama(); };
  setStato(testi::kStaPerCominciare);
  controllo_ = host_.loop().after(4000, [this] { controlloInizio(); });
  sub_ = host_.database().subscribe("stanza/" + partenza.stanza, [this](const Snapshot& s) {
    statoGiocatoriCambiato(parseRecordStanza(s.toJson()));
  });
}

void TableGame::esci() {
  host_.database().unsubscribe(sub_);
  sub_ = SubscriptionId{};
  controllo_.cancel();
  avvioAnimazione_.cancel();
  fineAnimazione_.cancel();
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
    scaduta_ = true;
    host_.database().unsubscribe(sub_);
    sub_ = SubscriptionId{};
    return;
  }
  record_ = r;
  ++ricevuti_;
  if (r.stato == "start") {
    // The host deals the first hand of the game.
    if (partenza_->host) iniziaPartita();
  } else if (r.stato == "call") {
    statoCall(r);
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
  auto d = rules::iniziaPartita(ord, r.isCmp == "si", PrP, [this] { return host_.random(); }, host_.modoTest());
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

void TableGame::scriviTurno(const PathValues& valori, std::function<void()> poi, std::function<void()> superata) {
  if (!partenza_ || !record_) return;
  const PathValues condizioni{{"/id", partenza_->idPartita},
                              {"/stato", "call"},
                              {"/trf", trionfoMostrato_},
                              {"/dM", dM_},
                              {"/Ch", ""}};
  host_.database().updateIf("stanza/" + partenza_->stanza, condizioni, valori,
                            [this, id = partenza_->idPartita, poi = std::move(poi), superata = std::move(superata)](
                                bool applied, const PathValues&) {
                              if (!partenza_ || partenza_->idPartita != id) return;
                              if (!applied) {
                                host_.console("mossa superata");
                                if (superata) superata();
                                return;
                              }
                              if (poi) poi();
                            });
}

void TableGame::fcmdPassa() {
  if (!attivo("cmdPassa") || !record_ || dM_.empty() || dM_ != host_.utente() || !record_->Ch.empty()) return;
  hoPassato_ = true;
  mostraBottoniTurno(false);
  const Nomi& ord = record_->ord;
  const std::string prossimo = rules::prossimo(ord, dM_);
  // A pass that was not written leaves the player in the bidding.
  auto superata = [this, trf = trionfoMostrato_] {
    if (trionfoMostrato_ == trf) hoPassato_ = false;
  };
  if (prossimo != primoDiMano_) {
    scriviTurno(aggiornamentoPassa(prossimo), {}, superata);
  } else if (ord.size() == 3) {
    // Everybody passed at three: the first bidder moves on and the last passer deals again,
    // once for this hand (the deal requires the hand's trump card still in the record).
    const std::string nuovo = rules::prossimo(ord, PrP_);
    scriviTurno(aggiornamentoNuovoPrimo(nuovo), [this, nuovo, trf = trionfoMostrato_] {
      if (!partenza_) return;
      distribuisci(nuovo, {{"/id", partenza_->idPartita}, {"/stato", "call"}, {"/trf", trf}, {"/PrP", nuovo}});
    }, superata);
  } else {
    scriviTurno(aggiornamentoLiscio(prossimo), {}, superata);
  }
}

void TableGame::fcmdChiama() {
  if (!attivo("cmdChiama") || !record_ || dM_.empty() || dM_ != host_.utente() || !record_->Ch.empty()) return;
  mostraBottoniTurno(false);
  scriviTurno(aggiornamentoChiama(host_.utente()));
}

void TableGame::statoCall(const RecordStanza& r) {
  const Nomi& ord = r.ord;
  const int n = static_cast<int>(ord.size());
  // 1., 3.
  if (DisplayObject* b = host_.control("cmdMostraMonte")) b->visible = false;
  host_.vaiAlTavolo(std::clamp(n, 3, 8));
  table::TableWidgets* w = host_.widgets();
  // 5.
  trf_ = r.semeBriscola();
  primoDiMano_ = r.Pr;
  PrP_ = r.PrP;
  const std::string utente = host_.utente();
  auto mia = r.pls.find(utente);
  cMan_ = mia != r.pls.end() ? mia->second.cMan : std::vector<std::string>{};
  if (w) {
    w->semeTavolo.setSemeTavolo(trf_);
    w->hand.showCarte(cMan_);
  }
  // 9. A new hand is a new trump card.
  if (trionfoMostrato_ != r.trf) {
    primaAnimazioniCarteFatta_ = false;
    hoPassato_ = false;
    liscioScritto_ = false;
    if (w) {
      for (int k = 0; k < w->players(); ++k) w->seat(k).alpha = 1;
    }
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
  if (w) {
    for (int k = 0; k < w->players(); ++k) w->seat(k).setEvidenziato(w->seat(k).nome() == dM_);
    // The players who have passed fade out one by one.
    if (dM_ != primoDiMano_) {
      if (table::Seat* s = w->seatDi(rules::precedente(ord, dM_))) s->alpha = 0.3;
    }
  }
  const bool speciale = r.tPt == "sl" || r.tPt == "cl" || r.tPt == "css";
  if (!r.Ch.empty()) {
    // 13. A call: announced, and the bidding is over for every client.
    const bool chiamante = r.Ch == utente;
    if (!speciale) {
      if (r.isCmp == "si") {
        setStato(chiamante ? testi::kHaiChiamato : r.Ch + " sta scegliendo l'amico");
      } else if (!chiamataAvvisata_) {
        chiamataAvvisata_ = true;
        setStato(chiamante ? testi::kHaiChiamato : r.Ch + " ha chiamato!");
      }
    }
    mostraBottoniTurno(false);
  } else if (r.tPt == "ls") {
    // 14. Everybody passed: a liscio, and the player whose turn it now is starts the play.
    mostraBottoniTurno(false);
    setStato(dM_ == utente ? "Liscio! È il tuo turno" : "Liscio! " + dM_ + " è di mano");
    if (dM_ == utente && !liscioScritto_) {
      liscioScritto_ = true;
      host_.database().updateIf("stanza/" + partenza_->stanza,
                                {{"/id", partenza_->idPartita}, {"/stato", "call"}, {"/tPt", "ls"}, {"/trf", r.trf}},
                                aggiornamentoInizioLiscio(r.Pr), [](bool, const PathValues&) {});
    }
  } else {
    const bool mioTurno = !dM_.empty() && dM_ == utente && !hoPassato_;
    setStato(mioTurno ? testi::kTuoTurno : dM_ + " sta pensando...");
    mostraBottoniTurno(mioTurno);
  }
  // 16. The deal animation of a new hand: nothing of the hand shows until it ends.
  if (!primaAnimazioniCarteFatta_ && !animazioneInCorso_) {
    if (w) {
      for (int i = 0; i < 12; ++i) w->hand.place(i).alpha = 0;
      if (r.isCmp != "si") w->trionfo.rimettiSotto();
      w->semeTavolo.alpha = 0;
    }
    for (const BottoneTavolo& b : kBottoniTavolo) {
      if (DisplayObject* o = host_.control(b.nome)) o->alpha = 0;
    }
    animazioneInCorso_ = true;
    avvioAnimazione_ = host_.loop().after(500, [this] { initAnimazione(); });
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
  const int pacchetti = pacchettiAnimazione(n, isCmp());
  fineAnimazione_ = host_.loop().after(300 * pacchetti + 800, [this] { terminaAnimazione(); });
}

void TableGame::terminaAnimazione() {
  animazioneInCorso_ = false;
  table::TableWidgets* w = host_.widgets();
  TweenEngine& tw = host_.tweens();
  if (w) {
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
