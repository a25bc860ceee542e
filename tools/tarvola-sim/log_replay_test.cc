// A run's log read back: every member's record and the service's rebuilt from the lines, the
// members ending on the service's record, and the service's values enough to check every hand's
// plays again; and lines that are not the simulator's refused with their number.
#include "tools/tarvola-sim/log_replay.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/tarvola-sim/hand_checks.h"
#include "tools/tarvola-sim/simulator.h"

namespace tarvola::sim {
namespace {

Json senzaMani(Json v) {
  if (v.is_object() && v.contains("pls")) {
    for (auto& [nome, p] : v["pls"].items()) p.erase("cMan");
  }
  return v;
}

TEST(LogReplay, AFinishedRunIsRebuiltAndCheckedAgainFromItsLog) {
  const std::string file = ::testing::TempDir() + "tarvola_sim_log_replay.jsonl";
  SimOptions o;
  o.tables = 2;
  o.players = 3;
  o.hands = 2;
  o.logPath = file;
  const SimReport r = simulate(o);
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  std::map<std::string, ReplayedRoom> rooms;
  std::string error;
  {
    std::ifstream log(file);
    ASSERT_TRUE(replayLog(log, rooms, error)) << error;
  }
  std::remove(file.c_str());
  ASSERT_EQ(rooms.size(), 2u);
  for (const auto& [room, replayed] : rooms) {
    SCOPED_TRACE(room);
    ASSERT_EQ(replayed.values.size(), 4u);  // three members and the service
    const Json& finale = replayed.values.at("").back();
    for (const auto& [member, values] : replayed.values) EXPECT_EQ(senzaMani(values.back()), senzaMani(finale)) << member;
    // The service's values, cut at each start (each hand from the record as it stood before it),
    // are each a whole hand the checks pass.
    std::vector<HandHistory> mani;
    Json prima;
    for (const Json& v : replayed.values.at("")) {
      if (v.is_object() && v.value("stato", "") == "start" && !prima.is_null() && prima.value("stato", "") != "start") {
        mani.push_back({});
        mani.back().records.push_back(prima);
      }
      if (!mani.empty()) mani.back().records.push_back(v);
      prima = v;
    }
    ASSERT_EQ(mani.size(), 2u);
    for (const HandHistory& h : mani) {
      EXPECT_FALSE(checkPlays(h));
      const auto fine = checkEnding(h);
      EXPECT_FALSE(fine) << fine->what;
    }
  }
}

TEST(LogReplay, RefusesALineThatIsNotTheSimulatorsWithItsNumber) {
  struct Caso {
    const char* testo;
    const char* riga;
  };
  const Caso casi[] = {
      {"{\"room\":\"a\",\"member\":\"b\",\"rev\":1,\"changed\":{}}\nnot json\n", "line 2"},
      {"{\"room\":\"a\",\"member\":\"b\",\"rev\":1}\n", "line 1"},
      {"{\"room\":\"a\",\"member\":\"b\",\"rev\":2,\"changed\":{}}\n", "line 1: rev 2"},
      {"{\"room\":\"a\",\"member\":\"b\",\"rev\":1,\"changed\":{}}\n{\"room\":\"a\",\"member\":\"b\",\"rev\":1,\"changed\":{}}\n",
       "line 2: rev 1"},
  };
  for (const Caso& c : casi) {
    std::istringstream log(c.testo);
    std::map<std::string, ReplayedRoom> rooms;
    std::string error;
    EXPECT_FALSE(replayLog(log, rooms, error)) << c.testo;
    EXPECT_NE(error.find(c.riga), std::string::npos) << error;
  }
}

TEST(LogReplay, AKeyThatWentAwayIsRemovedAndTheRecordGoneWithItsLastKey) {
  std::istringstream log(
      "{\"room\":\"a\",\"member\":\"\",\"rev\":1,\"changed\":{\"stato\":\"attesa\",\"pst\":1}}\n"
      "{\"room\":\"a\",\"member\":\"\",\"rev\":2,\"changed\":{\"pst\":null,\"dM\":\"b\"}}\n"
      "{\"room\":\"a\",\"member\":\"\",\"rev\":3,\"changed\":{\"stato\":null,\"dM\":null}}\n");
  std::map<std::string, ReplayedRoom> rooms;
  std::string error;
  ASSERT_TRUE(replayLog(log, rooms, error)) << error;
  const auto& v = rooms["a"].values[""];
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], (Json{{"stato", "attesa"}, {"pst", 1}}));
  EXPECT_EQ(v[1], (Json{{"stato", "attesa"}, {"dM", "b"}}));
  EXPECT_TRUE(v[2].is_null());
}

}  // namespace
}  // namespace tarvola::sim
