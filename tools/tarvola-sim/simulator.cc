#include "tools/tarvola-sim/simulator.h"

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "app/screen_numbers.h"
#include "net/websocket_url.h"
#include "game/table_game.h"
#include "tools/tarvola-sim/course_check.h"
#include "tools/tarvola-sim/fault_schedule.h"
#include "tools/tarvola-sim/hand_checks.h"
#include "tools/tarvola-sim/latency.h"
#include "tools/tarvola-sim/live_world.h"
#include "tools/tarvola-sim/memory_world.h"
#include "tools/tarvola-sim/sim_world.h"
#include "tools/tarvola-sim/table_faults.h"
#include "ui/find.h"
#include "ui/list_host.h"

namespace tarvola::sim {

namespace {

const char* const kNomi[] = {"anna", "bruno", "carla", "dario", "elena", "fabio", "gina", "ugo"};
constexpr int64_t kPassoMs = 250;
constexpr size_t kRigheLog = 40;

// Letters only, so every name is a valid user name: a, b, ..., z, ba, bb, ...
std::string suffisso(int i) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('a' + i % 26));
    i /= 26;
  } while (i > 0);
  return s;
}

int frame(SimClient& c, std::string_view path) {
  auto* clip = dynamic_cast<Clip*>(c.find(path));
  return clip ? clip->currentFrame() : -1;
}

// What a finger on the middle of the control at path would touch, when something else covers it.
std::string coperto(SimClient& c, std::string_view path) {
  DisplayObject* o = c.find(path);
  if (!o) return "";
  const Rect b = o->getBounds(nullptr);
  DisplayObject* hit = c.app().stage.hitTest(o->localToGlobal({b.x + b.width / 2, b.y + b.height / 2}));
  if (hit && o->isAncestorOf(hit)) return "";
  std::string nome;
  for (DisplayObject* x = hit; x; x = x->parent()) nome = x->name + (nome.empty() ? "" : "/" + nome);
  return " (covered by " + (hit ? nome : std::string("nothing")) + ")";
}

// The room record without the private hands (each member sees its own).
// The top-level keys of the record whose value differs from the one before, with their new value
// (null for a key that went away): a log line's "changed".
Json cambiati(const Json& prima, const Json& v) {
  Json out = Json::object();
  if (v.is_object()) {
    for (const auto& [k, x] : v.items()) {
      if (!prima.is_object() || !prima.contains(k) || prima[k] != x) out[k] = x;
    }
  }
  if (prima.is_object()) {
    for (const auto& [k, x] : prima.items()) {
      if (!v.is_object() || !v.contains(k)) out[k] = nullptr;
    }
  }
  return out;
}

Json senzaMani(Json v) {
  if (v.is_object() && v.contains("pls") && v["pls"].is_object()) {
    for (auto& [nome, p] : v["pls"].items()) {
      if (p.is_object()) p.erase("cMan");
    }
  }
  return v;
}

struct Tavolo {
  enum class Fase { Stanza, Avvio, Gioco, Finito };

  explicit Tavolo(SimWorld& world) : guasti(world) {}

  int indice = 0;
  bool cmp = false;
  std::string host;
  std::vector<SimClient*> posti;  // nullptr for a member gone for good
  std::vector<std::unique_ptr<SimBot>> bots;
  Fase fase = Fase::Stanza;
  int mani = 0;
  int64_t prontiDa = -1;      // when every guest showed ready
  int64_t ultimoCambio = 0;   // the last record change any member saw
  // Per member: the record values seen and not yet compared with the other members', and the last.
  std::vector<std::deque<std::string>> visti;
  std::vector<Json> ultimo;
  std::vector<int> rev;
  std::deque<std::string> log;  // the latest log lines, for a breach's report
  // What the hand checks recount the hand from (hand_checks.h): every value of the record the
  // service applied since the start (the first as it stood before), the user records then.
  std::vector<Json> storia;
  std::map<std::string, Json> utentiInizio;
  TableFaults guasti;
  std::optional<CourseCheck> corsi;  // every member's course against the service's
  int lento = -1;                    // the slow member's seat
  bool abbandonata = false;  // ended by the abandon a member gone for good caused
};

