/*
 * Checks the play requirement and the cards it lets through, mostly from one table of small hands.
 * vista() turns a table row into a table view with fixed seats and "me" still to play,
 * cartaGiocabile() derives the requirement from it, and carteGiocabili() filters the hand with
 * that result, so the two functions are checked as a chain. Two further tests cover team
 * membership and the reading and matching of requirement codes.
 */
#include "game/rules/legality.h"
#include "game/rules/trick.h"

#include <gtest/gtest.h>

namespace tarvola::rules {
namespace {

// Seats: l (leads), x, me, y. Trumps spade unless said otherwise.
struct Caso {
  const char* nome;
  Carte mano;
  CarteATerra tavolo;  // the cards down so far; "me" is added with ""
  std::vector<std::string> sqA, sqB;
  std::string requisito;
  Carte giocabili;
  // Rows are filled by position, so a row that names another leader must also spell out the trump
  // before it, as the "local player leads" row does with 's', "me".
  char trf = 's';
  std::string primo = "l";
};

VistaTavolo vista(const Caso& k) {
  VistaTavolo v;
  v.utente = "me";
  v.giocatoriStanza = {"l", "x", "me", "y"};
  v.cMan = k.mano;
  v.carteATerra = k.tavolo;
  v.carteATerra.emplace("me", "");
  v.primoDiMano = k.primo;
  v.trf = k.trf;
  v.sqA = k.sqA;
  v.sqB = k.sqB;
  return v;
}

// With this on both sides "me" is found in neither, so the side falls to sqB, which holds only the
// empty name. The winner is then never a teammate and the duty to beat or to trump stays in force.
const std::vector<std::string> P = {""};                // placeholder side
const std::vector<std::string> MeWithX = {"x", "me"};   // me and x teammates
const std::vector<std::string> Others = {"l", "y"};
const std::vector<std::string> MeWithY = {"y", "me"};  // x and l opponents
const std::vector<std::string> LX = {"l", "x"};

TEST(Legality, Table) {
  std::vector<Caso> casi = {
      {"local player leads", {"9c", "2c", "5s"}, {{"l", ""}, {"x", ""}}, P, P, "0_", {"9c", "2c", "5s"}, 's', "me"},
      {"leader not played yet", {"9c", "2s"}, {{"l", ""}}, P, P, "0_", {"9c", "2s"}},
      {"leader entry missing", {"9c", "2s"}, {{"x", "3c"}}, P, P, "0_", {"9c", "2s"}},
      {"must beat, opponent winning", {"9c", "2c", "5s"}, {{"l", "3c"}, {"x", "6c"}}, LX, MeWithY, "6c", {"9c"}},
      {"teammate winning: follow any", {"9c", "2c", "5s"}, {{"l", "3c"}, {"x", "6c"}}, MeWithX, Others, "0c", {"9c", "2c"}},
      {"cannot beat: follow any of suit", {"5c", "2c", "9s"}, {{"l", "3c"}, {"x", "6c"}}, LX, MeWithY, "0c", {"5c", "2c"}},
      {"trick trumped: follow, no duty to beat", {"1c", "8c", "9s"}, {{"l", "3c"}, {"x", "4s"}}, P, P, "0c", {"1c", "8c"}},
      {"over-trump", {"2s", "7s", "9d"}, {{"l", "3c"}, {"x", "4s"}}, P, P, "4s", {"7s"}},
      {"cannot over-trump: anything", {"2s", "9d", "1b"}, {{"l", "3c"}, {"x", "4s"}}, P, P, "0_", {"2s", "9d", "1b"}},
      {"must trump, opponent winning", {"2s", "7s", "9d"}, {{"l", "3c"}, {"x", "6c"}}, P, P, "0s", {"2s", "7s"}},
      {"no trump duty when teammate wins", {"2s", "7s", "9d"}, {{"l", "3c"}, {"x", "6c"}}, MeWithX, Others, "0_", {"2s", "7s", "9d"}},
      {"teammate trumped: anything", {"2s", "7s", "9d"}, {{"l", "3c"}, {"x", "4s"}}, MeWithX, Others, "0_", {"2s", "7s", "9d"}},
      {"no suit no trump: anything", {"9d", "1b"}, {{"l", "3c"}, {"x", "6c"}}, LX, MeWithY, "0_", {"9d", "1b"}},
      {"trumps led: must beat", {"9s", "1s", "9c"}, {{"l", "5s"}, {"x", ""}}, P, P, "5s", {"9s"}},
      {"trumps led by teammate", {"9s", "1s", "9c"}, {{"l", "5s"}, {"x", ""}}, {"l", "me"}, {"x", "y"}, "0s", {"9s", "1s"}},
      {"placeholders: nobody is a teammate", {"9c", "2c"}, {{"l", "3c"}, {"x", "6c"}}, P, P, "6c", {"9c"}},
      {"absent sides: nobody is a teammate", {"9c", "2c"}, {{"l", "3c"}, {"x", "6c"}}, {}, {}, "6c", {"9c"}},
      {"leader winning on my side (sqB)", {"9c", "2c"}, {{"l", "8c"}, {"x", "2c"}}, {"x", "y"}, {"l", "me"}, "0c", {"9c", "2c"}},
      {"partner known, I am in sqA", {"9c", "2c"}, {{"l", "8c"}, {"x", "2c"}}, {"me", "y"}, {"l", "x"}, "8c", {"9c"}},
  };
  for (const auto& k : casi) {
    VistaTavolo v = vista(k);
    // The computed requirement, not the expected one, goes on to the filter. With 9c, 2c, 5s in
    // hand and 3c, 6c down, an opponent's 6c gives "6c", which leaves only 9c; a teammate's 6c
    // gives "0c", which leaves 9c and 2c.
    const std::string r = cartaGiocabile(v);
    EXPECT_EQ(r, k.requisito) << k.nome;
    EXPECT_EQ(carteGiocabili(k.mano, r), k.giocabili) << k.nome;
  }
}

TEST(Legality, MioAmico) {
  VistaTavolo v;
  v.utente = "me";
  v.sqA = {"cmp", "me"};
  v.sqB = {"a", "b"};
  EXPECT_TRUE(mioAmico(v, "cmp"));
  EXPECT_TRUE(mioAmico(v, "me"));
  EXPECT_FALSE(mioAmico(v, "a"));
  // The local player now sits in sqB, so sqB becomes his side and a member of sqA is an opponent.
  v.sqA = {"ch"};
  v.sqB = {"me", "a"};
  EXPECT_TRUE(mioAmico(v, "a"));
  EXPECT_FALSE(mioAmico(v, "ch"));
  // Neither side contains the local player, so the answer comes from looking for the name in a
  // list that holds only a placeholder.
  v.sqA = {""};
  v.sqB = {""};
  EXPECT_FALSE(mioAmico(v, "a"));
}

TEST(Legality, RequirementCodes) {
  EXPECT_EQ(Requisito::da("6c").minimo, 6);
  EXPECT_EQ(Requisito::da("6c").seme, 'c');
  EXPECT_TRUE(Requisito::da("0_").qualsiasi());
  EXPECT_TRUE(Requisito::da("junk").qualsiasi());
  EXPECT_EQ(Requisito::da("7_").minimo, 0);  // any suit always has minimum 0
  EXPECT_EQ((Requisito{6, 'c'}).codice(), "6c");
  // The minimum is inclusive. A requirement such as "6c" names a card already on the table, which
  // cannot also be in the hand, so in play only higher clubs pass.
  EXPECT_TRUE(giocabile("6c", "6c"));
  EXPECT_FALSE(giocabile("5c", "6c"));
  EXPECT_FALSE(giocabile("9d", "6c"));
  EXPECT_TRUE(giocabile("0d", "0_"));
}

}  // namespace
}  // namespace tarvola::rules
