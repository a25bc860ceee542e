// The deal animation as whole tables see it, sampled on the manual clock every 10 ms on every
// client: card backs leave the deck in the middle of the table and glide in a straight line to a
// seat; the players receive them packet by packet in turn from the first bidder, the local
// player's cards landing on the places of its hand; each card is announced by the selection sound
// before it flies; at the end the deck has gone and every hand shows as it did before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/rules/seats.h"
#include "platform/audio.h"
#include "tests/table_world.h"

namespace tarvola::testing {
namespace {

double distanza(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// How far p lies from the line through a and b.
double dallaRetta(Point p, Point a, Point b) {
  const double l = distanza(a, b);
  if (l < 1e-9) return distanza(p, a);
  return std::abs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / l;
}

struct Arrivo {
  int64_t ms = 0;
  std::string giocatore;
  int postoInMano = -1;  // the local player's: the place of the hand it landed on
};

// One client's table during the deal: where every flying back has been, and where it landed.
class Osservatore {
 public:
  explicit Osservatore(TestClient& c) : c_(c) {}

  void campiona(int64_t ms) {
    table::TableWidgets& tw = widgets(c_);
    const Point mazzo = tw.trionfo.localToGlobal({0, 0});
    for (int d = 0; d < 4; ++d) {
      table::CardView& dorso = tw.distribuzione.dorso(d);
      std::vector<Point>& volo = voli_[d];
      const bool inAria = dorso.visible && dorso.alpha > 0 && tw.distribuzione.visible;
      const Point p = dorso.localToGlobal({0, 0});
      // A back seen nearer the deck than a moment ago has landed and left again.
      if (!volo.empty() && (!inAria || distanza(p, mazzo) < distanza(volo.back(), mazzo) - 20)) atterra(d, ms, mazzo);
      if (inAria) {
        if (volo.empty()) ++partenze_;
        volo.push_back(p);
      }
    }
    const auto& suoni = c_.audio.played();
    suoni_ = static_cast<int>(std::count(suoni.begin(), suoni.end(), Sound::sSel)) - suoniPrima_;
    // Every card is announced before it leaves the deck.
    if (suoni_ < partenze_ && !senzaSuono_) senzaSuono_ = ms;
  }

  void inizia() {
    const auto& suoni = c_.audio.played();
    suoniPrima_ = static_cast<int>(std::count(suoni.begin(), suoni.end(), Sound::sSel));
  }

  const std::vector<Arrivo>& arrivi() const { return arrivi_; }
  int suoni() const { return suoni_; }
  // The first moment more cards had left the deck than sounds had been heard.
  const std::optional<int64_t>& senzaSuono() const { return senzaSuono_; }
  bool inVolo() const {
    for (const auto& v : voli_)
      if (!v.empty()) return true;
    return false;
  }

 private:
  void atterra(int d, int64_t ms, Point mazzo) {
    std::vector<Point>& volo = voli_[d];
    const Point arrivo = volo.back();
    SCOPED_TRACE(c_.name + ": the back " + std::to_string(d) + " landing at " + std::to_string(ms));
    // From the deck, straight on towards where it lands.
    for (size_t i = 0; i < volo.size(); ++i) {
      EXPECT_LE(dallaRetta(volo[i], mazzo, arrivo), 12) << "sample " << i;
      if (i > 0) {
        EXPECT_LE(distanza(volo[i], arrivo), distanza(volo[i - 1], arrivo) + 0.5) << "sample " << i;
      }
    }
    EXPECT_GT(distanza(mazzo, arrivo), 100);
    // It lands on a seat's table-card place, or on a place of the local player's hand.
    table::TableWidgets& tw = widgets(c_);
    Arrivo a;
    a.ms = ms;
    double migliore = 20;
    for (int k = 1; k < tw.players(); ++k) {
      const double dk = distanza(arrivo, tw.posto(k).card().localToGlobal({0, 0}));
      if (dk < migliore) {
        migliore = dk;
        a.giocatore = tw.seat(k).nome();
      }
    }
    for (int q = 0; q < static_cast<int>(tw.hand.mano().size()); ++q) {
      const double dq = distanza(arrivo, tw.hand.place(q).localToGlobal({0, 0}));
      if (dq < migliore) {
        migliore = dq;
        a.giocatore = c_.name;
        a.postoInMano = q;
      }
    }
    EXPECT_FALSE(a.giocatore.empty()) << "landed at " << arrivo.x << ", " << arrivo.y << ", on no seat";
    arrivi_.push_back(a);
    volo.clear();
  }

  TestClient& c_;
  std::vector<Point> voli_[4];
  std::vector<Arrivo> arrivi_;
  int partenze_ = 0;
  int suoniPrima_ = 0;
  int suoni_ = 0;
  std::optional<int64_t> senzaSuono_;
};

struct Caso {
  int n;
  bool cmp;
  int pacchetti;
  int primoGiro;  // cards of each of the first n packets
  int poi;        // cards of every later packet
};

TEST(TableDealAnimation, CardBacksFlyFromTheDeckToEachPlayerInTurnAndTheHandsShowAtTheEnd) {
  const Caso casi[] = {{3, false, 9, 4, 4}, {5, false, 10, 4, 3}, {8, true, 16, 3, 2}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(std::to_string(caso.n) + (caso.cmp ? " companion" : " monte"));
    RoomsWorld w;
    // Up to just before the deal: the host's start lands about 5 s after its tap.
    auto t = avvia(w, caso.n, caso.cmp, {}, 0, 4000);
    std::vector<Osservatore> osservatori;
    for (TestClient* c : t) osservatori.emplace_back(*c);
    auto diMano = [&] {
      for (TestClient* c : t)
        if (c->screen() != screen::tavoloPer(caso.n) || !gioco(*c).animazioneInCorso()) return false;
      return true;
    };
    for (int i = 0; i < 300 && !diMano(); ++i) w.world.advance(10);
    ASSERT_TRUE(diMano());
    ASSERT_FALSE(gioco(*t[0]).primaAnimazioniCarteFatta()) << "the cards started flying before the test looked";
    for (Osservatore& o : osservatori) o.inizia();
    const Json r = w.record("anna");
    ASSERT_EQ(r["stato"], "call");

    // The deck shows in the middle of the table before a card flies.
    for (TestClient* c : t) {
      table::TableWidgets& tw = widgets(*c);
      EXPECT_TRUE(tw.distribuzione.visible) << c->name;
      EXPECT_TRUE(tw.distribuzione.cimaDelMazzo().visible) << c->name;
    }
    int64_t ms = 0;
    bool volato = false;
    while (gioco(*t[0]).animazioneInCorso()) {
      ASSERT_LT(ms, 10000) << "the deal never ends";
      w.world.advance(10);
      ms += 10;
      for (Osservatore& o : osservatori) {
        o.campiona(ms);
        volato = volato || o.inVolo();
      }
    }
    EXPECT_TRUE(volato);

    const std::vector<std::string> ord = r["ord"].get<std::vector<std::string>>();
    const std::vector<std::string> giro = rules::giroDa(ord, r["dM"].get<std::string>());
    const size_t monte = r.contains("monte") ? r["monte"].size() : 0;
    int carte = 0;
    for (size_t i = 0; i < ord.size(); ++i) carte += static_cast<int>(r["pls"][ord[i]]["cMan"].size());
    for (size_t i = 0; i < t.size(); ++i) {
      TestClient& c = *t[i];
      SCOPED_TRACE(c.name);
      const std::vector<Arrivo>& arrivi = osservatori[i].arrivi();
      // The packets, as the cards landed: one to each player in turn, from the first bidder.
      std::vector<std::pair<std::string, int>> pacchetti;
      for (const Arrivo& a : arrivi) {
        if (pacchetti.empty() || pacchetti.back().first != a.giocatore) pacchetti.push_back({a.giocatore, 0});
        ++pacchetti.back().second;
      }
      ASSERT_EQ(static_cast<int>(pacchetti.size()), caso.pacchetti);
      for (int p = 0; p < caso.pacchetti; ++p) {
        EXPECT_EQ(pacchetti[p].first, giro[p % caso.n]) << "packet " << p + 1;
        EXPECT_EQ(pacchetti[p].second, p < caso.n ? caso.primoGiro : caso.poi) << "packet " << p + 1;
      }
      // Every player had its hand's worth, the local player's on the places of its hand, one each.
      std::map<std::string, int> perGiocatore;
      std::set<int> postiInMano;
      for (const Arrivo& a : arrivi) {
        ++perGiocatore[a.giocatore];
        if (a.giocatore == c.name) {
          EXPECT_TRUE(postiInMano.insert(a.postoInMano).second) << a.postoInMano;
        }
      }
      for (const std::string& p : ord) EXPECT_EQ(perGiocatore[p], static_cast<int>(r["pls"][p]["cMan"].size())) << p;
      EXPECT_EQ(static_cast<int>(postiInMano.size()), static_cast<int>(r["pls"][c.name]["cMan"].size()));
      // One selection sound for each card dealt.
      EXPECT_EQ(osservatori[i].suoni(), carte);
      EXPECT_FALSE(osservatori[i].senzaSuono()) << "a card flew unannounced at " << *osservatori[i].senzaSuono();
      // What is left of the deck is the monte, under which the trump card comes out.
      EXPECT_EQ(widgets(c).distribuzione.nelMazzo(), static_cast<int>(monte));
    }

    // The end: the deck gone, nothing in the air, every hand as it was dealt and shown in full.
    w.world.advance(2500);
    for (TestClient* c : t) {
      SCOPED_TRACE(c->name);
      table::TableWidgets& tw = widgets(*c);
      EXPECT_FALSE(tw.distribuzione.visible);
      for (int d = 0; d < 4; ++d) EXPECT_FALSE(tw.distribuzione.dorso(d).visible) << d;
      const auto mano = r["pls"][c->name]["cMan"].get<std::vector<std::string>>();
      EXPECT_EQ(tw.hand.mano(), mano);
      for (size_t q = 0; q < mano.size(); ++q) {
        EXPECT_TRUE(tw.hand.place(static_cast<int>(q)).visible) << q;
        EXPECT_EQ(tw.hand.place(static_cast<int>(q)).alpha, 1) << q;
        EXPECT_EQ(tw.hand.place(static_cast<int>(q)).carta(), mano[q]) << q;
      }
      EXPECT_EQ(tw.trionfo.alpha, 1);
      EXPECT_EQ(tw.semeTavolo.alpha, 1);
    }
  }
}

}  // namespace
}  // namespace tarvola::testing