class Simulatore {
 public:
  Simulatore(const SimOptions& o, SimWorld& world) : o_(o), world_(world) {
    if (!o.logPath.empty()) {
      logFile_.open(o.logPath);
      if (!logFile_) errore("cannot write the log " + o.logPath);
    }
    // The in-memory database holds every acknowledged write in this process: a crash of it would
    // lose nothing and test nothing, so a restart needs a service of the simulator's own (one at
    // another address is not its to kill).
    if (o.faults.restarts > 0 && o.server != "start") {
      errore(o.server.empty() ? "the fault restart needs a service the simulator runs; in-process there is none"
                              : "the fault restart needs a service the simulator runs (--server start)");
    }
  }

  SimReport esegui() {
    const int64_t inizio = world_.nowMs();
    if (report_.ok()) prepara();
    while (report_.ok() && !tuttiFiniti()) {
      world_.advance(kPassoMs);
      for (auto& t : tavoli_) {
        if (!report_.ok()) break;
        passo(*t);
      }
    }
    report_.virtualMs = world_.nowMs() - inizio;
    for (const auto& t : tavoli_) report_.abandoned += t->abbandonata;
    report_.latencySamples = latenza_.samples();
    report_.latencyP50Ms = latenza_.quantileMs(0.5);
    report_.latencyP99Ms = latenza_.quantileMs(0.99);
    return report_;
  }

  ~Simulatore() {
    // The bots tap the clients' Apps: they go first.
    for (auto& t : tavoli_) t->bots.clear();
  }

 private:
  void errore(const std::string& e) {
    if (report_.ok()) report_.errors.push_back(e);
  }

  void violazione(const Tavolo& t, const std::string& cosa) {
    if (!report_.ok()) return;
    std::string e = "table " + std::to_string(t.indice) + " (host " + t.host + ", " +
                    std::to_string(t.posti.size()) + " players, hand " + std::to_string(t.mani + 1) +
                    "): " + cosa;
    for (const auto& riga : t.log) e += "\n  " + riga;
    report_.errors.push_back(e);
  }

  bool tuttiFiniti() const {
    for (const auto& t : tavoli_) {
      if (t->fase != Tavolo::Fase::Finito) return false;
    }
    return true;
  }

  bool tocca(SimClient& c, std::string_view path, int64_t ms) {
    const bool ok = c.tap(path);
    world_.advance(ms);
    return ok;
  }

  // Every player registered and on the main menu with 100 coins, then each table's room: the host
  // creates it, the guests join it through the venues, the host sets the mode.
  void prepara() {
    const int n = o_.players;
    const bool cmp = n >= 8 || (n >= 5 && o_.mode == 2);
    std::vector<std::string> nomi;
    for (int i = 0; i < o_.tables; ++i) {
      for (int j = 0; j < n; ++j) nomi.push_back(kNomi[j] + suffisso(i));
    }
    std::string perche;
    const std::vector<SimClient*> giocatori = world_.addPlayers(nomi, perche);
    if (giocatori.size() != nomi.size()) {
      errore("the players could not sign in: " + perche);
      return;
    }
    for (int i = 0; i < o_.tables; ++i) {
      auto t = std::make_unique<Tavolo>(world_);
      t->indice = i;
      t->cmp = cmp;
      t->posti.assign(giocatori.begin() + i * n, giocatori.begin() + (i + 1) * n);
      t->host = t->posti[0]->name();
      tavoli_.push_back(std::move(t));
    }
    for (auto& t : tavoli_) {
      for (SimClient* c : t->posti) world_.setCoins(*c, 100);
    }
    // The first heartbeats; a real service has the presence the profiles wrote on loading.
    world_.advance(world_.realTime() ? 2000 : 16000);
    const std::optional<FaultSchedule> piano =
        scheduleFaults(o_.faults, o_.tables, o_.players, o_.hands, o_.seed, perche);
    if (!piano) {
      errore(perche);
      return;
    }
    piano_ = *piano;
    if (!apriStanze()) return;
    for (auto& t : tavoli_) {
      if (!apri(*t)) return;
    }
    // The tables opened one after another; each may go without a change from now on, not from
    // its own opening.
    for (auto& t : tavoli_) t->ultimoCambio = world_.nowMs();
  }

