// Friends and friend requests: the friends screen, the room form of the list, the lamps, the
// invite and ask buttons, deleting, the requests form with its badge, the add-friend form.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "social/lists.h"
#include "social/messages.h"
#include "social/social.h"
#include "ui/find.h"
#include "ui/list_host.h"
#include "ui/text_utils.h"

namespace tarvola::social {

namespace {
// Keeps the friend list, its rows and the friend requests in step with the database. A list is
// read into amici or richieste, and the form for the current screen then builds rows into tamico_,
// each with its own online subscription and timers. Lamp changes reorder the rows and decide which
// buttons show. Deleting, accepting and asking go through cambiaLista, whose callbacks start the
// next change only when the one before could be read. The timers and database callbacks check
// alive_ before touching the object, since they can run after it is gone.
constexpr int kInvitoMs = 12000;
constexpr int kChiediMs = 30000;
constexpr double kGapRighe = 20;

TextField* etichettaRiga(DisplayObject& riga) { return ui::findDeepAs<TextField>(riga, "txtUtente"); }
DisplayObject* parteRiga(DisplayObject& riga, std::string_view nome) { return ui::findDeep(riga, nome); }
// No friends can appear as an empty vector or as one holding a single empty name, so code that
// tests for it must accept both.
bool nessunAmico(const std::vector<std::string>& amici) { return amici.empty() || amici[0].empty(); }
// Rows show names in upper case while lists and paths use lower case, so a name read back from a
// label or a text field has to pass through here.
std::string nomeNormale(std::string_view t) { return ui::toLower(ui::trim(t)); }
}  // namespace

// ---- the rows --------------------------------------------------------------------------------

Social::RigaAmico* Social::riga(const std::string& nome) const {
  for (const auto& r : tamico_) {
    if (r->nome == nome) return r.get();
  }
  return nullptr;
}

std::vector<std::string> Social::nomiRighe() const {
  std::vector<std::string> out;
  for (const auto& r : tamico_) out.push_back(r->nome);
  return out;
}

int Social::lampada(const std::string& nome) const {
  RigaAmico* r = riga(nome);
  // 0 stands for a name without a row; the lamp frames set in these methods start at 1.
  return r ? frame(parteRiga(*r->vista, "ledIsOnline")) : 0;
}

void Social::svuotaRighe() {
  for (auto& r : tamico_) {
    // The subscription and both timers hold a raw pointer to this row, so they must be stopped
    // before tamico_ is cleared, or they would reach a destroyed row.
    db_.unsubscribe(r->oL);
    r->tTimeout.cancel();
    r->visTimer.cancel();
    r->vista->removeFromParent();
  }
  tamico_.clear();
}

void Social::creaRighe(bool stanza) {
  svuotaRighe();
  righeStanza_ = stanza;
  for (const std::string& nome : amici) {
    if (nome.empty()) continue;
    auto r = std::make_unique<RigaAmico>();
    r->nome = nome;
    r->vista = host_.rigaAmico(nome);
    // The callbacks tied here keep the row's address. It stays valid through the move into tamico_
    // and the later swaps in ordinaAmici, because those move the unique_ptr and not the row. The
    // view must already be set, since the buttons are looked up inside it.
    collegaRiga(*r);
    tamico_.push_back(std::move(r));
  }
}

void Social::collegaRiga(RigaAmico& r) {
  RigaAmico* rp = &r;
  suTap(parteRiga(*r.vista, "invitaAmico"), [this, rp] { fcmdInvitaRiga(*rp); });
  suTap(parteRiga(*r.vista, "cmdChiedi"), [this, rp] { fcmdChiediRiga(*rp); });
  suTap(parteRiga(*r.vista, "cmdElimina"), [this, rp] { fcmdEliminaRiga(*rp); });
  std::weak_ptr<bool> alive = alive_;
  r.oL = db_.subscribe("users/" + ui::toLower(r.nome) + "/oL", [this, alive, rp](const Snapshot& oL) {
    if (!alive.expired()) checkOnlineStatus(*rp, oL);
  });
  // A bot's account (a friend list is anybody's to write) takes no invitation and no request to
  // play: its row offers neither.
  const std::string nome = r.nome;
  db_.get("users/" + ui::toLower(nome) + "/bot", [this, alive, nome](const Snapshot& bot) {
    if (alive.expired() || bot.str() != "si") return;
    RigaAmico* riga = this->riga(nome);
    if (!riga) return;
    riga->bot = true;
    for (const char* b : {"invitaAmico", "cmdChiedi"}) {
      if (DisplayObject* o = parteRiga(*riga->vista, b)) o->visible = false;
    }
  });
}

void Social::checkOnlineStatus(RigaAmico& r, const Snapshot& oL) {
  DisplayObject* led = parteRiga(*r.vista, "ledIsOnline");
  // A missing "t" is passed on as 0.
  if (!host_.online(oL.child("t").exists() ? oL.child("t").asInt() : 0)) {
    vaiAFrame(led, 1);
    if (DisplayObject* ask = parteRiga(*r.vista, "cmdChiedi")) ask->visible = false;
  } else {
    // The stored state is forced into the lamp's frames 1 to 4, so 0 becomes 1 and 7 becomes 4.
    // The lamp must be set before checkVisChiediGiocare, which reads its frame.
    vaiAFrame(led, static_cast<int>(std::clamp<int64_t>(oL.child("st").asInt(), 1, 4)));
    checkVisChiediGiocare(r);
  }
  // Sorting swaps the pointers in tamico_, so the reference r still names the same friend
  // afterwards.
  if (host_.suSchermoAmici() || host_.suSchermoStanza()) ordinaAmici();
  r.statoLed = frame(led);
}

void Social::checkVisChiediGiocare(RigaAmico& r) {
  DisplayObject* ask = parteRiga(*r.vista, "cmdChiedi");
  DisplayObject* del = parteRiga(*r.vista, "cmdElimina");
  if (!ask) return;
  if (r.bot) {
    ask->visible = false;
    return;
  }
  const int led = frame(parteRiga(*r.vista, "ledIsOnline"));
  ask->visible = (led == 3 || led == 4) && host_.suSchermoAmici() && !righeStanza_ && !(del && del->visible);
}

void Social::ordinaAmici() {
  std::vector<double> ys;
  // The positions are noted in the current order, then handed out again after the sort, highest
  // lamp frame first. Lamps 1, 3, 4 at y 0, 50, 100 end as 4, 3, 1 at the same three heights. The
  // rows therefore need their places in the list before this runs.
  for (const auto& r : tamico_) ys.push_back(r->vista->y);
  // Writing i + 1 < size() rather than i < size() - 1 avoids the unsigned wrap-around when there
  // are no rows.
  for (size_t i = 0; i + 1 < tamico_.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < tamico_.size(); ++j) {
      if (frame(parteRiga(*tamico_[j]->vista, "ledIsOnline")) > frame(parteRiga(*tamico_[best]->vista, "ledIsOnline"))) {
        best = j;
      }
    }
    std::swap(tamico_[i], tamico_[best]);
  }
  for (size_t i = 0; i < tamico_.size(); ++i) tamico_[i]->vista->y = ys[i];
}

