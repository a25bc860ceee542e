// The room screen: creating a room, joining one, the two lobby handlers, the host's settings, edit
// mode and kicking, the ready toggle, the presence poll of the rows and leaving.
#include <algorithm>

#include "game/room_record.h"
#include "rooms/conditional_write.h"
#include "rooms/messages.h"
#include "rooms/rooms.h"
#include "ui/text_utils.h"

namespace tarvola::rooms {

namespace {
const char* const kPulsantiMod[] = {"cmdModalita", "cmdPosta", "cmdStanza", "cmdMax"};

std::string minuscolo(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return s;
}
bool contiene(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

int framePosta(int posta) {
  for (size_t i = 0; i < kPoste.size(); ++i) {
    if (kPoste[i] == posta) return static_cast<int>(i) + 1;
  }
  return 1;
}

int postaDelFrame(int frame) { return kPoste[static_cast<size_t>(std::clamp(frame, 1, 6) - 1)]; }

bool statoAccessibile(const std::string& stato) {
  for (const char* s : {"attesa", "pronto", "noPnt", "noMnt", "chEnd", "ripr", "abb"}) {
    if (stato == s) return true;
  }
  return false;
}

Rooms::Rooms(RoomHost& host) : host_(host), db_(host.database()), locali_(venueHooks()) {}

Rooms::~Rooms() {
  *alive_ = false;
  togliSottoscrizioni();
  dropPubSub();
  for (Riga& r : righe_) {
    r.timerIsOnline.cancel();
    r.rimozione.cancel();
  }
  inizioTimer_.cancel();
}

// ---- controls ------------------------------------------------------------------------------

bool Rooms::visibile(std::string_view name) const {
  const DisplayObject* o = c(name);
  return o && o->visible;
}

void Rooms::mostra(std::string_view name, bool show) {
  if (DisplayObject* o = c(name)) o->visible = show;
}

int Rooms::frame(std::string_view name) const {
  const auto* clip = dynamic_cast<const Clip*>(c(name));
  return clip ? clip->currentFrame() : 0;
}

void Rooms::vaiAFrame(std::string_view name, int n) {
  if (auto* clip = dynamic_cast<Clip*>(c(name))) clip->gotoAndStop(n);
}

namespace {
// A label, or the label "txt" of a control that carries one (a banner, a labelled button).
TextField* etichetta(DisplayObject* o) {
  if (auto* t = dynamic_cast<TextField*>(o)) return t;
  return o ? dynamic_cast<TextField*>(o->getChildByName("txt")) : nullptr;
}
}  // namespace

void Rooms::testo(std::string_view name, const std::string& text) {
  if (TextField* t = etichetta(c(name))) t->setText(text);
}

std::string Rooms::testo(std::string_view name) const {
  const TextField* t = etichetta(c(name));
  return t ? t->text() : "";
}

void Rooms::suTap(std::string_view name, std::function<void()> fn) {
  if (auto* b = dynamic_cast<Button*>(c(name))) {
    b->onTap = fn ? std::function<void(Button&)>([fn](Button&) { fn(); }) : nullptr;
  }
}

std::string Rooms::riga(int j, std::string_view member) const {
  return "g" + std::to_string(j) + "/" + std::string(member);
}

int Rooms::righeVisibili() const {
  int n = 0;
  for (int j = 0; j < kRighe; ++j) n += visibile("g" + std::to_string(j)) ? 1 : 0;
  return n;
}

bool Rooms::host() const {
  const std::string me = ui::trim(host_.utente());
  return !me.empty() && ui::trim(intestazione) == me;
}

bool Rooms::siPuoCoprire() const {
  if (!host_.suSchermoStanza() || !inLobby() || laPartitaStaCominciando || avvioChiesto_) return false;
  if (host()) return frame("cmdStartPartita") != 2;
  auto it = pronto.find(host_.utente());
  return it == pronto.end() || it->second != "si";
}

std::string Rooms::base() const { return "stanza/" + ui::trim(intestazione); }

// ---- main menu -----------------------------------------------------------------------------

void Rooms::mainMenu() {
  lastModalita = 1;
  lastPosta = 1;
  lastStanza = 1;
  lastMax = 8;
  laPartitaStaCominciando = false;
  prossimoPrimoAPensare.clear();
  prossimoPrimoAPensare2.clear();
  resoconto.reset();
  giocatoriStanza.clear();
  ilLocaleEraPubblico = false;
  inizioTimer_.cancel();
  avvioChiesto_ = false;
  if (!host_.stanza().empty()) {
    togliSottoscrizioni();
    host_.setStanza("");
  }
  for (Riga& r : righe_) r.timerIsOnline.cancel();
}

void Rooms::rimuoviStanzaEPub() {
  const std::string me = ui::trim(host_.utente());
  if (me.empty()) return;
  db_.remove("stanza/" + me);
  db_.remove("pub/" + me);
}

// ---- creating, entering, joining ---------------------------------------------------------------

void Rooms::fcmdCreaStanza() {
  host_.vaiAllaStanza();
  creaStanza(true);
}

void Rooms::creaStanza(bool pub) {
  const std::string me = host_.utente();
  // 1. The hint that the settings can be tapped, fading after 3 s.
  if (DisplayObject* hint = c("lblToccaPerMod")) {
    hint->visible = true;
    hint->alpha = 1;
    host_.tweens().killTweensOf(hint);
    host_.tweens().to(hint, 1.0, {.alpha = 0.0}, {.delay = 3.0});
  }
  // 2.
  host_.setStanza(me);
  mostra("cmdModifica", true);
  intestazione = me;
  testo("txtUtente", ui::toUpper(me));
  // 3. A room or venue of an earlier stay goes first.
  if (!ui::trim(me).empty()) {
    db_.remove("stanza/" + me);
    db_.remove("pub/" + me);
  }
  // 4., 5.
  segui(me);
  db_.update("stanza/" + me, game::aggiornamentoCreaStanza(me, pub, host_.monete()));
  // 6.
  if (pub) {
    lastStanza = 2;
    vaiAFrame("cmdStanza", 2);
    db_.update("pub/" + me, game::aggiornamentoLocale(1, 1, 8, 1));
  }
  // 7.
  mostra("cmdPronto", false);
  mostra("cmdStartPartita", true);
  attaccaPulsantiMod(true);
}

void Rooms::setUpStanza() {
  // 1.
  host_.store().set("penalita", 0);
  laPartitaStaCominciando = false;
  idPartita.reset();
  host_.fermaTimerScadendo();
  // 2.
  if (host_.ios()) host_.setStatusBarDark();
  // 3.
  std::weak_ptr<bool> alive = alive_;
  aggTimer_.cancel();
  aggTimer_ = host_.loop().after(700, [this, alive] {
    if (!alive.expired()) aggStanza();
  });
  // 5.
  if (!host_.stanza().empty()) intestazione = host_.stanza();
  testo("txtUtente", ui::toUpper(intestazione));
  // 6.
  const std::string me = host_.utente();
  if (!ui::trim(me).empty()) {
    db_.set("users/" + me + "/oL/st", "3");
    db_.set("users/" + me + "/m", "");
  }
  // 7. A public room is published again after a game.
  if (ilLocaleEraPubblico && host()) {
    lastStanza = 2;
    vaiAFrame("cmdStanza", 2);
    pubblica(static_cast<int>(giocatoriStanza.size()));
  }
  // 8.
  mostra("cmdPronto", !host());
  mostra("cmdStartPartita", host());
  // 9.
  minMonete = 0;
  // 10. The buttons; the rows' own.
  suTap("cmdStartPartita", [this] { fcmdStartPartita(); });
  suTap("cmdAggiungiAmicoInPartita", [this] { fcmdAggiungiAmicoInPartita(); });
  suTap("cmdIndietroStanza", [this] { tornaAMainMenuDaStanza(); });
  suTap("cmdUltimaPartita", [this] { fcmdUltimaPartita(); });
  suTap("cmdTotali", [this] { fcmdTotali(); });
  suTap("cmdModifica", [this] { fcmdModificaStanza(); });
  suTap("cmdPronto", [this] { fcmdPronto(); });
  // The scoreboard's ready toggle is the same toggle.
  suTap("comandiPunteggi/cmdPronto", [this] { fcmdPronto(); });
  suTap("cmdMsg", [this] { fcmdMsg(); });
  for (int j = 0; j < kRighe; ++j) {
    suTap(riga(j, "cmdElimina"), [this, j] { fcmdElimina(j); });
    suTap(riga(j, "cmdAggiungi"), [this, j] { fcmdAggiungi(j); });
    righe_[j].usOffline = false;
    righe_[j].senzaMonete = false;
  }
  attaccaPulsantiMod(host());
  // 11.
  aggiornaPulsantiMod();
  // 12.
  mostra("cmdModifica", host());
  vaiAFrame("cmdModifica", 1);
  // The record and its members, when the screen is entered again in a room (after a game).
  if (!host_.stanza().empty() && !inLobby()) segui(host_.stanza());
  // 13. The room chat, 500 ms after entry.
  msgTimer_.cancel();
  msgTimer_ = host_.loop().after(500, [this, alive] {
    if (alive.expired() || ui::trim(intestazione).empty() || !inLobby()) return;
    db_.unsubscribe(msgSub_);
    msgSub_ = db_.subscribe(base() + "/m", [this](const Snapshot& m) { host_.msgInStanza(m); });
  });
}

void Rooms::entraComeOspite(const std::string& room, const Json& punti, const std::string& pnt) {
  // 1. The set-up runs again also when the room screen already shows.
  host_.setStanza(room);
  host_.vaiAllaStanza();
  // 2.
  intestazione = room;
  testo("txtUtente", ui::toUpper(room));
  // 3.
  segui(room);
  // 4. Only into a room that is still there: its `max` is as the caller read it (a room removed
  // meanwhile is not brought back as a stub holding only this entry).
  const std::string me = host_.utente();
  const PathValues entra = game::aggiornamentoIngresso(me, pnt, host_.monete(), punti);
  std::weak_ptr<bool> alive = alive_;
  scriviSe(db_, "stanza/" + room, {{"/max", maxVisto_}}, entra,
           [this, alive, room, entra](bool applied, const PathValues& found) {
             if (applied || alive.expired() || host_.stanza() != room) return;
             auto it = found.find("/max");
             if (it == found.end() || it->second.is_null()) {
               esciDallaStanza();
               host_.msgBox(testi::kLocaleChiuso);
               return;
             }
             // The host changed the maximum meanwhile: the room is there, join it.
             scriviSe(db_, "stanza/" + room, {{"/max", it->second}}, entra, nullptr);
           });
}

void Rooms::segui(const std::string& room) {
  db_.unsubscribe(plsSub_);
  db_.unsubscribe(statoSub_);
  recordVisto_ = false;
  std::weak_ptr<bool> alive = alive_;
  plsSub_ = db_.subscribe("stanza/" + room + "/pls", [this, alive](const Snapshot& s) {
    if (!alive.expired()) giocatoriStanzaCambiati(s);
  });
  statoSub_ = db_.subscribe("stanza/" + room, [this, alive](const Snapshot& s) {
    if (!alive.expired()) statoStanzaCambiato(s);
  });
}

void Rooms::togliSottoscrizioni() {
  db_.unsubscribe(statoSub_);
  db_.unsubscribe(plsSub_);
  db_.unsubscribe(msgSub_);
  statoSub_ = plsSub_ = msgSub_ = SubscriptionId{};
  msgTimer_.cancel();
}

void Rooms::aggStanza() {
  const std::string room = host_.stanza();
  if (room.empty()) return;
  // The touch that makes every lobby redraw; only into the own entry while it is there.
  const std::string own = "/pls/" + host_.utente();
  scriviSe(db_, "stanza/" + room, {{own + "/del", "no"}}, {{own + "/msg", " "}}, nullptr);
}

// ---- the record ----------------------------------------------------------------------------

void Rooms::statoStanzaCambiato(const Snapshot& record) {
  if (!record.exists()) {
    // Gone: the host reached the main menu without closing the room. A guest who saw the room
    // leaves it as a closed one.
    if (recordVisto_ && !host()) chiudiLocale();
    return;
  }
  recordVisto_ = true;
  const game::RecordStanza r = game::parseRecordStanza(record.toJson());
  auto valore = [&record](const char* k) {
    return record.hasChild(k) ? record.child(k).toJson() : Json(nullptr);
  };
  initVisto_ = valore("init");
  modVisto_ = valore("mod");
  pstVisto_ = valore("pst");
  maxVisto_ = valore("max");
  // 1.
  giocatoriStanza = record.child("pls").keys();
  const int n = static_cast<int>(giocatoriStanza.size());
  // 2. While a start is announced the record's pub is 1 for the game; whether the room was public
  // before it is kept for after the game.
  lastModalita = r.mod.value_or(lastModalita);
  lastStanza = r.pub.value_or(lastStanza);
  lastPosta = r.pst.value_or(lastPosta);
  lastMax = r.max.value_or(lastMax);
  if (r.init != "w") ilLocaleEraPubblico = lastStanza != 1;
  // 3.
  if (n <= 4) lastModalita = 1;
  if (n == 8) lastModalita = 2;
  // 4. The minimum-coins banner, unless the settings hint still shows.
  DisplayObject* hint = c("lblToccaPerMod");
  DisplayObject* banner = c("lblMinMonete");
  const int minimo = lastPosta * n;
  if (minMonete != minimo && (!hint || !hint->visible || hint->alpha <= 0.2)) {
    minMonete = minimo;
    testo("lblMinMonete", testi::minimoPerGiocare(minMonete));
    if (banner) {
      TweenEngine& tw = host_.tweens();
      tw.killTweensOf(banner);
      banner->visible = true;
      banner->alpha = 0;
      auto b = banner->self();
      tw.to(banner, 0.2, {.alpha = 1.0}, {.onComplete = [&tw, b] { tw.to(b, 0.5, {.alpha = 0.0}, {.delay = 4.0}); }});
    }
  }
  // 5.
  aggiornaPulsantiMod();
  // 6. The game started: a guest follows the host to the table.
  if (r.init == "s" && !host()) {
    idPartita = r.id;
    if (!r.ord.empty()) giocatoriStanza = r.ord;  // the seating order of the game
    laPartitaStaIniziando();
    return;
  }
  // 7. The countdown.
  if (r.init == "w") {
    host_.animazioneInizio(true);
    mostra("starting", true);
    laPartitaStaCominciando = true;
    nascondiControlliInizio();
  }
  // 8.
  if (r.stato == "noPnt") {
    auto own = pronto.find(host_.utente());
    if (own != pronto.end() && own->second == "no") host_.msgBox(testi::kNoPnt);
  } else if (r.stato == "noMnt") {
    host_.msgBox(testi::noMnt(lastPosta * (n - 1)));
  } else if (r.stato == "ripr") {
    ripristinaControlli();
  } else if (r.stato == "locEnd") {
    if (!host()) chiudiLocale();
  } else if (r.stato == "pronto") {
    for (int j = 0; j < kRighe; ++j) vaiAFrame(riga(j, "stato"), 1);
    pronto.clear();
    for (const auto& [nome, g] : r.pls) pronto[nome] = g.pnt;
    for (const auto& [nome, flag] : pronto) {
      for (int j = 0; j < kRighe; ++j) {
        if (minuscolo(testo(riga(j, "txtUtente"))) != nome) continue;
        if (!righe_[j].usOffline) vaiAFrame(riga(j, "stato"), flag == "no" ? 2 : 3);
        if (nome == host_.utente()) framePronto(flag == "si" ? 2 : 1);
      }
    }
  }
}

void Rooms::chiudiLocale() {
  if (resoconto && visibile("cmdPronto")) {
    // A guest of a room where a game was played keeps the scores to read.
    mostra("cmdPronto", false);
    mostra("cmdAggiungiAmicoInPartita", false);
    host_.msgBox(testi::kChiusoConPunteggi);
    togliSottoscrizioni();
    for (int j = 0; j < kRighe; ++j) mostra("g" + std::to_string(j), false);
    mostra("locChiuso", true);
    if (!ui::trim(host_.utente()).empty()) db_.set("users/" + host_.utente() + "/oL/st", "2");
    return;
  }
  esciDallaStanza();
  host_.msgBox(testi::kChiuso);
}

void Rooms::nascondiControlliInizio() {
  mostra("msgStanza", false);
  mostra("scrollerStanza", true);
  mostra("_not", false);
  mostra("cmdMsg", false);
  for (const char* n : {"cmdStartPartita", "cmdPronto", "cmdAggiungiAmicoInPartita", "scrollerAmici", "addAmico",
                        "formRichieste", "_invitoRicevuto", "_chiediRicevuto", "cmdIndietroStanza", "cmdModifica"}) {
    mostra(n, false);
  }
}

void Rooms::ripristinaControlli() {
  host_.animazioneInizio(false);
  mostra("starting", false);
  laPartitaStaCominciando = false;
  mostra("cmdMsg", true);
  mostra("cmdStartPartita", host());
  mostra("cmdPronto", !host());
  mostra("cmdAggiungiAmicoInPartita", true);
  mostra("cmdIndietroStanza", true);
  if (host()) {
    mostra("cmdModifica", true);
    // The settings may be changed again (the start had taken them away).
    attaccaPulsantiMod(true);
  }
}

// ---- the member list -----------------------------------------------------------------------

void Rooms::lampada(int j, const std::string& nome) {
  auto it = pronto.find(nome);
  vaiAFrame(riga(j, "stato"), it != pronto.end() && it->second == "si" ? 3 : 2);
}

void Rooms::giocatoriStanzaCambiati(const Snapshot& pls) {
  plsVisto_ = pls.exists() ? pls.toJson() : Json(nullptr);
  const std::string me = host_.utente();
  // 1.
  pronto.clear();
  for (const Snapshot& p : pls.children()) pronto[p.key()] = p.child("pnt").str();
  // 2.
  for (int j = 0; j < kRighe; ++j) {
    mostra("g" + std::to_string(j), false);
    righe_[j].usOffline = false;
    righe_[j].senzaMonete = false;
  }
  // 3.
  const int vecchi = static_cast<int>(giocatoriStanza.size());
  giocatoriStanza.clear();
  // 4.
  const bool modifica = visibile("cmdModifica") && frame("cmdModifica") == 2;
  const std::vector<std::string> amici = host_.amici();
  std::weak_ptr<bool> alive = alive_;
  int j = 0;
  for (const Snapshot& p : pls.children()) {
    const std::string nome = p.key();
    if (j < kRighe) {
      mostra("g" + std::to_string(j), true);
      testo(riga(j, "txtUtente"), ui::toUpper(nome));
      const Snapshot mnt = p.child("mnt");
      righe_[j].senzaMonete = !mnt.exists();
      testo(riga(j, "txtMonete"), !mnt.exists() ? "?" : mnt.isNumber() ? std::to_string(mnt.asInt()) : mnt.str());
      lampada(j, nome);
      if (nome == me) framePronto(pronto[nome] == "si" ? 2 : 1);
      righe_[j].timerIsOnline.cancel();
      righe_[j].timerIsOnline = host_.loop().after(1000, [this, alive, j] {
        if (!alive.expired()) ftimerIsOnline(j);
      });
      mostra(riga(j, "cmdElimina"), modifica && nome != me && p.child("del").str() != "si");
      mostra(riga(j, "cmdAggiungi"), !contiene(amici, nome) && nome != me);
    }
    giocatoriStanza.push_back(nome);
    ++j;
  }
  const int n = j;
  // 5., 6.
  testo("txtNGiocatori", testi::giocatori(n));
  if (n > vecchi) host_.suonoEntrato();
  if (n < vecchi) host_.suonoUscito();
  // 4., 10. The friend rows of the members show them in the room.
  host_.giocatoriAggiornati();
  const bool pubblico = frame("cmdStanza") == 2 && lastStanza == 2;
  // 7. The host's automatic settings.
  if (host()) {
    if (vecchi == 4 && n == 5 && lastModalita != 2) {
      lastModalita = 2;
      vaiAFrame("cmdModalita", 2);
      db_.update(base(), {{"/mod", 2}});
      if (pubblico) db_.update("pub/" + ui::trim(intestazione), {{"/mod", 2}});
    }
    if (vecchi == 3 && n == 2 && lastStanza != 2) {
      lastStanza = 2;
      vaiAFrame("cmdStanza", 2);
      pubblica(n);
      db_.update(base(), {{"/pub", 2}});
    }
  }
  // 8. The venue's count, when it changed (a ready flag or a touch leaves it as it was: eight
  // clients writing the same number on every such change would be eight writes for nothing).
  if (frame("cmdStanza") == 2 && lastStanza == 2 && n != vecchi) db_.set("pub/" + ui::trim(intestazione) + "/g", n);
  // 9. Expelled.
  if (pls.child(me).child("del").str() == "si") {
    db_.remove(base() + "/pls/" + me);
    esciDallaStanza();
    host_.msgBox(testi::kEspulso);
    return;
  }
  // 11. Everybody ready (the host's own flag aside).
  const std::string proprietario = ui::trim(intestazione);
  bool tutti = true;
  for (const auto& [nome, flag] : pronto) {
    if (nome != proprietario && flag == "no") tutti = false;
  }
  if (tutti && n > 2) {
    vaiAFrame("cmdStartPartita", 2);
    mostra("scrollerAmici", false);
    if (host()) host_.vibraTurno();
  } else {
    vaiAFrame("cmdStartPartita", 1);
  }
  // 12. An entry without coins failed to arrive whole: the host expels it.
  if (host()) {
    for (int k = 0; k < std::min(n, kRighe); ++k) {
      if (!righe_[k].senzaMonete) continue;
      const std::string nomeRiga = testo(riga(k, "txtUtente"));
      host_.msgBox(testi::erroreIngresso(nomeRiga));
      fcmdElimina(k);
      mostra("g" + std::to_string(k), false);
    }
  }
}

// ---- the host's settings -------------------------------------------------------------------

void Rooms::aggiornaPulsantiMod() {
  vaiAFrame("cmdModalita", lastModalita);
  vaiAFrame("cmdPosta", framePosta(lastPosta));
  vaiAFrame("cmdStanza", lastStanza);
  vaiAFrame("cmdMax", lastMax - 2);
}

void Rooms::leggiPulsantiMod() {
  lastModalita = std::clamp(frame("cmdModalita"), 1, 2);
  lastStanza = std::clamp(frame("cmdStanza"), 1, 2);
  lastMax = std::clamp(frame("cmdMax"), 1, 6) + 2;
  lastPosta = postaDelFrame(frame("cmdPosta"));
}

void Rooms::attaccaPulsantiMod(bool attach) {
  for (const char* b : kPulsantiMod) {
    const std::string name = b;
    suTap(name, attach ? std::function<void()>([this, name] { cambiaFramePulsantiMod(name); }) : nullptr);
  }
}

void Rooms::cambiaFramePulsantiMod(const std::string& button) {
  auto* clip = dynamic_cast<Clip*>(c(button));
  if (!clip) return;
  // 1.
  if (button == "cmdMax") clip->prevFrame();
  else clip->nextFrame();
  // 2., 3.
  leggiPulsantiMod();
  scriviImpostazioni(button == "cmdModalita" || button == "cmdPosta", 3);
  // 4.
  if (frame("cmdStanza") == 2) {
    pubblica(static_cast<int>(giocatoriStanza.size()));
  } else if (button == "cmdStanza") {
    const std::string room = ui::trim(intestazione);
    if (!room.empty()) db_.remove("pub/" + room);
  }
}

void Rooms::scriviImpostazioni(bool azzeraPronti, int tentativi) {
  // With the flags reset, each member's entry must still be there as last seen: a flag written
  // into the entry of a member who has just left would bring back a stub without coins.
  std::vector<std::string> membri;
  PathValues condizioni;
  if (azzeraPronti) {
    for (const std::string& p : giocatoriStanza) {
      const Json del = plsVisto_.is_object() && plsVisto_.contains(p) && plsVisto_[p].is_object() &&
                               plsVisto_[p].contains("del")
                           ? plsVisto_[p]["del"]
                           : Json(nullptr);
      if (del.is_null()) continue;
      membri.push_back(p);
      condizioni["/pls/" + p + "/del"] = del;
    }
  }
  const PathValues valori = game::aggiornamentoImpostazioni(lastPosta, lastStanza, lastModalita, lastMax, membri,
                                                            host_.utente());
  if (!azzeraPronti) {
    db_.update(base(), valori);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  const std::string room = base();
  scriviSe(db_, room, condizioni, valori, [this, alive, room, tentativi](bool applied, const PathValues& found) {
    if (applied || alive.expired() || room != base() || tentativi <= 1) return;
    // Somebody left or arrived meanwhile: again with the members as they are now.
    for (const auto& [path, v] : found) {
      const std::string nome = path.substr(5, path.size() - 5 - 4);  // "/pls/<nome>/del"
      if (plsVisto_.is_object()) {
        if (v.is_null()) plsVisto_.erase(nome);
        else plsVisto_[nome]["del"] = v;
      }
      if (v.is_null()) giocatoriStanza.erase(std::remove(giocatoriStanza.begin(), giocatoriStanza.end(), nome),
                                             giocatoriStanza.end());
    }
    scriviImpostazioni(true, tentativi - 1);
  });
}

void Rooms::pubblica(int g) {
  const std::string room = ui::trim(intestazione);
  if (room.empty()) return;
  db_.update("pub/" + room, game::aggiornamentoLocale(lastPosta, lastModalita, lastMax, g));
}

// ---- edit mode, kicking, friends, ready, chat ------------------------------------------------

void Rooms::fcmdModificaStanza() {
  const std::string me = host_.utente();
  if (frame("cmdModifica") == 1) {
    vaiAFrame("cmdModifica", 2);
    for (int j = 0; j < kRighe; ++j) {
      const bool propria = minuscolo(testo(riga(j, "txtUtente"))) == me;
      mostra(riga(j, "cmdElimina"), !propria);
      if (!propria) mostra(riga(j, "cmdAggiungi"), false);
    }
  } else {
    vaiAFrame("cmdModifica", 1);
    for (int j = 0; j < kRighe; ++j) mostra(riga(j, "cmdElimina"), false);
  }
}

void Rooms::fcmdElimina(int j) {
  if (j < 0 || j >= kRighe) return;
  host_.mostraLoading(true);
  mostra(riga(j, "cmdElimina"), false);
  const std::string nome = minuscolo(testo(riga(j, "txtUtente")));
  if (nome.empty()) return;
  const std::string room = base();
  // The flag goes only into an entry that is still there: a stub holding just the flag would be
  // a member without coins.
  scriviSe(db_, room, {{"/pls/" + nome + "/del", "no"}}, {{"/pls/" + nome + "/del", "si"}}, nullptr);
  righe_[j].userDaEliminare = nome;
  std::weak_ptr<bool> alive = alive_;
  righe_[j].rimozione.cancel();
  righe_[j].rimozione = host_.loop().after(2000, [this, alive, j, room] {
    if (alive.expired()) return;
    host_.mostraLoading(false);
    if (!righe_[j].userDaEliminare.empty()) db_.remove(room + "/pls/" + righe_[j].userDaEliminare);
    righe_[j].userDaEliminare.clear();
  });
}

void Rooms::fcmdAggiungi(int j) {
  if (j < 0 || j >= kRighe) return;
  mostra(riga(j, "cmdAggiungi"), false);
  const std::string nome = minuscolo(testo(riga(j, "txtUtente")));
  if (!nome.empty()) host_.inviaRichiestaAmicizia(nome);
}

void Rooms::fcmdAggiungiAmicoInPartita() {
  mostra("scrollerAmici", true);
  host_.amiciMostrati();
}

void Rooms::fcmdPronto() {
  const std::string me = host_.utente();
  if (host_.stanza().empty() || ui::trim(me).empty()) return;
  const int prima = frame("cmdPronto");
  const bool ora = prima != 2;
  framePronto(ora ? 2 : 1);
  scriviPronto(ora, pstVisto_, modVisto_, true);
}

void Rooms::scriviPronto(bool ora, const Json& pst, const Json& mod, bool riprova) {
  // Ready for the stake and the mode as this member saw them: when the host changes either by
  // hand at the same moment, its reset wins and the member confirms again.
  const std::string me = host_.utente();
  const std::string own = "/pls/" + me;
  const std::string room = base();
  std::weak_ptr<bool> alive = alive_;
  scriviSe(db_, room, {{"/pst", pst}, {"/mod", mod}, {own + "/del", "no"}}, game::aggiornamentoPronto(me, ora),
           [this, alive, me, own, room, ora, pst, mod, riprova](bool applied, const PathValues& found) {
             if (applied || alive.expired() || room != base()) return;
             // The room's own switch to the companion mode at its fifth member keeps every flag:
             // a tap that crossed it (the same stake, the member still in) is written again for
             // the mode the room now has, still conditional on it.
             auto valore = [&found](const std::string& k) {
               auto it = found.find(k);
               return it == found.end() ? Json(nullptr) : it->second;
             };
             if (riprova && valore(own + "/del") == "no" && valore("/pst") == pst && mod == 1 &&
                 valore("/mod") == 2) {
               scriviPronto(ora, pst, 2, false);
               return;
             }
             auto it = pronto.find(me);
             framePronto(it != pronto.end() && it->second == "si" ? 2 : 1);
           });
}

void Rooms::framePronto(int n) {
  vaiAFrame("cmdPronto", n);
  vaiAFrame("comandiPunteggi/cmdPronto", n);
}

void Rooms::fcmdMsg() {
  mostra("_not", false);
  mostra("scrollerStanza", false);
  mostra("msgStanza", true);
}

// ---- presence of the rows ------------------------------------------------------------------

void Rooms::ftimerIsOnline(int j) {
  std::weak_ptr<bool> alive = alive_;
  if (!host_.suSchermoStanza()) {
    righe_[j].timerIsOnline.cancel();
    return;
  }
  const std::string nome = minuscolo(testo(riga(j, "txtUtente")));
  if (!visibile("g" + std::to_string(j)) || nome.empty()) {
    righe_[j].timerIsOnline = host_.loop().after(5000, [this, alive, j] {
      if (!alive.expired()) ftimerIsOnline(j);
    });
    return;
  }
  db_.get("users/" + nome + "/oL/t", [this, alive, j, nome](const Snapshot& t) {
    if (alive.expired() || minuscolo(testo(riga(j, "txtUtente"))) != nome) return;
    continuatimerIsOnline(j, t);
  });
}

void Rooms::continuatimerIsOnline(int j, const Snapshot& t) {
  std::weak_ptr<bool> alive = alive_;
  righe_[j].timerIsOnline.cancel();
  righe_[j].timerIsOnline = host_.loop().after(5000, [this, alive, j] {
    if (!alive.expired()) ftimerIsOnline(j);
  });
  if (!host_.online(t.exists() ? t.asInt() : 0)) {
    righe_[j].usOffline = true;
    vaiAFrame(riga(j, "stato"), 1);
  } else {
    righe_[j].usOffline = false;
    lampada(j, minuscolo(testo(riga(j, "txtUtente"))));
  }
}

// ---- leaving -------------------------------------------------------------------------------

void Rooms::tornaAMainMenuDaStanza() {
  if (visibile("scrollerAmici")) {
    mostra("scrollerAmici", false);
    return;
  }
  host_.confermaUscita([this] { fcmdEsci(); }, [this] { host_.chiudiConfermaUscita(); });
}

void Rooms::fcmdEsci() {
  host_.chiudiConfermaUscita();
  if (host()) db_.update(base(), {{"/stato", "locEnd"}});
  if (!host_.stanza().empty()) db_.remove("stanza/" + host_.stanza() + "/pls/" + host_.utente());
  esciDallaStanza();
}

void Rooms::esciDallaStanza() {
  host_.chiudiConfermaUscita();
  host_.suonoUscito();
  togliSottoscrizioni();
  host_.vaiAlMainMenu();
}

}  // namespace tarvola::rooms