  // The guest's row of the host's venue on its venues screen (rebuilt on every change of the
  // venues, so looked up afresh each time), with its place in the list.
  DisplayObject* rigaDi(SimClient& g, const std::string& host, int& indice, int& righe) {
    DisplayObject* riga = nullptr;
    indice = righe = 0;
    if (auto* list = ui::findDeep(g.app().stage.root(), "scrollerPub/_content")) {
      for (const auto& child : list->children()) {
        auto* loc = dynamic_cast<TextField*>(child->getChildByName("loc"));
        if (!loc) continue;
        if (loc->text() == host) {
          riga = child.get();
          indice = righe;
        }
        ++righe;
      }
    }
    return riga;
  }

  // Every table's room at once: the hosts create theirs, then the guests join, one seat of every
  // table at a time, through the venues. On real time the tables thus open together, not one
  // after another.
  bool apriStanze() {
    for (auto& t : tavoli_) t->posti[0]->tap("cmdCreaStanza");
    world_.advance(1000);
    for (auto& t : tavoli_) {
      if (t->posti[0]->screen() != screen::kStanza) {
        violazione(*t, "the host could not create the room");
        return false;
      }
    }
    const size_t posti = tavoli_.front()->posti.size();
    for (size_t j = 1; j < posti; ++j) {
      for (auto& t : tavoli_) t->posti[j]->tap("cmdPub");
      world_.advance(500);
      // A tap the list takes for the end of a scroll does nothing: a guest still on the venues
      // with no message taps again, as a person would, up to three times.
      for (int giro = 0; giro < 3; ++giro) {
        std::vector<Tavolo*> attesa;
        for (auto& t : tavoli_) {
          SimClient& g = *t->posti[j];
          if (g.screen() == screen::kPub && g.msgBoxText().empty()) attesa.push_back(t.get());
        }
        if (attesa.empty()) break;
        // With many venues the row may lie outside the visible part: the list is first turned
        // to it with the wheel (at once, and no drag, so the tap that follows counts).
        std::erase_if(attesa, [&](Tavolo* t) {
          SimClient& g = *t->posti[j];
          int indice = 0, righe = 0;
          DisplayObject* riga = rigaDi(g, t->host, indice, righe);
          if (!riga) return false;
          if (g.app().stage.tapObject(riga)) return true;
          auto* lista = dynamic_cast<ui::ListHost*>(ui::findDeep(g.app().stage.root(), "scrollerPub"));
          if (!lista) return false;
          // The row a little below the window's top.
          lista->scroller().scrollBy(lista->scroller().maxY() + 20 - riga->y - lista->content().y);
          return g.app().stage.tapObject(riga);
        });
        if (!attesa.empty()) {
          violazione(*attesa.front(), attesa.front()->posti[j]->name() + " cannot see or tap the room's venue");
          return false;
        }
        // Joining reads the host's presence and the room, then writes: on a loaded service it
        // may take longer than the second it takes in-process.
        const int64_t limite = world_.nowMs() + (world_.realTime() ? 10000 : 1000);
        auto entrati = [&] {
          for (auto& t : tavoli_) {
            if (t->posti[j]->screen() != screen::kStanza) return false;
          }
          return true;
        };
        do {
          world_.advance(250);
        } while (!entrati() && world_.nowMs() < limite);
      }
      for (auto& t : tavoli_) {
        SimClient& g = *t->posti[j];
        if (g.screen() != screen::kStanza) {
          violazione(*t, g.name() + " could not join the room (screen " + std::to_string(g.screen()) +
                             (g.msgBoxText().empty() ? "" : ", message \"" + g.msgBoxText() + "\"") + ")");
          return false;
        }
      }
    }
    world_.advance(1500);
    return true;
  }