// ---- building the lists ------------------------------------------------------------------------

void Social::caricaAmici() {
  const std::string me = host_.utente();
  if (!db::isValidKey(me)) return;
  std::weak_ptr<bool> alive = alive_;
  db_.get("users/" + me + "/amici", [this, alive](const Snapshot& v) {
    if (!alive.expired()) continuacaricaAmici(v);
  });
}

void Social::continuacaricaAmici(const Snapshot& value) {
  // A missing value is treated as a failed read and leaves amici as it was, while an existing but
  // empty string really means that no friends are left.
  if (!value.exists()) {
    host_.console("errore");
    return;
  }
  if (value.str().empty()) {
    host_.console("nessun amico");
    // The last friend gone: the list shows it (rather than a friend who is none any more).
    amici = {""};
  } else {
    amici = normalizza(value.str());
  }
  ricostruisci();
  mostra("cmdAddAmico", true);
}

void Social::ricostruisci() {
  // On any other screen nothing is rebuilt; amici is already up to date and is used when one of
  // the two lists is next set up.
  if (host_.suSchermoAmici()) setInterfacciaAmici();
  else if (host_.suSchermoStanza()) setInterfacciaAmiciStanza();
}

void Social::setInterfacciaAmici() {
  auto* list = dynamic_cast<ui::ListHost*>(c("scrollerAmici"));
  if (!list) return;
  mostra("scrollerAmici/vuoto", nessunAmico(amici));
  if (nessunAmico(amici)) {
    // The rows go first so that their subscriptions and timers stop along with the display.
    svuotaRighe();
    list->clearRows();
    host_.msgBox(testi::kListaVuota);
    return;
  }
  // The rows are made again when the friends changed (not only their count), so that no row
  // shows a name that is no longer a friend.
  std::vector<std::string> nomi;
  for (const std::string& a : amici) {
    if (!a.empty()) nomi.push_back(a);
  }
  // The rows stand in lamp order, so their names are sorted before the comparison. A match
  // therefore needs amici to be in sorted order too; if it is not, the rows are simply made again.
  // Rows in room form are replaced even when the names agree.
  std::vector<std::string> visti = nomiRighe();
  std::sort(visti.begin(), visti.end());
  if (visti != nomi || righeStanza_) creaRighe(false);
  list->clearRows();
  std::weak_ptr<bool> alive = alive_;
  for (size_t i = 0; i < tamico_.size(); ++i) {
    RigaAmico& r = *tamico_[i];
    if (TextField* t = etichettaRiga(*r.vista)) t->setText(ui::toUpper(r.nome));
    if (DisplayObject* inv = parteRiga(*r.vista, "invitaAmico")) inv->visible = false;
    if (DisplayObject* sfn = parteRiga(*r.vista, "sfn")) sfn->alpha = 1;
    r.vista->removeFromParent();
    r.vista->x = 0;
    list->addRow(r.vista, i == 0 ? 0 : kGapRighe);
    RigaAmico* rp = &r;
    // The row may be kept from an earlier call, so its pending check is cancelled and only the
    // newest one runs. svuotaRighe cancels it if the row goes away first.
    r.visTimer.cancel();
    r.visTimer = host_.loop().after(100, [this, alive, rp] {
      if (!alive.expired()) checkVisChiediGiocare(*rp);
    });
  }
  // This has to follow the loop, because it redistributes the y positions the rows hold once all
  // of them are in the list.
  ordinaAmici();
}

