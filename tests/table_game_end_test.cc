// Whole games to the scoreboard: rooms of 3 to 8 Apps in TestWorld on one manual clock, every
// player driven through its real buttons from the bidding to the last card, then back on the room
// screen. After each game every client shows the same scoreboard, the coins moved sum to zero and
// are what the settlement says, and each player's profile and ranking entry were saved once; a
// second game in the same room settles again and adds to the totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/screen_numbers.h"
#include "game/rules/counters.h"
#include "game/rules/deal.h"
#include "game/scoreboard.h"
#include "game/table_play.h"
#include "tests/table_world.h"
#include "ui/find.h"
#include "ui/list_host.h"
#include "ui/text_utils.h"

namespace tarvola::testing {
namespace {

// How the bidding of the game ends, through the buttons of the players whose turn it is.
enum class Asta { Liscio, Sola, Compagno, Monte };

void finisciMessaggi(RoomsWorld& w) { w.world.advance(8000); }

// The interstitial shown after a game is closed by its player.
void chiudiPubblicita(const std::vector<TestClient*>& t) {
  for (TestClient* c : t) {
    if (c->ads.isShowing()) c->ads.closeShowing();
  }
}

void asta(RoomsWorld& w, const std::vector<TestClient*>& t, Asta a) {
  switch (a) {
    case Asta::Liscio:
      liscio(w, t);
      break;
    case Asta::Sola: {
      TestClient* c = diTurno(w, t);
      ASSERT_NE(c, nullptr);
      tocca(w, t, "cmdSola");
      tocca(w, t, "cmdSola");
      w.world.advance(2400);  // "wsl", then the play
      // In a monte game the declarer is shown the monte: closed before playing.
      if (c->shows("mostraMonte")) {
        ASSERT_TRUE(c->tap("mostraMonte/pannello/cmdChiudi"));
        w.world.advance(500);
      }
      break;
    }
    case Asta::Compagno: {
      TestClient* c = diTurno(w, t);
      ASSERT_NE(c, nullptr);
      tocca(w, t, "cmdChiama");
      finisciMessaggi(w);
      // The first card of the chooser the caller may call.
      bool scelto = false;
      for (int i = 0; i < 4 && !scelto; ++i) {
        if (widgets(*c).scegliCompagno.card(i).scuro()) continue;
        ASSERT_TRUE(c->tap("scegliCompagno/pannello/c" + std::to_string(i)));
        scelto = true;
      }
      ASSERT_TRUE(scelto);
      w.world.advance(300);
      ASSERT_TRUE(c->tap("scegliCompagno/pannello/cmdConfermaCompagno"));
      w.world.advance(300);
      break;
    }
    case Asta::Monte: {
      TestClient* c = diTurno(w, t);
      ASSERT_NE(c, nullptr);
      tocca(w, t, "cmdChiama");
      finisciMessaggi(w);
      // One card of the monte for one of the hand.
      ASSERT_TRUE(c->tap("scegliMonte/pannello/c0"));
      w.world.advance(400);
      ASSERT_TRUE(c->tap("carteDisplay/c0"));
      w.world.advance(400);
      ASSERT_TRUE(c->tap("scegliMonte/pannello/cmdConfermaMonte"));
      w.world.advance(300);
      break;
    }
  }
  finisciMessaggi(w);
  ASSERT_EQ(w.record("anna")["stato"], "stPt");
}

// The whole hand, each player its first playable card, to the room screen.
void giocaFinoAllaFine(RoomsWorld& w, const std::vector<TestClient*>& t, int carteATesta) {
  const int n = static_cast<int>(t.size());
  for (int k = 0; k < carteATesta; ++k) {
    for (int j = 0; j < n; ++j) {
      ASSERT_FALSE(giocaCarta(w, t, "", k + 1 == carteATesta && j + 1 == n).empty());
    }
  }
  ASSERT_EQ(w.record("anna")["stato"], "chEnd");
  // The room screen, and the interstitial a second later.
  w.world.advance(game::kUscitaMonteMs + 1500);
}

// What a client's scoreboard shows, row by row.
struct Tabellone {
  std::vector<std::vector<std::string>> righe;
  std::string commento;
  bool operator==(const Tabellone&) const = default;
};

Tabellone tabellone(TestClient& c) {
  Tabellone tb;
  for (int i = 0; i < game::kRighePunteggi; ++i) {
    const std::string base = "scrollerPunteggi/_content/g" + std::to_string(i) + "/";
    DisplayObject* riga = c.find("scrollerPunteggi/_content/g" + std::to_string(i));
    if (!riga || !riga->visible) break;
    std::vector<std::string> campi;
    for (const char* f : {"txtUtente", "txtPuntiPartita", "txtPunti", "txtPuntiTotali"}) {
      TextField* t = c.field(base + f);
      campi.push_back(t && t->visible ? t->text() : "-");
    }
    tb.righe.push_back(campi);
  }
  if (TextField* t = c.field("txtCommento/txt")) tb.commento = t->text();
  return tb;
}

// Deliveries of a value to a subscription, after its first (the value it had when subscribed).
class Contatore {
 public:
  Contatore(TestClient& spia, const std::string& path) : db_(*spia.db) {
    id_ = db_.subscribe(path, [this](const Snapshot&) { ++consegne_; });
  }
  ~Contatore() { db_.unsubscribe(id_); }
  int cambi() const { return consegne_ - 1; }