  // A table whose members are all in its room: the mode, the members' views of the record, the
  // bots.
  bool apri(Tavolo& t) {
    SimClient& host = *t.posti[0];
    const int n = static_cast<int>(t.posti.size());
    if (n >= 5 && n < 8 && frame(host, "cmdModalita") != (t.cmp ? 2 : 1)) tocca(host, "cmdModalita", 500);
    const std::string path = "stanza/" + t.host;
    t.visti.resize(t.posti.size());
    t.ultimo.assign(t.posti.size(), Json(nullptr));
    t.rev.assign(t.posti.size(), 0);
    for (size_t j = 0; j < t.posti.size(); ++j) {
      SimClient& c = *t.posti[j];
      c.db().subscribe(path, [this, &t, j](const Snapshot& s) { vede(t, j, s); });
      t.bots.push_back(std::make_unique<SimBot>(
          c, bot::BotSettings{.seed = o_.seed * 1000 + static_cast<uint32_t>(t.indice * 10 + j), .pensaMs = 0}));
    }
    t.corsi.emplace(t.posti.size());
    std::string perche;
    if (!world_.watch(path, [this, &t](const Json& v) { osserva(t, v); }, perche)) {
      errore("the hand checks cannot watch the room: " + perche);
      return false;
    }
    t.lento = piano_.slowSeat[static_cast<size_t>(t.indice)];
    if (t.lento >= 0 && !world_.setSlow(*t.posti[static_cast<size_t>(t.lento)], o_.faults.slowMs, perche)) {
      errore(perche);
      return false;
    }
    t.ultimoCambio = world_.nowMs();
    return true;
  }

  // A value of the room record as the service applied it: the hand's history, the faults' count
  // of cards and turns, and the log.
  void osserva(Tavolo& t, const Json& v) {
    t.storia.push_back(v);
    t.guasti.record(v, world_.nowMs());
    t.corsi->service(courseOf(v));
    if (logFile_.is_open()) {
      const Json& prima = t.storia.size() > 1 ? t.storia[t.storia.size() - 2] : Json(nullptr);
      logFile_ << Json{{"room", t.host}, {"member", ""}, {"rev", ++revServizio_[t.indice]}, {"t", world_.nowMs()},
                       {"changed", cambiati(prima, v)}}.dump()
               << '\n';
    }
  }

  // The faults of the schedule due at this table now.
  void colpisci(Tavolo& t) {
    for (const FaultEvent& f : piano_.due(t.indice, t.mani, t.guasti.cards())) {
      const size_t j = static_cast<size_t>(f.seat);
      if (!t.posti[j]) continue;
      // After a restart every member's view may skip what was applied while it reconnected.
      if (f.kind == FaultEvent::Kind::Restart) {
        for (auto& x : tavoli_) x->guasti.markDropped(vivi(*x));
      }
      SimClient& c = *t.posti[j];
      // A killed App's bot goes first: it taps that App.
      if (f.kind == FaultEvent::Kind::Kill) t.bots[j].reset();
      std::string perche;
      if (!t.guasti.strike(f, c, perche)) {
        errore(perche);
        return;
      }
      if (f.kind == FaultEvent::Kind::Kill) {
        t.posti[j] = nullptr;
        t.corsi->leave(j);
      }
      ++(f.kind == FaultEvent::Kind::Drop ? report_.drops : f.kind == FaultEvent::Kind::Kill ? report_.kills : report_.restarts);
    }
  }