void Social::setInterfacciaAmiciStanza() {
  auto* list = dynamic_cast<ui::ListHost*>(c("scrollerAmici"));
  if (!list) return;
  creaRighe(true);
  list->clearRows();
  mostra("scrollerAmici/vuoto", tamico_.empty());
  for (auto& r : tamico_) {
    if (TextField* t = etichettaRiga(*r->vista)) t->setText(ui::toUpper(r->nome));
    if (DisplayObject* inv = parteRiga(*r->vista, "invitaAmico")) inv->visible = !r->bot;
    if (DisplayObject* ask = parteRiga(*r->vista, "cmdChiedi")) ask->visible = false;
    if (DisplayObject* sfn = parteRiga(*r->vista, "sfn")) sfn->alpha = 0;
    r->vista->x = 0;
    list->addRow(r->vista, 0);
  }
  giocatoriStanzaCambiati(host_.giocatoriStanza());
}

void Social::giocatoriStanzaCambiati(const std::vector<std::string>& giocatori) {
  if (!righeStanza_) return;
  for (auto& r : tamico_) {
    DisplayObject* inv = parteRiga(*r->vista, "invitaAmico");
    if (std::find(giocatori.begin(), giocatori.end(), r->nome) != giocatori.end()) {
      // A friend in the room no longer needs the invite timeout, and frame 3 also blocks further
      // taps in fcmdInvitaRiga.
      r->tTimeout.cancel();
      vaiAFrame(inv, 3);
      vaiAFrame(parteRiga(*r->vista, "ledIsOnline"), 3);
    } else if (frame(inv) == 3) {
      vaiAFrame(inv, 1);
    }
  }
  ordinaAmici();
}

