// The session (the inbox's subscription), the controls by name, and the inbox: the message kinds
// on both sides, the invitation and request dialogs, the ignore list.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "social/inbox_format.h"
#include "social/messages.h"
#include "social/social.h"
#include "ui/find.h"
#include "ui/text_utils.h"

namespace tarvola::social {

namespace {
// Counted from the latest start of a dialog's timer, so a second invitation shown at 8 s keeps the
// dialog up until 18 s.
constexpr int kAutoHideMs = 10000;
// 600000 ms is ten minutes, the same for each ignored user; ripristinaUtente relies on that equal
// length to know whose turn has ended.
constexpr int kIgnoraMs = 600000;
constexpr int kRichiestaMs = 30000;  // how long an ask to play waits for its answer
const char* const kInvito = "_invitoRicevuto";
const char* const kChiedi = "_chiediRicevuto";

// The label may be the control itself or its child "txt", as in a button with a caption. Null when
// neither is a text field, and both testo overloads then do nothing or read "".
TextField* etichettaSociale(DisplayObject* o) {
  if (auto* t = dynamic_cast<TextField*>(o)) return t;
  return o ? dynamic_cast<TextField*>(o->getChildByName("txt")) : nullptr;
}
}  // namespace

// The dialogs live on the heap, so the raw pointer that mostraDialogo hands to its timer stays
// valid as long as this object does. Each nome doubles as the control path from which the names of
// the dialog's children are built.
Social::Social(SocialHost& host)
    : host_(host), db_(host.database()), invito_(std::make_unique<Dialogo>()), chiedi_(std::make_unique<Dialogo>()) {
  invito_->nome = kInvito;
  chiedi_->nome = kChiedi;
}

// Callbacks hold a weak_ptr to alive_ and test expired() before touching this object, so one that
// still runs after the cancellations below returns at once.
Social::~Social() {
  *alive_ = false;
  db_.unsubscribe(inboxSub_);
  svuotaRighe();
  for (TimerHandle& t : timeOutRic_) t.cancel();
}

// ---- controls by name ----------------------------------------------------------------------

void Social::mostra(std::string_view name, bool show) {
  if (DisplayObject* o = c(name)) o->visible = show;
}
bool Social::visibile(std::string_view name) const {
  const DisplayObject* o = c(name);
  return o && o->visible;
}
// 0 stands for a missing control or one that is not a clip, so the tests for frame 2 on the mute
// buttons are simply false there.
int Social::frame(DisplayObject* o) {
  const auto* clip = dynamic_cast<const Clip*>(o);
  return clip ? clip->currentFrame() : 0;
}
void Social::vaiAFrame(DisplayObject* o, int n) {
  if (auto* clip = dynamic_cast<Clip*>(o)) clip->gotoAndStop(n);
}
int Social::frame(std::string_view name) const { return frame(c(name)); }
void Social::vaiAFrame(std::string_view name, int n) { vaiAFrame(c(name), n); }
void Social::testo(std::string_view name, const std::string& text) {
  if (TextField* t = etichettaSociale(c(name))) t->setText(text);
}
std::string Social::testo(std::string_view name) const {
  const TextField* t = etichettaSociale(c(name));
  return t ? t->text() : "";
}
// An empty fn removes the handler instead of wrapping it; a wrapped empty function would throw
// when the button is tapped.
void Social::suTap(DisplayObject* o, std::function<void()> fn) {
  if (auto* b = dynamic_cast<Button*>(o)) {
    b->onTap = fn ? std::function<void(Button&)>([fn](Button&) { fn(); }) : nullptr;
  }
}
void Social::suTap(std::string_view name, std::function<void()> fn) { suTap(c(name), std::move(fn)); }

// ---- session -------------------------------------------------------------------------------

void Social::mainMenu() {
  // The handlers below are assigned again on each entry, which replaces the earlier ones and does
  // not stack them.
  richieste.clear();
  suTap(std::string(kInvito) + "/cmdSi", [this] { fcmdSiInvito(); });
  suTap(std::string(kInvito) + "/cmdNo", [this] { fcmdNoInvito(); });
  suTap(std::string(kInvito) + "/cmdSilenzia", [this] { fcmdSilenzia(kInvito); });
  suTap(std::string(kChiedi) + "/cmdSi", [this] { fcmdSiChiedi(); });
  suTap(std::string(kChiedi) + "/cmdNo", [this] { fcmdNoChiedi(); });
  suTap(std::string(kChiedi) + "/cmdSilenzia", [this] { fcmdSilenzia(kChiedi); });
  suTap("addAmico/cmdSendInvito", [this] { fcmdSendInvito(); });
  suTap("addAmico/cmdChiudi", [this] { chiudiAddAmico(); });
  suTap("formRichieste/cmdChiudi", [this] { chiudiRichieste(); });
  const std::string me = host_.utente();
  // mainMenu runs many times in a session, but a second subscription would handle each message
  // twice. The id stays set until logout resets it.
  if (inboxSub_ || !db::isValidKey(me)) return;
  std::weak_ptr<bool> alive = alive_;
  inboxSub_ = db_.subscribe("users/" + me + "/msg", [this, alive](const Snapshot& s) {
    if (!alive.expired()) messaggioInEntrata(s);
  });
}

void Social::logout() {
  db_.unsubscribe(inboxSub_);
  // Without this reset mainMenu would take the inbox for already followed and the next user would
  // get no messages.
  inboxSub_ = SubscriptionId{};
  nascondiDialogo(*invito_);
  nascondiDialogo(*chiedi_);
  mostra("addAmico", false);
  mostra("formRichieste", false);
  svuotaRighe();
  // One empty name is the form an empty friend list has everywhere, the same that splitting ""
  // gives.
  amici = {""};
  richieste.clear();
  // An ask made by the user who leaves must not let an okChiedi through for the next one.
  chiesti_.clear();
}

// ---- messages ------------------------------------------------------------------------------

void Social::sendMsgUtente(const std::string& nome, const std::string& testo) {
  // The name becomes a step of the path, so a string that is no valid key is dropped here without
  // notice to the caller.
  if (!db::isValidKey(nome)) return;
  // The slot holds one message: a new one replaces any that the receiver has not yet taken.
  db_.set("users/" + nome + "/msg", testo);
}

// Takes the message out of the slot, then hands its text to controllaMessaggio. Clearing the slot
// changes the followed value, so this can run again with ""; that call ends at the empty check and
// writes nothing, which keeps the clearing from repeating itself.
void Social::messaggioInEntrata(const Snapshot& msg) {
  if (!msg.exists()) return;
  const std::string me = host_.utente();
  if (!db::isValidKey(me)) return;
  // Whatever arrives is cleared, so that a value that is not a message (a number, a record, an
  // oversize text) never blocks the slot for the messages after it.
  const bool testoValido = msg.toJson().is_string();
  const std::string valore = testoValido ? msg.str() : "";
  if (testoValido && valore.empty()) return;
  db_.set("users/" + me + "/msg", "");
  // A text of 200 bytes is still handled, one of 201 is dropped; by now the slot is already
  // cleared in both cases.
  if (!testoValido || valore.size() > kMaxMessaggio) {
    host_.console("messaggio scartato");
    return;
  }
  host_.console(valore);
  controllaMessaggio(valore);
}

// Splits the text and acts on its kind; an unknown kind falls through without effect. For
// "inv,u1,5000,r1,si,40" the kind is "inv", nome "u1", the time 5000, the room "r1", the table
// flag "si" and the points 40. The split gives at least one field even for "", so f[0] exists.
void Social::controllaMessaggio(const std::string& testo) {
  const std::vector<std::string> f = campiMessaggio(testo);
  const std::string& tipo = f[0];
  // A field the sender left out reads as "", which the number readers turn into nullopt and
  // nomeValido refuses.
  auto campo = [&f](size_t i) -> std::string { return i < f.size() ? f[i] : std::string(); };
  const std::string nome = campo(1);
  // Every kind names a user or a room first; a message whose first field is none is dropped.
  if (!nomeValido(nome)) return;
  if (tipo == "inv") {
    const std::optional<int32_t> t = leggiTempo(campo(2));
    // The room name is held to the rule for user names because fcmdSiInvito puts it into the path
    // "stanza/<name>".
    if (!t || !nomeValido(campo(3))) return;
    // The flag is narrowed to "si" or "no", so anything else counts as "no", and points that are
    // not a whole number count as 0.
    invitoRicevuto(nome, *t, campo(3), campo(4) == "si" ? "si" : "no", leggiIntero(campo(5)).value_or(0));
  } else if (tipo == "ok") {
    host_.console("accettato");
  } else if (tipo == "no") {
    if (RigaAmico* r = riga(nome)) {
      // Cancelled before the button changes frame, so the row's timeout cannot fire later on an
      // invitation already answered.
      r->tTimeout.cancel();
      vaiAFrame(r->vista->getChildByName("invitaAmico"), 4);
    }
  } else if (tipo == "occupato") {
    host_.msgBox(testi::staGiocando(nome));
  } else if (tipo == "chiedi") {
    const std::optional<int32_t> t = leggiTempo(campo(2));
    if (!t) return;
    // The dialog belongs to the room screen, where fcmdSiChiedi can admit the player. At the table
    // only a notification appears, and on other screens the ask is dropped with no answer.
    if (host_.suSchermoStanza()) {
      chiediRicevuto(nome, *t, leggiIntero(campo(3)).value_or(0));
    } else if (host_.alTavolo()) {
      host_.notifica(testi::vuoleGiocare(nome));
    }
  } else if (tipo == "okChiedi") {
    // Only the room of a friend this user asked, while the ask waits: the message names the
    // room, not its sender (the access rules let only a member of that room write it), so any
    // member could otherwise pull the user into the room unasked.
    auto it = chiesti_.find(nome);
    // An answer exactly 30000 ms after the ask is still taken, one at 30001 ms is not. Uptime is
    // used on both ends, so setting the device clock does not stretch the wait.
    if (it == chiesti_.end() || host_.loop().uptimeMs() - it->second > kRichiestaMs) {
      host_.console("okChiedi non richiesto: " + nome);
      return;
    }
    // One ask admits one entry: a repeated okChiedi finds nothing here and is refused until the
    // user asks again.
    chiesti_.erase(it);
    if (host_.suSchermoStanza()) host_.esciDallaStanza();
    host_.entraComeOspite(nome, Json(leggiIntero(campo(2)).value_or(0)), "no");
  } else if (tipo == "pienoChiedi") {
    host_.msgBox(testi::pieno(nome));
  } else if (tipo == "noChiedi") {
    host_.msgBox(testi::rifiutato(nome));
  } else if (tipo == "addamico") {
    host_.msgBox(testi::richiestaAmicizia(nome));
    if (host_.suSchermoAmici() || host_.suSchermoStanza()) controllaRichieste();
  } else if (tipo == "accettato") {
    host_.msgBox(testi::amiciziaAccettata(nome));
    std::weak_ptr<bool> alive = alive_;
    amiciTimer_ = host_.loop().after(1000, [this, alive] {
      if (!alive.expired()) caricaAmici();
    });
  } else if (tipo == "eliminato") {
    host_.msgBox(testi::cancellato(nome));
    // The name goes from the list in memory at once; the stored list is read again a second later.
    amici.erase(std::remove(amici.begin(), amici.end(), nome), amici.end());
    // Removing the last friend must leave {""}, not an empty vector, to keep the form described at
    // the field.
    if (amici.empty()) amici = {""};
    std::weak_ptr<bool> alive = alive_;
    amiciTimer_ = host_.loop().after(1000, [this, alive] {
      if (!alive.expired()) caricaAmici();
    });
  }
}

// The field order must match what controllaMessaggio reads: sender, time, room, table flag,
// points. The trimmed heading serves as the room name that the receiver later looks up.
void Social::invitaAmico(const std::string& nome, const std::string& alTavolo, int64_t punti) {
  sendMsgUtente(nome, "inv," + host_.utente() + "," + std::to_string(tempo32(host_.loop().nowMs())) + "," +
                          ui::trim(host_.intestazione()) + "," + alTavolo + "," + std::to_string(punti));
}

void Social::chiediDiGiocare(const std::string& nome, int64_t monete) {
  // Noted before the message goes out, so a quick answer already finds it. Asking the same friend
  // again restarts the 30 s.
  chiesti_[nome] = host_.loop().uptimeMs();
  sendMsgUtente(nome, "chiedi," + host_.utente() + "," + std::to_string(tempo32(host_.loop().nowMs())) + "," +
                          std::to_string(monete));
}

// ---- the dialogs ---------------------------------------------------------------------------

bool Social::ignorato(const std::string& nome) const {
  return std::find(utentiIgnorati.begin(), utentiIgnorati.end(), nome) != utentiIgnorati.end();
}

// Writes the name and restarts the auto-hide, but does not make the dialog visible: the callers do
// that first, and leave it out for an ignored user.
void Social::mostraDialogo(Dialogo& d, const std::string& nome) {
  testo(d.nome + "/txtUtenteInvitante", ui::toUpper(nome));
  // `startContoInvisibile`: the dialog hides itself 10 s after the latest start.
  d.tT.cancel();
  std::weak_ptr<bool> alive = alive_;
  Dialogo* dp = &d;
  d.tT = host_.loop().after(kAutoHideMs, [this, alive, dp] {
    if (!alive.expired()) nascondiDialogo(*dp);
  });
}

void Social::nascondiDialogo(Dialogo& d) {
  // Each way of closing passes through here, so an old timer cannot close a dialog that is opened
  // later.
  d.tT.cancel();
  mostra(d.nome, false);
}

void Social::invitoRicevuto(const std::string& invitante, int32_t tempo, const std::string& stanza,
                            const std::string& alTavolo, int64_t punti) {
  // At the table the inviter gets "occupato" at once, before the age check, and no dialog or
  // stored invitation changes.
  if (host_.alTavolo()) {
    host_.notifica(testi::tiStaInvitando(invitante));
    sendMsgUtente(invitante, "occupato," + host_.utente());
    return;
  }
  // Sent 10000 ms ago still counts, 10001 ms does not. The time is the sender's clock, so a
  // difference between the two devices shifts this limit.
  if (!fresco(host_.loop().nowMs(), tempo)) return;
  utenteInvitante = invitante;
  stanzaInvitante = stanza;
  tavoloIniziato = alTavolo;
  ptgPrecedente = punti;
  // Frame 2 means that mute is chosen. Back to 1 here, or a choice made for an earlier inviter
  // would mute this one on a No.
  vaiAFrame(std::string(kInvito) + "/cmdSilenzia", 1);
  if (!ignorato(invitante) && !host_.laPartitaStaCominciando()) {
    // The warning shows only inside a room, because a Yes there makes the user leave it.
    mostra(std::string(kInvito) + "/lblAttenzione", host_.suSchermoStanza());
    mostra(kInvito, true);
    host_.vibraTurno();
    host_.suonoInv();
  }
  mostraDialogo(*invito_, invitante);
}

void Social::chiediRicevuto(const std::string& richiedente, int32_t tempo, int64_t monete) {
  // Both checks come before any field changes, so a stale ask leaves the dialog and the last
  // requester as they were.
  if (!fresco(host_.loop().nowMs(), tempo) || host_.laPartitaStaCominciando()) return;
  moneteRichiedente = monete;
  vaiAFrame(std::string(kChiedi) + "/cmdSilenzia", 1);
  if (!ignorato(richiedente)) {
    mostra(kChiedi, true);
    host_.vibraTurno();
    host_.suonoInv();
  }
  utenteRichiedente = richiedente;
  mostraDialogo(*chiedi_, richiedente);
}

// Leaves the current room, then reads the invited room's record; continuaSi decides on the answer.
// The loading indicator set here is taken down as continuaSi begins.
void Social::fcmdSiInvito() {
  const std::string stanza = stanzaInvitante;
  nascondiDialogo(*invito_);
  if (stanza.empty()) return;
  if (host_.suSchermoStanza()) host_.esciDallaStanza();
  host_.mostraLoading(true);
  std::weak_ptr<bool> alive = alive_;
  db_.get("stanza/" + stanza, [this, alive](const Snapshot& record) {
    if (!alive.expired()) continuaSi(record);
  });
}

// Tests in order that the room exists, has not started and has a place, each failure ending with
// its own text. Only then does the inviter get "ok" and the join begin.
void Social::continuaSi(const Snapshot& record) {
  host_.mostraLoading(false);
  nascondiDialogo(*invito_);
  if (!record.exists()) {
    host_.msgBox(testi::kLocaleNonEsiste);
    return;
  }
  const std::string init = record.child("init").str();
  if (init == "s" || init == "w" || !host_.statoAccessibile(record.child("stato").str())) {
    host_.msgBox(testi::kPartitaIniziata);
    return;
  }
  const Snapshot pls = record.child("pls");
  const int64_t giocatori = pls.exists() ? static_cast<int64_t>(pls.numChildren()) : 0;
  // With a maximum of 4, three players let the user in and four do not. A record with no player
  // list counts as 0 players.
  if (giocatori >= record.child("max").asInt()) {
    host_.msgBox(testi::kLocalePieno);
    return;
  }
  sendMsgUtente(utenteInvitante, "ok," + host_.utente());
  const std::string stanza = stanzaInvitante;
  if (tavoloIniziato == "si") {
    host_.entraComeOspite(stanza, Json(ptgPrecedente), "si");
    // The entry also carries the points it brings, once it is there (the join may be decided on
    // a second try, after a first that found the room's maximum changed).
    scriviPuntiIngresso(stanza, ptgPrecedente, 3);
  } else {
    host_.entraComeOspite(stanza, Json("0"), "no");
  }
}

// The condition on "del" holds only once the user's own entry exists, so points are not written
// for a join that failed. A mismatch comes back with the values found and is tried again, three
// attempts in all; an empty result means an outright refusal and ends it.
void Social::scriviPuntiIngresso(const std::string& stanza, int64_t punti, int tentativi) {
  const std::string own = "/pls/" + host_.utente();
  std::weak_ptr<bool> alive = alive_;
  db_.updateIf("stanza/" + stanza, {{own + "/del", "no"}}, {{own + "/ptg", punti}},
               [this, alive, stanza, punti, tentativi](bool applied, const PathValues& found) {
                 if (applied || alive.expired() || found.empty() || tentativi <= 1) return;
                 scriviPuntiIngresso(stanza, punti, tentativi - 1);
               });
}

void Social::fcmdNoInvito() {
  sendMsgUtente(utenteInvitante, "no," + host_.utente());
  nascondiDialogo(*invito_);
  // The mute button by itself only marks a choice; it takes effect here, together with the
  // refusal.
  if (frame(std::string(kInvito) + "/cmdSilenzia") == 2) {
    ignoraUtente(utenteInvitante);
    vaiAFrame(std::string(kInvito) + "/cmdSilenzia", 1);
  }
}

// Answers only from the room screen, with one of three outcomes: "noChiedi" when the match is
// starting, "okChiedi" when there is a place, "pienoChiedi" when there is none. Elsewhere the
// dialog just closes and the requester hears nothing.
void Social::fcmdSiChiedi() {
  const std::string me = host_.utente();
  if (host_.suSchermoStanza()) {
    if (host_.laPartitaStaCominciando()) {
      host_.msgBox(testi::kStaCominciando);
      sendMsgUtente(utenteRichiedente, "noChiedi," + me);
    } else if (static_cast<int>(host_.giocatoriStanza().size()) < host_.maxGiocatori()) {
      // This answer carries the room's heading, not the user's name. The asker accepts it only if
      // that heading equals a name in its chiesti_.
      sendMsgUtente(utenteRichiedente, "okChiedi," + ui::trim(host_.intestazione()) + "," +
                                           std::to_string(host_.puntiCumulativi(utenteRichiedente)));
    } else {
      host_.msgBox(testi::kPienoAccettare);
      sendMsgUtente(utenteRichiedente, "pienoChiedi," + me);
    }
  }
  nascondiDialogo(*chiedi_);
}

void Social::fcmdNoChiedi() {
  sendMsgUtente(utenteRichiedente, "noChiedi," + host_.utente());
  nascondiDialogo(*chiedi_);
  if (frame(std::string(kChiedi) + "/cmdSilenzia") == 2) {
    ignoraUtente(utenteRichiedente);
    vaiAFrame(std::string(kChiedi) + "/cmdSilenzia", 1);
  }
}

// Toggles between frames 1 and 2. The frame is the only record of the choice, which the No
// handlers read.
void Social::fcmdSilenzia(const std::string& dialogo) {
  const std::string name = dialogo + "/cmdSilenzia";
  vaiAFrame(name, frame(name) == 2 ? 1 : 2);
}

void Social::ignoraUtente(const std::string& nome) {
  // A user already ignored gets no second entry and no longer term, so the list and timeOutRic_
  // grow in step, one timer for each name.
  if (nome.empty() || ignorato(nome)) return;
  utentiIgnorati.push_back(nome);
  std::weak_ptr<bool> alive = alive_;
  timeOutRic_.push_back(host_.loop().after(kIgnoraMs, [this, alive] {
    if (!alive.expired()) ripristinaUtente();
  }));
}

// Every term has the same length, so they end in the order they began and the front entry is the
// one now due. Ignore u1 at 0 and u2 at 1 minute: the timer at 10 minutes frees u1, the one at 11
// frees u2. Giving users different terms would break this.
void Social::ripristinaUtente() {
  if (!utentiIgnorati.empty()) utentiIgnorati.erase(utentiIgnorati.begin());
  if (!timeOutRic_.empty()) timeOutRic_.erase(timeOutRic_.begin());
}

}  // namespace tarvola::social