  std::vector<SimClient*> vivi(const Tavolo& t) const {
    std::vector<SimClient*> out;
    for (SimClient* c : t.posti) {
      if (c) out.push_back(c);
    }
    return out;
  }

  // A member's view of a room-record change: remembered for the comparison, and logged.
  void vede(Tavolo& t, size_t j, const Snapshot& s) {
    const Json v = s.exists() ? s.toJson() : Json(nullptr);
    const Json cambiati = sim::cambiati(t.ultimo[j], v);
    t.ultimo[j] = v;
    // The course of the game (course_check.h). A member sees its own writes before the database
    // orders them with the others' (the coins of the settlement, written by every client at
    // once), so only this projection must follow one order at every member; the whole record
    // must agree once the table is quiet.
    const std::string testoCorso = courseOf(v);
    t.corsi->member(j, testoCorso);
    if (world_.realTime() && t.rev[j] > 0) latenza_.seen(t.indice, static_cast<int>(j), senzaMani(v).dump());
    if (t.visti[j].empty() || t.visti[j].back() != testoCorso) t.visti[j].push_back(testoCorso);
    t.ultimoCambio = world_.nowMs();
    const Json riga = {{"room", t.host}, {"member", t.posti[j]->name()}, {"rev", ++t.rev[j]},
                       {"t", world_.nowMs()}, {"changed", cambiati}};
    const std::string testo = riga.dump();
    if (logFile_.is_open()) logFile_ << testo << '\n';
    t.log.push_back(testo);
    while (t.log.size() > kRigheLog) t.log.pop_front();
  }

  // Every member saw the same sequence of record values: the part every member has seen so far.
  // Among the members whose connection neither dropped in this hand nor is slow: those may skip
  // values (they receive the latest), and are held to the service's course instead (CourseCheck).
  void confronta(Tavolo& t) {
    // On real connections a member's own write shows at once and the service may order it after
    // another member's: its course legitimately passes through a value nobody else sees. There
    // the course is held to the service's order alone (the course check on the watch).
    if (world_.realTime()) return;
    auto confrontabile = [&t](size_t j) {
      return t.posti[j] && !t.guasti.droppedThisHand(t.posti[j]->name()) && static_cast<int>(j) != t.lento;
    };
    if (!confrontabile(0)) return;
    size_t comune = t.visti[0].size();
    for (size_t j = 0; j < t.visti.size(); ++j) {
      if (confrontabile(j)) comune = std::min(comune, t.visti[j].size());
    }
    for (size_t j = 1; j < t.visti.size(); ++j) {
      if (!confrontabile(j)) continue;
      for (size_t k = 0; k < comune; ++k) {
        if (t.visti[j][k] != t.visti[0][k]) {
          violazione(t, t.posti[j]->name() + " saw the game take another course than " + t.posti[0]->name() +
                            ":\n  " + t.visti[j][k] + "\n  " + t.visti[0][k]);
          return;
        }
      }
    }
    for (size_t j = 0; j < t.visti.size(); ++j) {
      if (confrontabile(j)) t.visti[j].erase(t.visti[j].begin(), t.visti[j].begin() + static_cast<std::ptrdiff_t>(comune));
    }
  }

  // The room quiet before a start: every member holds the same record (but the private hands).
  bool concordi(Tavolo& t) {
    const Json primo = senzaMani(t.ultimo[0]);
    for (size_t j = 1; j < t.posti.size(); ++j) {
      if (!t.posti[j]) continue;
      const Json v = senzaMani(t.ultimo[j]);
      if (v != primo) {
        violazione(t, t.posti[j]->name() + " holds another room record than " + t.posti[0]->name() + ":\n  " +
                          v.dump() + "\n  " + primo.dump());
        return false;
      }
    }
    return true;
  }

  bool tuttiInStanza(const Tavolo& t) const {
    for (SimClient* c : vivi(t)) {
      if (c->screen() != screen::kStanza) return false;
    }
    return true;
  }