void Social::mostraAmiciStanza() {
  controllaRichieste();
  ordinaAmici();
}

// ---- the rows' buttons ---------------------------------------------------------------------------

void Social::fcmdInvitaRiga(RigaAmico& r) {
  DisplayObject* inv = parteRiga(*r.vista, "invitaAmico");
  const int f = frame(inv);
  if (r.bot || (f != 1 && f != 4) || ui::tapEndsDrag(*r.vista)) return;
  vaiAFrame(inv, 2);
  if (host_.tavoloIniziato()) invitaAmico(r.nome, "si", host_.puntiCumulativi(r.nome));
  else invitaAmico(r.nome, "no");
  r.tTimeout.cancel();
  std::weak_ptr<bool> alive = alive_;
  RigaAmico* rp = &r;
  r.tTimeout = host_.loop().after(kInvitoMs, [alive, rp] {
    if (alive.expired()) return;
    DisplayObject* b = parteRiga(*rp->vista, "invitaAmico");
    if (frame(b) == 2) vaiAFrame(b, 1);
  });
}

void Social::fcmdChiediRiga(RigaAmico& r) {
  DisplayObject* ask = parteRiga(*r.vista, "cmdChiedi");
  const int f = frame(ask);
  if (r.bot || (f != 1 && f != 4) || ui::tapEndsDrag(*r.vista)) return;
  vaiAFrame(ask, 2);
  if (!host_.alTavolo()) chiediDiGiocare(r.nome, host_.monete());
  r.tTimeout.cancel();
  std::weak_ptr<bool> alive = alive_;
  RigaAmico* rp = &r;
  r.tTimeout = host_.loop().after(kChiediMs, [alive, rp] {
    if (!alive.expired()) vaiAFrame(parteRiga(*rp->vista, "cmdChiedi"), 1);
  });
  if (frame(parteRiga(*r.vista, "ledIsOnline")) == 4) host_.msgBox(testi::inGioco(r.nome));
}

void Social::fcmdEliminaRiga(RigaAmico& r) {
  const std::string me = host_.utente();
  // The name is copied because the row may be destroyed before the database answers; the last
  // callback finds the row again by name.
  const std::string amico = r.nome;
  std::weak_ptr<bool> alive = alive_;
  cambiaLista(db_, "users/" + me + "/amici",
              [amico](const std::optional<std::string>& v) -> std::optional<std::string> {
                // Returning nullopt leaves the stored value untouched, so a missing list is not
                // created by a delete.
                if (!v) return std::nullopt;
                return senza(*v, amico);
              },
              [this, alive, me, amico](EsitoLista e) {
                if (alive.expired()) return;
                if (!e.letto) {
                  host_.console("errore richieste");
                  return;
                }
                // The friend's own list changes only after the user's list could be read, and the
                // local list only after both. A failure in between therefore leaves amici and the
                // row as they were.
                cambiaLista(db_, "users/" + amico + "/amici",
                            [me](const std::optional<std::string>& v) -> std::optional<std::string> {
                              if (!v) return std::nullopt;
                              return senza(*v, me);
                            },
                            [this, alive, me, amico](EsitoLista e2) {
                              if (alive.expired()) return;
                              if (!e2.letto) {
                                host_.console("errore richieste");
                                return;
                              }
                              amici.erase(std::remove(amici.begin(), amici.end(), amico), amici.end());
                              // The vector is kept in its one-empty-name form, the same one
                              // continuacaricaAmici uses for no friends.
                              if (amici.empty()) amici = {""};
                              sendMsgUtente(amico, "eliminato," + me);
                              // The row stays on screen with a suffix instead of vanishing. It is
                              // replaced when setInterfacciaAmici next finds that the names differ
                              // from amici.
                              if (RigaAmico* rr = riga(amico)) {
                                if (TextField* t = etichettaRiga(*rr->vista)) t->setText(t->text() + testi::kSuffissoEliminato);
                                if (DisplayObject* del = parteRiga(*rr->vista, "cmdElimina")) del->visible = false;
                              }
                            });
              });
}