 private:
  Database& db_;
  SubscriptionId id_;
  int consegne_ = 0;
};

struct Partita {
  const char* nome;
  int n;
  bool cmp;
  Asta asta;
};

// What the players held before a game, and the spies on their saves.
struct Prima {
  std::map<std::string, int> monete, cum, pubblicita;
  std::vector<std::unique_ptr<Contatore>> stat, classifica;
  int posta = 1;
};

Prima primaDellaPartita(RoomsWorld& w, const std::vector<TestClient*>& t) {
  Prima p;
  const Json dato = w.record("anna");
  p.posta = dato.value("pst", 1);
  for (const auto& [nome, v] : dato["ptCum"].items()) p.cum[nome] = game::intero(v["ptg"]);
  for (TestClient* c : t) {
    p.monete[c->name] = w.valore("users/" + c->name + "/mnt").get<int>();
    p.pubblicita[c->name] = c->ads.advertsShown();
    c->audio.clear();
    p.stat.push_back(std::make_unique<Contatore>(*t[0], "users/" + c->name + "/stat"));
    p.classifica.push_back(std::make_unique<Contatore>(*t[0], "classifica/" + c->name + "/v"));
  }
  return p;
}

// Every client is back in the room with the same scoreboard of the same settlement, its coins,
// totals and ranking entry moved by it, each saved once. Returns the settlement.
std::map<std::string, int> verifica(RoomsWorld& w, const std::vector<TestClient*>& t, const Prima& p) {
  const auto& ris = gioco(*t[0]).fineMano().risultato();
  if (!ris) {
    ADD_FAILURE() << "anna settled nothing";
    return {};
  }
  const Tabellone atteso = tabellone(*t[0]);
  EXPECT_EQ(atteso.righe.size(), t.size());
  int somma = 0, moneteMosse = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    TestClient& c = *t[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.screen(), screen::kStanza);
    EXPECT_TRUE(c.shows("finePartita"));
    EXPECT_EQ(tabellone(c), atteso);
    EXPECT_EQ(gioco(c).fineMano().risultato()->resoconto, ris->resoconto);
    const int unita = ris->resoconto.at(c.name);
    somma += unita;
    EXPECT_EQ(c.field("txtRisp")->text(), game::testoRispetto(unita, p.posta));
    // Coins: the user record, the profile and the room record agree.
    const int dopo = w.valore("users/" + c.name + "/mnt").get<int>();
    EXPECT_EQ(dopo, p.monete.at(c.name) + unita * p.posta);
    EXPECT_EQ(c.app->accounts().profile.monete, dopo);
    EXPECT_EQ(w.valore("stanza/anna/pls/" + c.name + "/mnt"), dopo);
    EXPECT_EQ(w.valore("stanza/anna/ptCum/" + c.name + "/ptg"), p.cum.at(c.name) + unita);
    EXPECT_EQ(w.valore("classifica/" + c.name + "/v"), -c.app->accounts().profile.stat.risp);
    moneteMosse += dopo - p.monete.at(c.name);
    // An interstitial a second after the scoreboard opened: always after an abandon.
    const int annunci = c.ads.advertsShown() - p.pubblicita.at(c.name);
    if (ris->abbandono()) EXPECT_EQ(annunci, 1);
    else EXPECT_LE(annunci, 1);
    // The final jingle, once: a gain's or a loss's (the failure tune is a loss's); none after an
    // abandon or for a draw.
    std::vector<Sound> finali;
    for (Sound s : c.audio.played()) {
      if (s == Sound::sVinto || s == Sound::sSolaVinta || s == Sound::sPerso || s == Sound::sMacarena) finali.push_back(s);
    }
    EXPECT_TRUE(c.store.getBool("isMusica"));  // the jingles are on
    if (ris->abbandono()) {
      EXPECT_TRUE(finali.empty());
    } else if (unita != 0 || ris->suono == rules::SuonoFinale::Macarena) {
      // The caller's failure plays the failure tune on every client, winners' too.
      EXPECT_EQ(finali.size(), 1u);
      if (!finali.empty() && ris->suono == rules::SuonoFinale::Macarena) {
        EXPECT_EQ(finali[0], Sound::sMacarena);
      } else if (!finali.empty() && unita > 0) {
        EXPECT_TRUE(finali[0] == Sound::sVinto || finali[0] == Sound::sSolaVinta);
      } else if (!finali.empty()) {
        EXPECT_EQ(finali[0], Sound::sPerso);
      }
    }
    // The ready toggles, the lobby's and the scoreboard's, show the flag the room holds: the
    // end of the game asks every guest to confirm again.
    if (i > 0) {
      const int pronto = w.valore("stanza/anna/pls/" + c.name + "/pnt") == "si" ? 2 : 1;
      EXPECT_EQ(pronto, 1);
      EXPECT_EQ(w.frame(c, "cmdPronto"), pronto);
      EXPECT_EQ(w.frame(c, "comandiPunteggi/cmdPronto"), pronto);
    }
    // One profile save and one ranking entry.
    EXPECT_EQ(p.stat[i]->cambi(), 1);
    EXPECT_EQ(p.classifica[i]->cambi(), unita != 0 ? 1 : 0);
  }
  EXPECT_EQ(somma, 0);
  EXPECT_EQ(moneteMosse, 0);
  chiudiPubblicita(t);
  return ris->resoconto;
}

// Plays one game of the table from its deal to the scoreboard and checks it.
std::map<std::string, int> giocaEVerifica(RoomsWorld& w, const std::vector<TestClient*>& t, const Partita& p) {
  const Prima prima = primaDellaPartita(w, t);
  finisciAnimazione(w, p.n, p.cmp);
  asta(w, t, p.asta);
  const Json r = w.record("anna");
  const char* tipo = p.asta == Asta::Sola ? "sl" : (p.asta == Asta::Liscio ? "ls" : "n");
  EXPECT_EQ(r["tPt"], tipo);
  EXPECT_EQ(r["isCmp"], p.cmp ? "si" : "no");
  giocaFinoAllaFine(w, t, rules::dimensioniMano(p.n, p.cmp)->k);
  return verifica(w, t, prima);
}

TEST(TableGameEnd, WholeGamesOfEveryKindEndWithTheSameScoreboardOnEveryClient) {
  const Partita partite[] = {
      {"sola at 3", 3, false, Asta::Sola},         {"liscio at 4", 4, false, Asta::Liscio},
      {"companion at 5", 5, true, Asta::Compagno}, {"monte call at 6", 6, false, Asta::Monte},
      {"liscio at 7", 7, true, Asta::Liscio},      {"companion at 8", 8, true, Asta::Compagno},
  };
  for (const Partita& p : partite) {
    SCOPED_TRACE(p.nome);
    RoomsWorld w;
    auto t = avvia(w, p.n, p.cmp);
    giocaEVerifica(w, t, p);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(TableGameEnd, ASecondGameInTheRoomSettlesAgainAndAddsToTheTotals) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  const auto primo = giocaEVerifica(w, t, {"first", 4, false, Asta::Liscio});
  // The guests ready again from the scoreboard, the host starts the next game.
  for (size_t i = 1; i < t.size(); ++i) w.premi(*t[i], "comandiPunteggi/cmdPronto", 300);
  w.world.advance(1000);
  w.premi(*t[0], "cmdChiudiPunteggi", 300);
  w.premi(*t[0], "cmdStartPartita", 5500);
  ASSERT_EQ(w.record("anna")["stato"], "call");
  const auto secondo = giocaEVerifica(w, t, {"second", 4, false, Asta::Liscio});
  // The totals view: every player's two settlements.
  TestClient& bruno = *t[1];
  w.premi(bruno, "cmdChiudiPunteggi", 300);
  w.premi(bruno, "cmdTotali", 300);
  const Tabellone tb = tabellone(bruno);
  ASSERT_EQ(tb.righe.size(), 4u);
  for (const auto& riga : tb.righe) {
    EXPECT_EQ(riga[3], std::to_string(primo.at(riga[0]) + secondo.at(riga[0]))) << riga[0];
  }
}

// Back in the room after a game, a guest's ready toggles (the lobby's and the scoreboard's) come
// to show the flag the room holds, whatever crossed on the way: a slow connection, a tap on the
// scoreboard's toggle the moment it opens (before or after the host's end-of-game write reached the
// room), or none.
TEST(TableGameEnd, BackInTheRoomTheReadyTogglesShowTheRoomsFlag) {
  struct Caso {
    const char* nome;
    int64_t ritardo;  // bruno's deliveries, ms
    bool tocca;       // bruno taps the scoreboard's toggle as soon as it shows
  };
  const Caso casi[] = {{"at once, no tap", 0, false}, {"at once, a quick tap", 0, true},
                       {"slow, no tap", 150, false},  {"slow, a quick tap", 150, true},
                       {"very slow, no tap", 700, false}, {"very slow, a quick tap", 700, true}};
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    RoomsWorld w;
    auto t = avvia(w, 3, false);
    TestClient& bruno = *t[1];
    finisciAnimazione(w, 3, false);
    asta(w, t, Asta::Sola);
    const int carte = rules::dimensioniMano(3, false)->k;
    for (int c = 0; c < carte; ++c) {
      for (int j = 0; j < 3; ++j) ASSERT_FALSE(giocaCarta(w, t, "", c + 1 == carte && j == 2).empty());
    }
    // From the last card on.
    bruno.db->setDeliveryDelayMs(k.ritardo);
    bool toccato = false;
    for (int ms = 0; ms < game::kUscitaMonteMs + 4000; ms += 20) {
      w.world.advance(20);
      if (k.tocca && !toccato && bruno.shows("comandiPunteggi/cmdPronto")) toccato = bruno.tap("comandiPunteggi/cmdPronto");
    }
    EXPECT_EQ(toccato, k.tocca);
    for (size_t i = 1; i < t.size(); ++i) {
      TestClient& g = *t[i];
      SCOPED_TRACE(g.name);
      ASSERT_EQ(g.screen(), screen::kStanza);
      const int pronto = w.valore("stanza/anna/pls/" + g.name + "/pnt") == "si" ? 2 : 1;
      EXPECT_EQ(w.frame(g, "cmdPronto"), pronto);
      EXPECT_EQ(w.frame(g, "comandiPunteggi/cmdPronto"), pronto);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// The interstitial after a game (always requested after an abandon) never stands between a room
// and its next start: guests who ready from the scoreboard before its moment are waiting for the
// start and the host's start is lit, so nobody's advert covers the room; the host closes the
// scoreboard and starts. Where nobody readied that quickly, every client shows its advert.
TEST(TableGameEnd, TheAdvertAfterAGameLeavesARoomAboutToStartUncovered) {
  for (const bool svelti : {true, false}) {
    SCOPED_TRACE(svelti ? "guests ready at once" : "nobody ready");
    RoomsWorld w;
    auto t = avvia(w, 3, false);
    std::map<std::string, int> prima;
    for (TestClient* c : t) prima[c->name] = c->ads.advertsShown();
    finisciAnimazione(w, 3, false);
    asta(w, t, Asta::Sola);
    TestClient& carla = *t[2];
    apriAbbandono(w, carla);
    ASSERT_TRUE(carla.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
    std::map<std::string, bool> pronto;
    for (int ms = 0; ms < 4000; ms += 20) {
      w.world.advance(20);
      for (size_t i = 1; svelti && i < t.size(); ++i) {
        TestClient& g = *t[i];
        if (!pronto[g.name] && g.shows("comandiPunteggi/cmdPronto") &&
            w.valore("stanza/anna/pls/" + g.name + "/pnt") == "no") {
          pronto[g.name] = g.tap("comandiPunteggi/cmdPronto");
        }
      }
    }
    TestClient& anna = *t[0];
    for (TestClient* c : t) {
      SCOPED_TRACE(c->name);
      ASSERT_EQ(c->screen(), screen::kStanza);
      EXPECT_EQ(c->ads.advertsShown() - prima[c->name], svelti ? 0 : 1);
      EXPECT_EQ(c->shows("_advert"), !svelti);
    }
    if (!svelti) continue;
    EXPECT_EQ(w.frame(anna, "cmdStartPartita"), 2);
    w.premi(anna, "cmdChiudiPunteggi", 300);
    w.premi(anna, "cmdStartPartita", 5500);
    EXPECT_EQ(w.record("anna")["stato"], "call");
    // The advert waited, loaded: it shows after a later game.
    EXPECT_TRUE(anna.app->interstitial()->isLoaded());
  }
}

TEST(TableGameEnd, AnAbandonMidHandEndsWithTheSameScoreboardOnEveryClient) {
  RoomsWorld w;
  auto t = avvia(w, 5, true);
  const Prima prima = primaDellaPartita(w, t);
  finisciAnimazione(w, 5, true);
  asta(w, t, Asta::Compagno);
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(giocaCarta(w, t).empty());
  TestClient& dario = *t[3];
  apriAbbandono(w, dario);
  ASSERT_TRUE(dario.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
  w.world.advance(1500);
  ASSERT_EQ(w.record("anna")["stato"], "abb");
  const auto u = verifica(w, t, prima);
  // A companion game abandoned: the unit is 2, dario pays it to each of the four others.
  EXPECT_EQ(u.at("dario"), -8);
  EXPECT_EQ(u.at("anna"), 2);
  // The abandon's scoreboard: no sides, no hand points.
  EXPECT_FALSE(t[1]->shows("punti"));
  EXPECT_EQ(tabellone(*t[1]).righe[0][1], "-");
  EXPECT_EQ(tabellone(*t[1]).commento, "dario ha abbandonato il tavolo");
}

// After a game played to its end, every client's statistics and objectives screens show the
// counters its hand end computed, as game/rules counts them, and the rankings list the players by
// the respect each one published.
TEST(TableGameEnd, TheStatisticsObjectivesAndRankingsAfterAGame) {
  RoomsWorld w;
  auto t = avvia(w, 3, false);
  const auto u = giocaEVerifica(w, t, {"sola at 3", 3, false, Asta::Sola});
  const std::string Ch = w.record("anna")["Ch"];
  chiudiPubblicita(t);
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    rules::Statistiche attese;
    rules::EsitoMano esito;
    esito.resoconto = u;
    rules::aggiornaStatistiche(attese, esito, "sl", c->name, Ch, "");
    const rules::Statistiche& s = c->app->accounts().profile.stat;
    EXPECT_EQ(s.pTot, 1);
    EXPECT_EQ(s.sw, attese.sw);
    EXPECT_EQ(s.scw + s.scl + s.scp, c->name == Ch ? 1 : 0);
    c->app->gotoScreen(screen::kStatistiche);
    w.world.advance(100);
    const std::pair<const char*, int> campi[] = {{"txtw", s.pVinte}, {"txtl", s.pPerse}, {"txttot", 1},
                                                 {"txtsw", attese.sw}, {"txtsl", attese.sl}, {"txtstot", 1},
                                                 {"txtsctot", c->name == Ch ? 1 : 0}, {"txtltot", 0}};
    for (const auto& [nome, valore] : campi) EXPECT_EQ(c->field(nome)->text(), std::to_string(valore)) << nome;
    c->app->gotoScreen(screen::kObiettivi);
    w.world.advance(100);
    EXPECT_EQ(c->field("_tot/txt")->text(), "1 / 400");
    EXPECT_EQ(c->field("_sw/txt")->text(), std::to_string(attese.sw) + " / 10");
    EXPECT_FALSE(c->find("_tot/ico")->visible);
  }
  TestClient& anna = *t[0];
  anna.app->gotoScreen(screen::kClassifica);
  w.world.advance(200);
  std::vector<std::pair<int, std::string>> attesa;
  for (TestClient* c : t) attesa.push_back({-c->app->accounts().profile.stat.risp, c->name});
  std::sort(attesa.begin(), attesa.end());
  auto* list = dynamic_cast<ui::ListHost*>(anna.find("scrollerClassifica"));
  ASSERT_NE(list, nullptr);
  std::vector<std::string> nomi;
  for (const DisplayPtr& riga : list->content().children()) {
    if (riga->name != "elClass") continue;
    nomi.push_back(dynamic_cast<TextField*>(riga->getChildByName("txtUtente"))->text());
  }
  ASSERT_EQ(nomi.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(nomi[i], ui::toUpper(attesa[i].second)) << i;
}

}  // namespace
}  // namespace tarvola::testing