  void passo(Tavolo& t) {
    const int64_t ora = world_.nowMs();
    if (const auto fermo = checkProgress(
            {.nowMs = ora, .lastChangeMs = t.ultimoCambio, .stuckMs = o_.stuckMs, .finished = t.fase == Tavolo::Fase::Finito})) {
      std::string stato;
      for (SimClient* c : vivi(t)) {
        stato += " " + c->name() + ":screen " + std::to_string(c->screen()) + " ready " +
                 std::to_string(frame(*c, "cmdPronto")) + "/" + std::to_string(frame(*c, "comandiPunteggi/cmdPronto")) +
                 (c->shows("cmdStartPartita") ? " start " + std::to_string(frame(*c, "cmdStartPartita")) + coperto(*c, "cmdStartPartita") : "") + (c->shows("cmdChiudiPunteggi") ? " scoreboard" : "") +
                 (c->msgBoxText().empty() ? "" : " message \"" + c->msgBoxText() + "\"");
      }
      violazione(t, fermo->what + "; phase " + std::to_string(static_cast<int>(t.fase)) + ";" + stato);
      return;
    }
    confronta(t);
    switch (t.fase) {
      case Tavolo::Fase::Stanza: {
        if (t.mani >= o_.hands) {
          t.fase = Tavolo::Fase::Finito;
          ++report_.games;
          return;
        }
        bool pronti = true;
        // After a hand the scoreboard shows: the guests ready from it, the host closes it.
        for (size_t j = 1; j < t.posti.size(); ++j) {
          SimClient& g = *t.posti[j];
          const char* pronto = g.shows("comandiPunteggi/cmdPronto") ? "comandiPunteggi/cmdPronto" : "cmdPronto";
          // A guest taps its toggle when it shows not ready, as a player would; the table is ready
          // once the record says so. A toggle that kept showing ready over a reset flag would
          // stall the table and be reported.
          const Json& r = t.ultimo[j];
          const bool pronto_ = r.is_object() && r.contains("pls") && r["pls"].contains(g.name()) &&
                               r["pls"][g.name()].value("pnt", "") == "si";
          if (!pronto_) {
            if (frame(g, pronto) == 1) g.tap(pronto);
            pronti = false;
          }
        }
        // An advert after a game covers the screen until its close button is tapped.
        for (SimClient* c : t.posti) {
          if (c->shows("_advert")) c->tap("_advert/cmdChiudiAdvert");
        }
        if (t.posti[0]->shows("cmdChiudiPunteggi")) t.posti[0]->tap("cmdChiudiPunteggi");
        if (!pronti) {
          t.prontiDa = -1;
          return;
        }
        if (t.prontiDa < 0) t.prontiDa = ora;
        // The start shows once the room has settled on everybody ready.
        if (ora - t.prontiDa < 6000) return;
        if (!concordi(t)) return;
        if (t.posti[0]->tap("cmdStartPartita")) {
          // The hand's history starts from the record as it stands, every member's view in step.
          if (!t.storia.empty()) t.storia.erase(t.storia.begin(), t.storia.end() - 1);
          t.utentiInizio.clear();
          for (SimClient* c : t.posti) t.utentiInizio[c->name()] = world_.read("users/" + c->name());
          for (auto& v : t.visti) v.clear();
          t.guasti.newHand();
          t.fase = Tavolo::Fase::Avvio;
        }
        return;
      }
      case Tavolo::Fase::Avvio:
        if (!tuttiInStanza(t)) t.fase = Tavolo::Fase::Gioco;
        return;
      case Tavolo::Fase::Gioco:
        colpisci(t);
        if (!report_.ok()) return;
        t.guasti.abandonIfDue(*t.posti[0], ora);
        // The hand is checked once every member's settlement writes have reached the database.
        if (tuttiInStanza(t) && world_.quiet(vivi(t))) {
          controllaMano(t);
          ++t.mani;
          ++report_.hands;
          t.prontiDa = -1;
          t.fase = Tavolo::Fase::Stanza;
          // A member gone for good: the table ended with the abandon (checkEnding knows it must).
          if (!t.guasti.gone().empty()) {
            t.abbandonata = true;
            t.fase = Tavolo::Fase::Finito;
          }
        }
        return;
      case Tavolo::Fase::Finito:
        return;
    }
  }