void Social::fcmdModificaAmici() {
  // Frame 2 means that delete mode is on, so the button's own frame is the only record of the
  // mode.
  const bool accendi = frame("cmdModifica") != 2;
  vaiAFrame("cmdModifica", accendi ? 2 : 1);
  for (auto& r : tamico_) {
    // The delete button changes first, because checkVisChiediGiocare below reads its visibility;
    // in the other order the ask buttons would stay hidden on leaving the mode.
    if (DisplayObject* del = parteRiga(*r->vista, "cmdElimina")) del->visible = accendi;
    if (accendi) {
      if (DisplayObject* ask = parteRiga(*r->vista, "cmdChiedi")) ask->visible = false;
    } else {
      checkVisChiediGiocare(*r);
    }
  }
}

// ---- the friends screen --------------------------------------------------------------------------

void Social::setUpAmici() {
  // The room flag survives only if there are rows to go with it, and then makes
  // setInterfacciaAmici rebuild them in the friends form.
  righeStanza_ = righeStanza_ && !tamico_.empty();
  setInterfacciaAmici();
  suTap("cmdAddAmico", [this] { fcmdAddAmico(); });
  suTap("cmdRichieste", [this] { fcmdRichieste(); });
  suTap("cmdIndietro", [this] { tornaAMainMenuDaAmici(); });
  suTap("cmdModifica", [this] { fcmdModificaAmici(); });
  vaiAFrame("cmdModifica", 1);
  controllaRichieste();
}

void Social::tornaAMainMenuDaAmici() {
  // With the requests form open, the first tap only closes it, and a second one leaves the screen.
  if (visibile("formRichieste")) {
    mostra("formRichieste", false);
    return;
  }
  host_.vaiAlMainMenu();
}

// ---- requests ------------------------------------------------------------------------------------

void Social::badge(int n) {
  DisplayObject* b = c("cmdRichieste/txtRichieste");
  if (!b) return;
  b->visible = n > 0;
  testo("cmdRichieste/txtRichieste", std::to_string(n));
}

void Social::controllaRichieste() {
  auto* list = dynamic_cast<ui::ListHost*>(c("scrollerRichieste"));
  if (list) list->clearRows();
  const std::string me = host_.utente();
  if (!db::isValidKey(me)) return;
  std::weak_ptr<bool> alive = alive_;
  db_.get("users/" + me + "/richieste", [this, alive](const Snapshot& v) {
    if (alive.expired()) return;
    // A missing value leaves richieste and the badge as they were, whereas an empty string resets
    // both.
    if (!v.exists()) {
      host_.console("errore richieste");
      return;
    }
    if (v.str().empty()) {
      richieste.clear();
      badge(0);
      return;
    }
    richieste.clear();
    for (const std::string& n : dividi(v.str())) {
      // Blank and repeated names are skipped, so the entries "anna", "" and "anna" give one row
      // and a badge of 1.
      if (!n.empty() && std::find(richieste.begin(), richieste.end(), n) == richieste.end()) richieste.push_back(n);
    }
    // The badge is set before the list is looked up, so it is also right on a screen that has no
    // scrollerRichieste.
    badge(static_cast<int>(richieste.size()));
    auto* l = dynamic_cast<ui::ListHost*>(c("scrollerRichieste"));
    if (!l) return;
    // The list is cleared again because two reads can overlap: both clear it at the start, and
    // without this each would add its own rows.
    l->clearRows();
    for (const std::string& n : richieste) {
      std::shared_ptr<DisplayObject> r = host_.rigaRichiesta(n);
      // The handlers sit on buttons inside the row, so a strong pointer in them would let the row
      // keep itself alive. The weak one does nothing once the row is gone.
      std::weak_ptr<DisplayObject> wr = r;
      suTap(parteRiga(*r, "cmdAccetta"), [this, wr] {
        if (auto rr = wr.lock()) fcmdAccetta(rr);
      });
      suTap(parteRiga(*r, "cmdRifiuta"), [this, wr] {
        if (auto rr = wr.lock()) fcmdRifiuta(rr);
      });
      l->addRow(r);
    }
  });
}

