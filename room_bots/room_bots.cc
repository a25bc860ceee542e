#include "room_bots/room_bots.h"

#include <algorithm>

#include "ui/text_utils.h"

namespace tarvola::room_bots {

namespace {
// The screens a bot passes through (the App's fixed numbers; the table is 15 and above).
constexpr int kLogin = 1, kRegistrazione = 2, kMainMenu = 3, kStanza = 5;
// A join that has not reached the room screen by then was lost (a refusal shows a message first).
constexpr int64_t kIngressoMaxMs = 20000;
constexpr int kRighe = 8;
constexpr int kLunghezzaPassword = 20;
const char kAlfabeto[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

constexpr double kSpazioBadge = 12, kBadgeMaxX = 400;

std::string riga(int j, std::string_view parte) { return "g" + std::to_string(j) + "/" + std::string(parte); }
}  // namespace

struct RoomBots::Posto {
  enum class Fase { Accesso, Ingresso, Stanza, Uscita, Finito };
  int indice = 0;                 // 1..7: the place's stored account and device credential
  std::unique_ptr<BotApp> app;
  std::unique_ptr<bot::BotPlayer> giocatore;
  Fase fase = Fase::Accesso;
  std::string nome;               // the account's name once signed in
  int tentativo = 0;              // names tried by registration (a taken one moves on)
  bool registrazioneInviata = false;
  bool uscitaChiesta = false;     // the back button was tapped on the way out
  int pensaMs = 0;
  int64_t prontoDa = -1;          // when the ready toggle was first seen waiting
  int64_t ingressoDa = 0;         // when the join was asked
  std::mt19937 engine;
};

RoomBots::RoomBots(RoomBotsHost& host, RoomBotsSettings settings) : host_(host), settings_(settings) {}

RoomBots::~RoomBots() {
  *alive_ = false;
  passo_.cancel();
  // The players tap their Apps: they go first.
  for (auto& p : posti_) p->giocatore.reset();
  posti_.clear();
}

// ---- the room screen -----------------------------------------------------------------------------

void RoomBots::setUpStanza() {
  if (auto* add = dynamic_cast<Button*>(host_.control("postoLibero/cmdAggiungiBot"))) {
    add->onTap = [this](Button&) { fcmdAggiungiBot(); };
  }
  for (int j = 0; j < kRighe; ++j) {
    if (auto* b = dynamic_cast<Button*>(host_.control(riga(j, "cmdTogliBot")))) {
      b->onTap = [this, j](Button&) { fcmdTogliBot(j); };
    }
  }
  // The edit mode shows the kick on every row; the host's bots keep their own remove button.
  if (auto* edit = dynamic_cast<Button*>(host_.control("cmdModifica"))) {
    auto prima = edit->onTap;
    std::weak_ptr<bool> alive = alive_;
    edit->onTap = [this, alive, prima](Button& b) {
      if (prima) prima(b);
      if (!alive.expired()) aggiornaRighe();
    };
  }
  aggiornaRighe();
  avviaPasso();
}

void RoomBots::righeAggiornate() { aggiornaRighe(); }

bool RoomBots::eBot(const std::string& nome) {
  if (nome.empty()) return false;
  for (const auto& p : posti_) {
    if (p->nome == nome) return true;
  }
  auto it = botNoti_.find(nome);
  if (it != botNoti_.end()) return it->second;
  // Looked up once; the row shows as a person's until the answer comes.
  botNoti_[nome] = false;
  std::weak_ptr<bool> alive = alive_;
  host_.database().get("users/" + nome + "/bot", [this, alive, nome](const Snapshot& s) {
    if (alive.expired()) return;
    botNoti_[nome] = s.str() == "si";
    if (botNoti_[nome]) aggiornaRighe();
  });
  return false;
}

void RoomBots::aggiornaRighe() {
  if (!host_.suSchermoStanza()) return;
  const bool proprietario = host_.proprietario();
  const bool inCorso = host_.partitaInCorso();
  const std::vector<std::string> membri = host_.giocatori();
  const int n = static_cast<int>(membri.size());
  for (int j = 0; j < kRighe; ++j) {
    DisplayObject* g = host_.control("g" + std::to_string(j));
    const std::string nome = j < n ? membri[static_cast<size_t>(j)] : "";
    const bool bot = g && g->visible && eBot(nome);
    bool mio = false;
    for (const auto& p : posti_) mio = mio || (bot && p->nome == nome && p->fase != Posto::Fase::Uscita);
    if (DisplayObject* badge = host_.control(riga(j, "bot"))) {
      badge->visible = bot;
      // Just after the name, however long it is.
      if (auto* t = dynamic_cast<TextField*>(host_.control(riga(j, "txtUtente"))); t && bot) {
        badge->x = std::min(t->x + t->textWidth() + kSpazioBadge, kBadgeMaxX);
      }
    }
    // Nobody sends a bot a friend request; the host removes his own bots with their own button
    // (the edit mode's kick would sit beside it).
    if (DisplayObject* amico = host_.control(riga(j, "cmdAggiungi")); amico && bot) amico->visible = false;
    if (DisplayObject* kick = host_.control(riga(j, "cmdElimina")); kick && mio) kick->visible = false;
    if (DisplayObject* togli = host_.control(riga(j, "cmdTogliBot"))) togli->visible = proprietario && mio && !inCorso;
  }
  // The free place: the row after the members', while the room has room for one more (the bots
  // still on their way count as members).
  int inArrivo = 0;
  for (const auto& p : posti_) {
    const bool arrivato = std::find(membri.begin(), membri.end(), p->nome) != membri.end();
    if (!arrivato && (p->fase == Posto::Fase::Accesso || p->fase == Posto::Fase::Ingresso)) ++inArrivo;
  }
  DisplayObject* libero = host_.control("postoLibero");
  if (!libero) return;
  const int occupati = n + inArrivo;
  const bool mostra = proprietario && !inCorso && host_.puoCreareBot() && occupati < std::min(host_.massimo(), kRighe) &&
                      static_cast<int>(posti_.size()) < kPosti;
  libero->visible = mostra;
  if (mostra) {
    if (DisplayObject* posto = host_.control("g" + std::to_string(occupati))) libero->y = posto->y;
  }
}

// ---- adding and removing -----------------------------------------------------------------------

std::string RoomBots::nomeRicordato(int indice) const {
  const Json tutti = host_.store().get(kChiaveStore).value_or(Json());
  const std::string k = std::to_string(indice);
  if (!tutti.is_object() || !tutti.contains(k) || !tutti[k].is_string()) return "";
  return tutti[k].get<std::string>();
}

void RoomBots::ricorda(const Posto& p) {
  Json tutti = host_.store().get(kChiaveStore).value_or(Json::object());
  if (!tutti.is_object()) tutti = Json::object();
  const std::string k = std::to_string(p.indice);
  if (tutti.contains(k) && tutti[k] == p.nome) return;
  tutti[k] = p.nome;
  host_.store().set(kChiaveStore, tutti);
  host_.store().flush();
}

std::string RoomBots::candidato(const Posto& p) const {
  // The host's name, "bot" and the place; a name somebody else took gets a letter after it.
  std::string nome = ui::toLower(ui::trim(host_.stanza())) + "bot" + std::to_string(p.indice);
  if (p.tentativo > 0) nome += static_cast<char>('a' + (p.tentativo - 1) % 26);
  return nome;
}

void RoomBots::fcmdAggiungiBot() {
  if (!host_.proprietario() || host_.partitaInCorso() || !host_.puoCreareBot()) return;
  DisplayObject* libero = host_.control("postoLibero");
  if (!libero || !libero->visible) return;
  // The first place with no bot in it.
  int indice = 0;
  for (int k = 1; k <= kPosti && indice == 0; ++k) {
    bool preso = false;
    for (const auto& p : posti_) preso = preso || p->indice == k;
    if (!preso) indice = k;
  }
  if (indice == 0) return;
  auto p = std::make_unique<Posto>();
  p->indice = indice;
  p->engine.seed(static_cast<uint32_t>(host_.random() * 4294967295.0));
  const int ampiezza = std::max(0, settings_.pensaMaxMs - settings_.pensaMinMs);
  p->pensaMs = settings_.pensaMinMs + (ampiezza > 0 ? static_cast<int>(p->engine() % static_cast<uint32_t>(ampiezza + 1)) : 0);
  const std::string ricordato = nomeRicordato(indice);
  p->app = host_.creaBot(indice, ricordato);
  if (!p->app) return;
  p->giocatore = std::make_unique<bot::BotPlayer>(
      p->app->giocatore(), bot::BotSettings{.seed = static_cast<uint32_t>(p->engine()),
                                            .pensaMs = settings_.pensaMinMs,
                                            .pensaMaxMs = settings_.pensaMaxMs});
  p->giocatore->avvia();
  host_.console("bot al posto " + std::to_string(indice) + (ricordato.empty() ? " (nuovo)" : ": " + ricordato));
  posti_.push_back(std::move(p));
  aggiornaRighe();
  avviaPasso();
}

void RoomBots::fcmdTogliBot(int j) {
  const std::vector<std::string> membri = host_.giocatori();
  if (j < 0 || j >= static_cast<int>(membri.size()) || !host_.proprietario() || host_.partitaInCorso()) return;
  const std::string nome = membri[static_cast<size_t>(j)];
  for (auto& p : posti_) {
    if (p->nome == nome && p->fase != Posto::Fase::Finito) p->fase = Posto::Fase::Uscita;
  }
  aggiornaRighe();
}

void RoomBots::mainMenu() {
  for (auto& p : posti_) {
    if (p->fase != Posto::Fase::Finito) p->fase = Posto::Fase::Uscita;
  }
  avviaPasso();
}

void RoomBots::chiudi() {
  passo_.cancel();
  for (auto& p : posti_) {
    p->giocatore.reset();
    p->app->chiudi();
  }
  posti_.clear();
}

// ---- looking after the seats ---------------------------------------------------------------------

void RoomBots::avviaPasso() {
  if (passo_.active()) return;
  std::weak_ptr<bool> alive = alive_;
  passo_ = host_.loop().every(kPassoMs, [this, alive] {
    if (!alive.expired()) passo();
  });
}

void RoomBots::passo() {
  // A seat that is done goes here, outside its own App's handlers.
  for (auto it = posti_.begin(); it != posti_.end();) {
    if ((*it)->fase != Posto::Fase::Finito) {
      ++it;
      continue;
    }
    (*it)->giocatore.reset();
    (*it)->app->chiudi();
    it = posti_.erase(it);
  }
  for (auto& p : posti_) guida(*p);
  aggiornaRighe();
  if (posti_.empty() && !host_.suSchermoStanza()) passo_.cancel();
}

void RoomBots::guida(Posto& p) {
  BotApp& a = *p.app;
  // On the way out nothing needs reading but on the room screen (whose back button a box covers).
  if (p.fase == Posto::Fase::Uscita && a.schermata() != kStanza) return uscita(p);
  const std::string messaggio = a.messaggio();
  if (!messaggio.empty()) {
    // What a person would read and close: a taken name moves registration to the next one; a
    // login gone with its credential starts a new account.
    const BotApp::Avviso avviso = a.avviso();
    if (p.fase == Posto::Fase::Accesso && avviso == BotApp::Avviso::NomePreso) {
      ++p.tentativo;
      p.registrazioneInviata = false;
    } else if (p.fase == Posto::Fase::Accesso && avviso == BotApp::Avviso::AccessoScaduto) {
      host_.console("bot al posto " + std::to_string(p.indice) + ": accesso scaduto, nuovo account");
      p.tentativo = std::max(p.tentativo, 1);
      p.registrazioneInviata = false;
    } else if (p.fase == Posto::Fase::Ingresso) {
      // Refused at the door (full, closed, the game started).
      host_.console("bot " + p.nome + ": " + messaggio);
      p.fase = Posto::Fase::Finito;
    }
    a.chiudiMessaggio();
    return;
  }
  switch (p.fase) {
    case Posto::Fase::Accesso: return accesso(p);
    case Posto::Fase::Ingresso:
    case Posto::Fase::Stanza: return inStanza(p);
    case Posto::Fase::Uscita: return uscita(p);
    case Posto::Fase::Finito: return;
  }
}

void RoomBots::accesso(Posto& p) {
  BotApp& a = *p.app;
  switch (a.schermata()) {
    case kLogin:
      a.tocca("cmdRegistrazione");
      return;
    case kRegistrazione: {
      if (p.registrazioneInviata) return;
      // A password nobody keeps (the login stays with the connection's device credential), from
      // the system's random source: the bot's seed, which tests fix, must not give it away.
      std::random_device caso;
      std::uniform_int_distribution<size_t> lettera(0, sizeof(kAlfabeto) - 2);
      std::string password;
      for (int i = 0; i < kLunghezzaPassword; ++i) password += kAlfabeto[lettera(caso)];
      const std::string nome = candidato(p);
      if (a.scrivi("txtUtente", nome) && a.scrivi("txtPassword", password) &&
          a.scrivi("txtMail", nome + "@bot.invalid") && a.tocca("cmdRegistrati")) {
        p.registrazioneInviata = true;
      }
      return;
    }
    case kMainMenu: {
      const std::string nome = a.utente();
      const std::string stanza = host_.stanza();
      if (nome.empty()) return;  // the profile is loading
      p.nome = nome;
      ricorda(p);
      if (stanza.empty()) {
        p.fase = Posto::Fase::Uscita;
        return;
      }
      a.entraNelLocale(stanza);
      p.ingressoDa = host_.loop().uptimeMs();
      p.fase = Posto::Fase::Ingresso;
      return;
    }
    default:
      return;
  }
}

void RoomBots::inStanza(Posto& p) {
  BotApp& a = *p.app;
  const int s = a.schermata();
  if (s == kStanza) {
    p.fase = Posto::Fase::Stanza;
    // Ready like a guest, after a pause: from the scoreboard after a game, from the lobby before.
    if (a.pronto() != "no") {
      p.prontoDa = -1;
      return;
    }
    const int64_t ora = host_.loop().uptimeMs();
    if (p.prontoDa < 0) p.prontoDa = ora;
    if (ora - p.prontoDa < p.pensaMs) return;
    if (a.tocca("comandiPunteggi/cmdPronto") || a.tocca("cmdPronto")) p.prontoDa = -1;
    return;
  }
  // Back on the main menu without being removed (expelled, or the room closed; the message was
  // read above), or never let in: the place is free again.
  if (s == kMainMenu && p.fase == Posto::Fase::Stanza) p.fase = Posto::Fase::Finito;
  if (p.fase == Posto::Fase::Ingresso && host_.loop().uptimeMs() - p.ingressoDa > kIngressoMaxMs) {
    host_.console("bot " + p.nome + ": non è entrato nel locale");
    p.fase = Posto::Fase::Finito;
  }
}

void RoomBots::uscita(Posto& p) {
  BotApp& a = *p.app;
  const int s = a.schermata();
  if (s == kStanza) {
    // The way a guest leaves: the scoreboard of the last game closed (it covers the room), back,
    // then the confirmation's leave button.
    if (a.tocca("cmdChiudiPunteggi")) return;
    if (!p.uscitaChiesta) {
      p.uscitaChiesta = a.tocca("cmdIndietroStanza");
    } else if (a.tocca("confermaUscita/cmdEsci")) {
      p.fase = Posto::Fase::Finito;
    } else {
      p.uscitaChiesta = false;
    }
    return;
  }
  // Anywhere else (not signed in yet, the main menu, a table the host left) the App just closes.
  p.fase = Posto::Fase::Finito;
}

BotApp* RoomBots::app(const std::string& nome) const {
  for (const auto& p : posti_) {
    if (p->nome == nome) return p->app.get();
  }
  return nullptr;
}

std::string RoomBots::ultimaDecisione(const std::string& nome) const {
  for (const auto& p : posti_) {
    if (p->nome == nome && p->giocatore) return p->giocatore->ultimaDecisione();
  }
  return "";
}

std::vector<std::string> RoomBots::nomi() const {
  std::vector<std::string> out;
  for (const auto& p : posti_) {
    if (!p->nome.empty()) out.push_back(p->nome);
  }
  return out;
}

}  // namespace tarvola::room_bots