  // After a hand, the checks of hand_checks.h on what it left behind: the service's values of the
  // record, the user records before and now, what each member's client settled.
  void controllaMano(Tavolo& t) {
    if (const auto u = t.corsi->unmatched()) {
      violazione(t, t.posti[u->member]->name() + " saw a course of the game the service never took:\n  " + u->course);
      return;
    }
    HandHistory h;
    h.records = t.storia;
    h.usersBefore = t.utentiInizio;
    h.gone = t.guasti.gone();
    for (const auto& [nome, u] : t.utentiInizio) h.usersAfter[nome] = world_.read("users/" + nome);
    // A result counts when this game was settled (the last game's stays shown until the next).
    for (SimClient* c : vivi(t)) {
      const game::FineMano& fine = c->app().tavolo.gioco().fineMano();
      if (fine.controllatoPunteggi() && fine.risultato()) h.settled[c->name()] = fine.risultato()->resoconto;
    }
    const std::optional<Breach> b = checkHand(h);
    if (!b) return;
    std::string cosa = b->what;
    if (b->record >= 0) {
      cosa += "\n  the service's value " + std::to_string(b->record) + " of the record this hand: " +
              h.records[static_cast<size_t>(b->record)].dump();
    }
    violazione(t, cosa);
  }

  SimOptions o_;
  SimReport report_;
  std::ofstream logFile_;
  SimWorld& world_;
  LatencyMeter latenza_;
  FaultSchedule piano_;
  std::map<int, int> revServizio_;  // per table, the service's values of the record logged
  std::vector<std::unique_ptr<Tavolo>> tavoli_;
};

bool intero(const std::string& s, long lo, long hi, long& out) {
  try {
    size_t fine = 0;
    out = std::stol(s, &fine);
    return fine == s.size() && out >= lo && out <= hi;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool parseArgs(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) {
      error = "missing value after " + a;
      return false;
    }
    const std::string& v = args[++i];
    long x = 0;
    if (a == "--log") {
      o.logPath = v;
    } else if (a == "--faults") {
      if (!parseFaults(v, o.faults, error)) return false;
    } else if (a == "--server") {
      if (v != "start" && !net::parseWebSocketUrl(v, &error)) {
        error = "--server: start or ws://HOST:PORT, got " + v;
        return false;
      }
      o.server = v;
    } else if (a == "--service-program") {
      o.serviceProgram = v;
    } else if (a == "--tables" && intero(v, 1, 1000, x)) {
      o.tables = static_cast<int>(x);
    } else if (a == "--players" && intero(v, 3, 8, x)) {
      o.players = static_cast<int>(x);
    } else if (a == "--mode" && intero(v, 1, 2, x)) {
      o.mode = static_cast<int>(x);
    } else if (a == "--hands" && intero(v, 1, 1000000, x)) {
      o.hands = static_cast<int>(x);
    } else if (a == "--seed" && intero(v, 0, 0xffffffffL, x)) {
      o.seed = static_cast<uint32_t>(x);
    } else {
      error = "bad option " + a + " " + v;
      return false;
    }
  }
  return true;
}

SimReport simulate(const SimOptions& options) {
  if (options.server.empty()) {
    MemoryWorld world;
    return Simulatore(options, world).esegui();
  }
  std::string error;
  std::unique_ptr<LiveWorld> world = LiveWorld::open(options, error);
  if (!world) {
    SimReport report;
    report.errors.push_back(error);
    return report;
  }
  SimReport report = Simulatore(options, *world).esegui();
  world->addFigures(report);
  return report;
}

}  // namespace tarvola::sim