void Social::fcmdRichieste() {
  const DisplayObject* b = c("cmdRichieste/txtRichieste");
  // The count is read back from the badge, so a hidden badge means 0 whatever its text says.
  const int n = b && b->visible ? std::atoi(testo("cmdRichieste/txtRichieste").c_str()) : 0;
  if (n > 0) {
    controllaRichieste();
    mostra("formRichieste", true);
  } else {
    host_.msgBox(testi::kNessunaRichiesta);
  }
}

void Social::chiudiRichieste() {
  mostra("formRichieste", false);
  // Reading the list again removes the rows already answered and corrects the badge.
  controllaRichieste();
}

namespace {
void nascondiBottoniRichiesta(DisplayObject& riga) {
  for (const char* n : {"cmdAccetta", "cmdRifiuta"}) {
    if (DisplayObject* b = parteRiga(riga, n)) b->visible = false;
  }
}
void aggiungiAlNomeRiga(DisplayObject& riga, const std::string& suffisso) {
  if (TextField* t = etichettaRiga(riga)) t->setText(t->text() + suffisso);
}
}  // namespace

void Social::fcmdRifiuta(const std::shared_ptr<DisplayObject>& r) {
  // The buttons go at once, so a second tap cannot answer the same request while the change is
  // pending.
  nascondiBottoniRichiesta(*r);
  TextField* t = etichettaRiga(*r);
  // The name comes from the label, so it must be read before aggiungiAlNomeRiga adds a suffix to
  // that label.
  const std::string nome = nomeNormale(t ? t->text() : "");
  const std::string me = host_.utente();
  host_.mostraLoading(true);
  std::weak_ptr<bool> alive = alive_;
  cambiaLista(db_, "users/" + me + "/richieste",
              [nome](const std::optional<std::string>& v) -> std::optional<std::string> {
                if (!v) return std::nullopt;
                return senza(*v, nome);
              },
              [this, alive, r](EsitoLista e) {
                if (alive.expired()) return;
                if (!e.letto) host_.console("errore richieste");
                else aggiungiAlNomeRiga(*r, testi::kSuffissoRifiutato);
                // The loading sign goes after 1 s whether or not the list could be read. The
                // captured r keeps the row alive until this callback, even if the list was cleared
                // meanwhile.
                amiciTimer_ = host_.loop().after(1000, [this, alive] {
                  if (!alive.expired()) host_.mostraLoading(false);
                });
              });
}

void Social::fcmdAccetta(const std::shared_ptr<DisplayObject>& r) {
  host_.mostraLoading(true);
  nascondiBottoniRichiesta(*r);
  TextField* t = etichettaRiga(*r);
  const std::string nome = nomeNormale(t ? t->text() : "");
  const std::string me = host_.utente();
  std::weak_ptr<bool> alive = alive_;
  auto chiudi = [this, alive] {
    amiciTimer_ = host_.loop().after(1000, [this, alive] {
      if (!alive.expired()) host_.mostraLoading(false);
    });
  };
  // The name is about to become part of a path; if it is no valid key, nothing is written and only
  // the loading sign is taken down.
  if (!db::isValidKey(nome)) {
    chiudi();
    return;
  }
  auto aggiungi = [](const std::string& chi) {
    return [chi](const std::optional<std::string>& v) -> std::optional<std::string> {
      // A name already present causes no write, but the list still counts as read, so the chain of
      // changes goes on. This lets an accept be repeated without doubling the name.
      if (!v || contiene(*v, chi)) return std::nullopt;
      return con(*v, chi);
    };
  };
  // Three changes run in order: the request leaves the user's list, the name joins the user's
  // friends, then the user joins the other's friends. Each waits for the one before, and a list
  // that cannot be read ends the chain.
  cambiaLista(
      db_, "users/" + me + "/richieste",
      [nome](const std::optional<std::string>& v) -> std::optional<std::string> {
        if (!v) return std::nullopt;
        return senza(*v, nome);
      },
      [=, this](EsitoLista e) {
        if (alive.expired()) return;
        if (!e.letto) {
          host_.console("errore richieste");
          host_.mostraLoading(false);
          return;
        }
        cambiaLista(db_, "users/" + me + "/amici", aggiungi(nome), [=, this](EsitoLista e2) {
          if (alive.expired()) return;
          if (!e2.letto) {
            host_.mostraLoading(false);
            return;
          }
          cambiaLista(db_, "users/" + nome + "/amici", aggiungi(me), [=, this](EsitoLista e3) {
            if (alive.expired()) return;
            if (e3.letto) {
              if (std::find(amici.begin(), amici.end(), nome) == amici.end()) {
                // The lone empty name is overwritten, so {""} plus "anna" becomes {"anna"} and not
                // {"", "anna"}.
                if (nessunAmico(amici) && amici.size() == 1) amici[0] = nome;
                else amici.push_back(nome);
                // Sorted order is what setInterfacciaAmici compares the row names against.
                std::sort(amici.begin(), amici.end());
              }
              sendMsgUtente(nome, "accettato," + me);
              aggiungiAlNomeRiga(*r, testi::kSuffissoAccettato);
              ricostruisci();
            }
            // This runs even when the third list could not be read, so the loading sign does not
            // stay up.
            chiudi();
          });
        });
      });
}

