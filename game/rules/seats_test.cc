/*
 * Checks the seat walk on a shared four-name table: neighbours with wrap-around, name matching,
 * and the fallbacks for names not seated. The label and rotation helpers are tested on the same
 * table.
 */
#include "game/rules/seats.h"

#include <gtest/gtest.h>

namespace tarvola::rules {
namespace {

const Giocatori g = {"anna", "bruno", "carla", "dario"};

TEST(Seats, ProssimoPrecedente) {
  EXPECT_EQ(prossimo(g, "anna"), "bruno");
  EXPECT_EQ(prossimo(g, "dario"), "anna");  // after the last, the first
  EXPECT_EQ(precedente(g, "anna"), "dario");  // before the first, the last
  EXPECT_EQ(precedente(g, "carla"), "bruno");
}

TEST(Seats, MatchingLowerCaseAndTrim) {
  EXPECT_EQ(prossimo(g, "  BRUNO "), "carla");
  // Here the stored names carry the spaces, which shows that the list side is trimmed too and the
  // result comes back clean.
  EXPECT_EQ(prossimo({" anna", "bruno "}, "anna"), "bruno");
  EXPECT_EQ(precedente({" anna", "bruno "}, "anna"), "bruno");
}

TEST(Seats, NotSeated) {
  EXPECT_EQ(prossimo(g, "zeno"), "anna");
  EXPECT_EQ(precedente(g, "zeno"), "");
  EXPECT_EQ(prossimo({}, "x"), "");
  EXPECT_EQ(precedente({}, "x"), "");
}

TEST(Seats, SeatLabelsAndWalk) {
  EXPECT_EQ(ordineSedili(g, "carla", 4), (std::vector<std::string>{"carla", "dario", "anna", "bruno"}));
  EXPECT_EQ(giroDa(g, "dario"), (Giocatori{"dario", "anna", "bruno", "carla"}));
  // An empty name matches no seat, so the order stays as it is.
  EXPECT_EQ(giroDa(g, ""), g);
}

}  // namespace
}  // namespace tarvola::rules