// ---- the add-friend form -------------------------------------------------------------------------

void Social::fcmdAddAmico() { mostra("addAmico", true); }

void Social::chiudiAddAmico() {
  testo("addAmico/txtUtente", "");
  mostra("addAmico", false);
}

void Social::inviaRichiestaAmicizia(const std::string& nome) {
  // fcmdSendInvito takes its name from the text field, so the field is filled first and both ways
  // of asking go through the same checks.
  testo("addAmico/txtUtente", nome);
  fcmdSendInvito();
}

void Social::fcmdSendInvito() {
  const std::string nome = nomeNormale(testo("addAmico/txtUtente"));
  testo("addAmico/txtUtente", nome);
  const std::string me = host_.utente();
  if (nome.empty() || nome == me || !db::isValidKey(nome)) {
    host_.msgBox(testi::kNomeNonValido);
    return;
  }
  // This check and the next use the lists already in memory, so they answer without touching the
  // database and are only as fresh as the last load.
  if (std::find(amici.begin(), amici.end(), nome) != amici.end()) {
    host_.msgBox(testi::giaAmico(nome));
    testo("addAmico/txtUtente", "");
    return;
  }
  if (std::find(richieste.begin(), richieste.end(), nome) != richieste.end()) {
    host_.msgBox(testi::richiestaDa(nome));
    testo("addAmico/txtUtente", "");
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  cambiaLista(db_, "users/" + nome + "/richieste",
              [me](const std::optional<std::string>& v) -> std::optional<std::string> {
                if (!v || contiene(*v, me)) return std::nullopt;
                return con(*v, me);
              },
              [this, alive, me, nome](EsitoLista e) {
                if (alive.expired()) return;
                // Without a readable request list the user counts as not found, and the form stays
                // open so the name can be corrected.
                if (!e.letto) {
                  host_.console(testi::kUtenteNonTrovato);
                  host_.msgBox(testi::kUtenteNonTrovato);
                  return;
                }
                // No write with the name already in the list means an earlier request is still
                // waiting. No write without it is an error, and that branch returns with the form
                // still open.
                if (!e.scritto && contiene(*e.letto, me)) {
                  host_.console("richiestaGiaMandata");
                  host_.msgBox(testi::kGiaInviata);
                } else if (!e.scritto) {
                  host_.console("errore richieste");
                  return;
                } else {
                  host_.console("invito inviato!");
                  // letto is the list as it was before the addition, which is why it can be empty
                  // here: it then held no other request.
                  host_.msgBox(e.letto->empty() ? testi::kInvitoInviatoConSuccesso : testi::kInvitoInviato);
                  sendMsgUtente(nome, "addamico," + me);
                }
                chiudiAddAmico();
              });
}

}  // namespace tarvola::social
