// The contract of platform/database.h, for every implementation (see database_contract.h).
#include "tests/database_contract.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace tarvola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every value a subscription received, as JSON (null for absent).
struct Values {
  // Shared with the handlers made below, so a subscription that outlives this object still has a
  // valid list to write to.
  std::shared_ptr<std::vector<Json>> seen = std::make_shared<std::vector<Json>>();
  Database::ValueHandler handler() const {
    return [seen = seen](const Snapshot& s) { seen->push_back(s.toJson()); };
  }
  const std::vector<Json>& operator*() const { return *seen; }
  size_t size() const { return seen->size(); }
  // Needs at least one delivered value; back() on an empty vector is undefined, so settle first.
  const Json& last() const { return seen->back(); }
};

// Every line a client wrote to its console.
struct Console {
  // The sink holds its own reference to this list, so a client may go on writing after the Console
  // is gone.
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  // Points the client's console at this object's list. Each new Console starts counting from zero,
  // which lets a loop check one case at a time.
  explicit Console(Database& db) {
    db.setConsoleSink([lines = lines](std::string_view line) { lines->emplace_back(line); });
  }
  size_t size() const { return lines->size(); }
};

// Declared ahead because the tests use it before its definition at the end. It settles the
// harness, so deliveries still pending elsewhere may run during a read.
Json read(DatabaseContractTest* t, Database& db, const std::string& path);

// A path with nothing stored still delivers once, as null, so a subscriber can tell an absent
// value from one that has not arrived yet.
TEST_P(DatabaseContractTest, SubscriptionDeliversCurrentValueFirst) {
  db(0).set("rooms/anna/state", "lobby");
  settle();
  Values present, absent;
  db(1).subscribe("rooms/anna/state", present.handler());
  db(1).subscribe("rooms/bruno/state", absent.handler());
  settle();
  EXPECT_THAT(*present, ElementsAre(Json("lobby")));
  EXPECT_THAT(*absent, ElementsAre(Json(nullptr)));
}

TEST_P(DatabaseContractTest, MultiPathUpdateIsOneWholeEventForEverySubscriberItChanges) {
  db(0).set("rooms/anna", {{"state", "deal"}, {"turn", "anna"}, {"players", {{"anna", {{"card", ""}}}}}});
  settle();
  // Four views of one update: the writer's own record, another client's record, a single leaf that
  // changes and a leaf rewritten with its old value.
  Values ownRecord, record, below, untouched;
  db(0).subscribe("rooms/anna", ownRecord.handler());
  db(1).subscribe("rooms/anna", record.handler());
  db(1).subscribe("rooms/anna/players/anna/card", below.handler());
  db(1).subscribe("rooms/anna/turn", untouched.handler());
  settle();
  // Keys of an update are paths below its base, so "players/anna/card" changes one leaf and leaves
  // its siblings alone.
  db(0).update("rooms/anna", {{"state", "play"}, {"players/anna/card", "9c"}, {"turn", "anna"}});
  settle();
  const Json expected = {{"state", "play"}, {"turn", "anna"}, {"players", {{"anna", {{"card", "9c"}}}}}};
  for (const Values* v : {&ownRecord, &record}) {
    ASSERT_EQ(v->size(), 2u);  // the first value, then one event for the update
    EXPECT_EQ(v->last(), expected);
  }
  EXPECT_THAT(*below, ElementsAre(Json(""), Json("9c")));
  EXPECT_THAT(*untouched, ElementsAre(Json("anna")));  // written with the same value: no event
}

// Both fields are written with the same number each time, so any delivered value where they differ
// is a torn update.
TEST_P(DatabaseContractTest, SubscriberNeverSeesHalfAnUpdate) {
  Values seen;
  db(1).subscribe("pair", seen.handler());
  settle();
  for (int i = 1; i <= 10; ++i) db(0).update("pair", {{"a", i}, {"b", i}});
  settle();
  // Only the initial null and one later value are required, because the contract leaves room for
  // merging quick updates. The last value must still be the tenth.
  ASSERT_GE(seen.size(), 2u);
  for (const Json& v : *seen) {
    if (v.is_null()) continue;
    EXPECT_EQ(v["a"], v["b"]) << v.dump();
  }
  EXPECT_EQ(seen.last(), Json({{"a", 10}, {"b", 10}}));
}

// The handler writes to the path it listens to. Each write must come back as a later delivery: the
// absent value reads as 0, then 1, 2 and 3 follow, and at 3 the handler stops writing.
TEST_P(DatabaseContractTest, OwnWriteReachesOwnSubscriptionAtOnceWithoutReentering) {
  Values other;
  db(1).subscribe("counter", other.handler());
  auto seen = std::make_shared<std::vector<int64_t>>();
  auto depth = std::make_shared<int>(0);
  Database& me = db(0);
  me.subscribe("counter", [&me, seen, depth](const Snapshot& s) {
    // Depth goes up on entry and down on exit, so a delivery made inside the handler's own set
    // would count 2 here.
    EXPECT_EQ(++*depth, 1) << "handler re-entered by its own write";
    seen->push_back(s.asInt());
    if (s.asInt() < 3) me.set("counter", s.asInt() + 1);
    --*depth;
  });
  settle();
  ASSERT_THAT(*seen, ElementsAre(0, 1, 2, 3));
  // Without the network: a write's own deliveries are already in the loop.
  me.set("counter", 10);
  EXPECT_EQ(seen->back(), 3) << "delivered inside the call";
  // Runs only what is ready in this client's loop, without settling the harness, so the 10 cannot
  // have depended on a reply from the service.
  h().loop(0).runReady();
  EXPECT_EQ(seen->back(), 10);
  settle();
  EXPECT_EQ(seen->back(), 10);
  EXPECT_EQ(other.last(), Json(10));
}

// A subscriber may miss some of the twenty numbers but must not see them go back, and "done" may
// appear only together with 20.
TEST_P(DatabaseContractTest, WritesOfOneClientApplyInOrderIssued) {
  Values seen;
  db(1).subscribe("log", seen.handler());
  settle();
  for (int i = 1; i <= 20; ++i) db(0).set("log/n", i);
  db(0).set("log/done", "si");
  settle();
  int64_t previous = 0;
  for (const Json& v : *seen) {
    if (v.is_null()) continue;
    // A record that has no n yet counts as 0, the same as the starting value of previous.
    int64_t n = v.value("n", 0);
    EXPECT_GE(n, previous) << "went back";
    if (v.contains("done")) {
      EXPECT_EQ(n, 20) << "a later write overtook an earlier one";
    }
    previous = n;
  }
  EXPECT_EQ(seen.last(), Json({{"done", "si"}, {"n", 20}}));
}

// Either write may win. What counts is that both writers end on the same value and that a third
// client reads it too.
TEST_P(DatabaseContractTest, ConcurrentWritersConverge) {
  Values a, b;
  db(0).subscribe("slot", a.handler());
  db(1).subscribe("slot", b.handler());
  settle();
  db(0).set("slot", "from 0");
  db(1).set("slot", "from 1");
  settle();
  EXPECT_EQ(a.last(), b.last());
  EXPECT_EQ(read(this, db(2), "slot"), a.last());
}

// One way of writing nothing, with the label shown when its case fails.
struct RemovalCase {
  const char* name;
  Json value;
};

TEST_P(DatabaseContractTest, EmptyValuesRemoveTheKey) {
  const RemovalCase cases[] = {
      {"null", nullptr},
      {"empty record", Json::object()},
      {"empty array", Json::array()},
      {"record of empties", {{"x", Json::object()}, {"y", Json::array()}, {"z", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored again in each round because the round before removed it; otherwise the later cases
    // would have nothing to remove.
    db(0).set("user/stat", {{"w", 1}});
    db(0).set("user/name", "anna");
    settle();
    // Only stat goes away. The name beside it keeps the user record present, which the read then
    // shows.
    db(0).set("user/stat", c.value);
    settle();
    EXPECT_EQ(read(this, db(1), "user"), Json({{"name", "anna"}}));
  }
  db(0).remove("user/name");
  settle();
  EXPECT_EQ(read(this, db(1), "user"), Json(nullptr)) << "a record without children is absent";
  db(0).update("user", {{"a", 1}, {"b", 2}});
  // Null and an empty record remove keys inside an update too, and with both children gone the
  // parent disappears as well.
  db(0).update("user", {{"a", nullptr}, {"b", Json::object()}});
  settle();
  EXPECT_EQ(read(this, db(1), "user"), Json(nullptr));
}

// An array and a record keyed from 0 without gaps are the same stored value. With keys 0 and 2
// there is a gap at 1, so that one reads back as a record.
TEST_P(DatabaseContractTest, ArraysAreRecordsKeyedByIndex) {
  db(0).set("t/hand", {"9c", "0d", "5s"});
  db(0).set("t/taken", {""});
  db(0).set("t/byIndex", {{"0", "x"}, {"1", "y"}});
  db(0).set("t/holey", {{"0", "x"}, {"2", "z"}});
  db(0).update("t", {{"hand/1", "7b"}});
  settle();
  Json t = read(this, db(1), "t");
  // Index 1 was replaced through its path, so the element next to it on either side is untouched.
  EXPECT_EQ(t["hand"], Json({"9c", "7b", "5s"}));
  EXPECT_EQ(t["taken"], Json({""})) << "the placeholder stays present";
  EXPECT_EQ(t["byIndex"], Json({"x", "y"})) << "a record keyed 0..n-1 reads back as an array";
  EXPECT_EQ(t["holey"], Json({{"0", "x"}, {"2", "z"}}));
  EXPECT_EQ(read(this, db(1), "t/hand/2"), Json("5s"));
}

TEST_P(DatabaseContractTest, ChildrenComeInTheFixedOrder) {
  db(0).set("order", {{"b", 1}, {"10", 1}, {"2", 1}, {"a", 1}, {"-1", 1}, {"01", 1}, {"B", 1},
                      {"2147483648", 1}});
  settle();
  auto keys = std::make_shared<std::vector<std::string>>();
  db(1).get("order", [keys](const Snapshot& s) { *keys = s.keys(); });
  settle();
  // Names that are plain 32-bit integers come first, by number: -1, 2, 10. The rest follow by
  // character code: "01" has a leading zero and 2147483648 is one above the 32-bit maximum, so
  // both sort as text, and "B" comes before "a".
  EXPECT_THAT(*keys, ElementsAre("-1", "2", "10", "01", "2147483648", "B", "a", "b"));
}

// The set has not been settled when the get is issued, yet the get must see it. A missing path
// answers with null, so the callback runs in both cases.
TEST_P(DatabaseContractTest, GetReadsOnceWithOwnEarlierWrites) {
  db(0).set("users/anna/password", "secret");
  auto got = std::make_shared<std::vector<Json>>();
  auto keep = [got](const Snapshot& s) { got->push_back(s.toJson()); };
  db(0).get("users/anna/password", keep);
  db(0).get("users/nobody/password", keep);
  EXPECT_THAT(*got, IsEmpty()) << "answered inside the call";
  settle();
  EXPECT_THAT(*got, ElementsAre(Json("secret"), Json(nullptr)));
}

// The null from the first settle is the only value allowed. The delivery of 1 is already waiting
// when the subscription ends and must be dropped.
TEST_P(DatabaseContractTest, UnsubscribeStopsDeliveriesAlreadyQueued) {
  Values seen;
  SubscriptionId id = db(0).subscribe("x", seen.handler());
  settle();
  db(0).set("x", 1);  // its delivery is queued in the loop
  db(0).unsubscribe(id);
  db(0).unsubscribe(id);               // twice: ignored
  db(0).unsubscribe(SubscriptionId{});  // empty: ignored
  settle();
  EXPECT_THAT(*seen, ElementsAre(Json(nullptr)));
}

TEST_P(DatabaseContractTest, HandlerMayUnsubscribeItselfAndOthers) {
  Database& me = db(0);
  auto ids = std::make_shared<std::vector<SubscriptionId>>();
  auto calls = std::make_shared<std::vector<std::string>>();
  // The first handler ends both subscriptions, then keeps using what it captured.
  ids->push_back(me.subscribe("x", [&me, ids, calls, tag = std::string(64, 'a')](const Snapshot&) {
    // Both ids are in the list by now because subscribe does not deliver inside the call; the
    // first delivery waits for the settle.
    for (SubscriptionId id : *ids) me.unsubscribe(id);
    // Reads a captured string after the handler has ended its own subscription. At 64 characters
    // it normally lives on the heap, so a handler destroyed while running would show up under a
    // memory checker.
    calls->push_back(tag.substr(0, 1));
  }));
  ids->push_back(me.subscribe("x", [calls](const Snapshot&) { calls->push_back("b"); }));
  settle();
  me.set("x", 1);
  settle();
  EXPECT_THAT(*calls, ElementsAre("a")) << "the second was ended before its first value ran";
}

// The window holds the three lowest children by v. Only children that enter it are reported, not
// those that leave or change within it.
TEST_P(DatabaseContractTest, QueryDeliversTheWindowThenChildrenEnteringIt) {
  db(0).set("ranking", {{"anna", {{"v", -50}}}, {"bruno", {{"v", -70}}}, {"carla", {{"v", -10}}},
                        {"dario", {{"v", -30}}}, {"nov", {{"x", 1}}}});
  settle();
  auto added = std::make_shared<std::vector<std::string>>();
  SubscriptionId q = db(1).subscribeChildAdded("ranking", ChildQuery{"v", 3}, [added](const Snapshot& child) {
    added->push_back(child.key() + "=" + child.child("v").str());
  });
  ASSERT_TRUE(q);
  settle();
  // Ascending v; a child without v sorts first.
  EXPECT_THAT(*added, ElementsAre("nov=", "bruno=-70", "anna=-50"));
  added->clear();
  db(0).set("ranking/nov/v", -5);  // leaves the window: dario moves in
  settle();
  // With nov at -5 the order is bruno -70, anna -50, dario -30, carla -10, nov -5, so dario takes
  // the third place.
  EXPECT_THAT(*added, ElementsAre("dario=-30"));
  added->clear();
  db(0).update("ranking", {{"/elena/v", -90}, {"/fabio/v", -1}});  // one enters, one stays out
  settle();
  // elena at -90 becomes the lowest and pushes dario out without an event; fabio at -1 is far
  // outside. The leading slash in the update keys is accepted.
  EXPECT_THAT(*added, ElementsAre("elena=-90"));
  added->clear();
  db(0).set("ranking/bruno/v", -80);  // changes inside the window: no event
  db(1).unsubscribe(q);
  // At -100 zeno would be the lowest child and enter the window, so silence here depends on the
  // unsubscribe.
  db(0).set("ranking/zeno/v", -100);
  settle();
  EXPECT_THAT(*added, IsEmpty());
}

// The write is left with the service in advance and carried out there when the connection drops.
TEST_P(DatabaseContractTest, OnDisconnectWriteFiresWhenTheConnectionIsLost) {
  db(0).set("users/anna/oL/t", 1000);
  db(0).onDisconnectSet("users/anna/oL/t", 500);
  db(0).onDisconnectSet("users/anna/gone", "si");
  db(0).onDisconnectCancel("users/anna/gone");
  Values watch;
  db(1).subscribe("users/anna", watch.handler());
  settle();
  h().drop(0);
  settle();
  // t went from 1000 to the armed 500, and the missing "gone" shows that the cancelled write did
  // not fire.
  EXPECT_EQ(watch.last(), Json({{"oL", {{"t", 500}}}}));
  h().restore(0);
  db(0).set("users/anna/oL/t", 2000);
  settle();
  EXPECT_EQ(watch.last(), Json({{"oL", {{"t", 2000}}}}));
  h().drop(0);  // still armed after the reconnection
  settle();
  EXPECT_EQ(watch.last(), Json({{"oL", {{"t", 500}}}}));
}

// Client 0 keeps working on its own copy while cut off, and its queued writes reach the service
// only after the connection returns.
TEST_P(DatabaseContractTest, OfflineWritesQueueAndGoOutInOrder) {
  Values mine, theirs;
  auto states = std::make_shared<std::vector<bool>>();
  db(0).setNetworkStateHandler([states](bool up) { states->push_back(up); });
  db(0).subscribe("room", mine.handler());
  db(1).subscribe("room", theirs.handler());
  db(1).set("room/other", "before");
  settle();
  h().drop(0);
  settle();
  db(0).set("room/n", 1);
  db(0).update("room", {{"n", 2}, {"last", "si"}});
  db(1).set("room/other", "while away");  // missed by client 0 until it is back
  settle();
  // The local view is the last known record with the client's own writes laid over it, so "other"
  // still has its old value.
  EXPECT_EQ(mine.last(), Json({{"n", 2}, {"last", "si"}, {"other", "before"}})) << "own writes show offline";
  EXPECT_EQ(theirs.last(), Json({{"other", "while away"}})) << "queued writes stay local";
  h().restore(0);
  settle();
  const Json all = {{"n", 2}, {"last", "si"}, {"other", "while away"}};
  EXPECT_EQ(mine.last(), all);
  EXPECT_EQ(theirs.last(), all);
  // The update that adds "last" also sets n to 2, so seeing "last" with another n would mean it
  // was split while the queue was sent.
  for (const Json& v : *theirs) EXPECT_FALSE(v.contains("last") && v["n"] != 2) << v.dump();
  // One report of the current state on registering, then one for the drop and one for the return.
  EXPECT_THAT(*states, ElementsAre(true, false, true));
  EXPECT_TRUE(db(0).isConnected());
}

TEST_P(DatabaseContractTest, CreateSucceedsForExactlyOneOfTwoRacingClients) {
  // Each result carries its client's index, because the two answers may arrive in either order.
  auto results = std::make_shared<std::vector<std::pair<int, bool>>>();
  for (int i : {0, 1}) {
    db(i).create("users/zoe", {{"password", "from " + std::to_string(i)}},
                 [results, i](bool created) { results->emplace_back(i, created); });
  }
  settle();
  ASSERT_EQ(results->size(), 2u);
  int winner = (*results)[0].second ? (*results)[0].first : (*results)[1].first;
  EXPECT_NE((*results)[0].second, (*results)[1].second) << "exactly one creates";
  EXPECT_EQ(read(this, db(2), "users/zoe/password"), Json("from " + std::to_string(winner)));
  // Starts as true so that an answer that does not come fails the check below, just as a wrong one
  // would.
  bool again = true;
  db(2).create("users/zoe", {{"password", "late"}}, [&again](bool created) { again = created; });
  settle();
  EXPECT_FALSE(again);
  EXPECT_EQ(read(this, db(2), "users/zoe/password"), Json("from " + std::to_string(winner)));
}

// Registering a handler is enough to be told the state once, even though nothing changes
// afterwards.
TEST_P(DatabaseContractTest, NetworkStateHandlerHearsTheCurrentState) {
  auto states = std::make_shared<std::vector<bool>>();
  db(0).setNetworkStateHandler([states](bool up) { states->push_back(up); });
  settle();
  EXPECT_THAT(*states, ElementsAre(true));
  bool signedIn = false;
  db(0).signInAnonymously([&signedIn](bool ok) { signedIn = ok; });
  settle();
  EXPECT_TRUE(signedIn);
  EXPECT_TRUE(db(0).isSignedIn());
}

// A call that breaks the rules of paths, keys or depth: one console line, nothing else.
struct BadCall {
  const char* name;
  // Makes one faulty call on the client it is given; the caller counts the console lines that
  // follow.
  std::function<void(Database&)> call;
};

// Counts "bad" as the first level, so deepPath(3) is "bad/k/k" and deepPath(33) is one level over
// the limit.
std::string deepPath(int levels) {
  std::string p = "bad";
  for (int i = 1; i < levels; ++i) p += "/k";
  return p;
}

// Wraps a number in the given number of records: deepValue(2) is {"k":{"k":1}}. Stored at "bad/x",
// which is two levels itself, 30 gives the allowed 32 and 31 gives 33.
Json deepValue(int levels) {
  Json v = 1;
  for (int i = 0; i < levels; ++i) v = Json{{"k", v}};
  return v;
}

TEST_P(DatabaseContractTest, BadPathsAndKeysWriteOneConsoleLineAndNothingElse) {
  const BadCall cases[] = {
      {"empty path", [](Database& d) { d.set("", 1); }},
      {"root only", [](Database& d) { d.set("/", 1); }},
      {"dot in key", [](Database& d) { d.set("bad/a.b", 1); }},
      {"empty name", [](Database& d) { d.set("bad//x", 1); }},
      {"dollar", [](Database& d) { d.set("bad/$x", 1); }},
      {"hash", [](Database& d) { d.remove("bad/#"); }},
      {"brackets", [](Database& d) { d.update("bad", {{"[0]", 1}}); }},
      {"control character", [](Database& d) { d.set("bad/a\nb", 1); }},
      {"33 levels", [](Database& d) { d.set(deepPath(33), 1); }},
      {"bad key inside the value", [](Database& d) { d.set("bad/x", {{"ok", 1}, {"no.pe", 2}}); }},
      {"bad key inside an update", [](Database& d) { d.update("bad", {{"x", 1}, {"y/a$", 2}}); }},
      {"value too deep", [](Database& d) { d.set("bad/x", deepValue(31)); }},
      {"overlapping update paths", [](Database& d) { d.update("bad", {{"x", 1}, {"x/y", 2}}); }},
      {"invalid UTF-8", [](Database& d) { d.set("bad/x", std::string("\xff\xfe")); }},
      {"on-disconnect bad path", [](Database& d) { d.onDisconnectSet("bad/a.b", 1); }},
  };
  Values watch;
  db(1).subscribe("bad", watch.handler());
  db(0).set("bad/keep", "me");
  settle();
  // Taken after the valid write has been delivered, so any later growth comes from one of the
  // faulty calls.
  const size_t before = watch.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new console for each case keeps the expected count at one and pins a failure to its own
    // label.
    Console console(db(0));
    c.call(db(0));
    settle();
    EXPECT_EQ(console.size(), 1u);
  }
  EXPECT_EQ(watch.size(), before) << "nothing delivered";
  EXPECT_EQ(read(this, db(1), "bad"), Json({{"keep", "me"}})) << "nothing written";
  // The deepest value that is allowed: 32 levels in all.
  Console console(db(0));
  db(0).set("bad/x", deepValue(30));
  settle();
  EXPECT_EQ(console.size(), 0u);
  EXPECT_TRUE(read(this, db(1), "bad/x").is_object());
}

// Five faulty calls, five console lines. The read and the create still answer, with null and
// false, so a waiting caller is not left hanging; the subscriptions return an empty id instead. A
// query limit of 0 counts as a fault too.
TEST_P(DatabaseContractTest, BadPathsOfReadsAndSubscriptions) {
  Console console(db(0));
  auto got = std::make_shared<std::vector<Json>>();
  db(0).get("users/a.b/password", [got](const Snapshot& s) { got->push_back(s.toJson()); });
  Values never;
  SubscriptionId sub = db(0).subscribe("users/a$b", never.handler());
  SubscriptionId query = db(0).subscribeChildAdded("ranking", ChildQuery{"v.x", 3}, [](const Snapshot&) {});
  SubscriptionId noLimit = db(0).subscribeChildAdded("ranking", ChildQuery{"v", 0}, [](const Snapshot&) {});
  bool created = true;
  db(0).create("users/a#", 1, [&created](bool ok) { created = ok; });
  settle();
  EXPECT_THAT(*got, ElementsAre(Json(nullptr))) << "a read that fails delivers nothing, once";
  EXPECT_FALSE(sub);
  EXPECT_FALSE(query);
  EXPECT_FALSE(noLimit);
  EXPECT_EQ(never.size(), 0u);
  EXPECT_FALSE(created);
  EXPECT_EQ(console.size(), 5u);
}

// Every outcome of a conditional update, in order.
struct Outcomes {
  struct Outcome {
    bool applied;
    // The values the service found at the condition paths when it refused the update; empty when
    // it applied or when the call was malformed.
    PathValues found;
  };
  // Shared with the handler, so an answer that arrives late still has somewhere to go.
  std::shared_ptr<std::vector<Outcome>> seen = std::make_shared<std::vector<Outcome>>();
  Database::ConditionalHandler handler() const {
    return [seen = seen](bool applied, const PathValues& found) { seen->push_back({applied, found}); };
  }
  size_t size() const { return seen->size(); }
  const Outcome& operator[](size_t i) const { return (*seen)[i]; }
};

// One set of conditions against the same stored room, with the expected verdict and, for a
// refusal, what should be reported back.
struct ConditionCase {
  const char* name;
  PathValues conditions;
  bool holds;
  PathValues found;  // when it does not hold
};

// A refusal reports each condition path with its stored value, even those that matched: when only
// host differs, init is returned as well. Records are compared whole, so asking for anna and bruno
// fails when only anna is there.
TEST_P(DatabaseContractTest, UpdateIfAppliesOnlyWhileEveryConditionHolds) {
  const Json room = {{"init", "w"}, {"host", "anna"}, {"pls", {{"anna", {{"cG", "x"}}}}}, {"mode", {1, 2}}};
  const ConditionCase cases[] = {
      {"no conditions", {}, true, {}},
      {"values as stored", {{"init", "w"}, {"/host", "anna"}}, true, {}},
      {"absent as null, {} and []", {{"id", nullptr}, {"pls/bruno", Json::object()}, {"x/y", Json::array()}}, true, {}},
      {"a whole record", {{"pls", {{"anna", {{"cG", "x"}}}}}}, true, {}},
      {"an array as its record", {{"mode", {{"0", 1}, {"1", 2}}}}, true, {}},
      {"one of two differs", {{"init", "w"}, {"host", "bruno"}}, false, {{"init", "w"}, {"host", "anna"}}},
      {"present where absence is required", {{"pls/anna", nullptr}}, false, {{"pls/anna", {{"cG", "x"}}}}},
      {"absent where a value is required", {{"id", 7}}, false, {{"id", nullptr}}},
      {"a number is not its text", {{"mode/0", "1"}}, false, {{"mode/0", 1}}},
      {"part of a record", {{"pls", {{"anna", {{"cG", "x"}}}, {"bruno", {{"cG", "y"}}}}}}, false,
       {{"pls", {{"anna", {{"cG", "x"}}}}}}},
  };
  Values watch;
  db(1).subscribe("stanza/anna", watch.handler());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten in each round because a case that holds changes init and removes pls.
    db(0).set("stanza/anna", room);
    settle();
    const size_t before = watch.size();
    Outcomes outcomes;
    db(0).updateIf("stanza/anna", c.conditions, {{"init", "s"}, {"pls/anna/cG", nullptr}}, outcomes.handler());
    settle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].applied, c.holds);
    Json expected = room;
    if (c.holds) {
      expected["init"] = "s";
      // Removing cG leaves anna empty, and then pls, so the whole branch disappears and not just
      // the leaf.
      expected.erase("pls");
      EXPECT_THAT(outcomes[0].found, IsEmpty());
      EXPECT_EQ(watch.size(), before + 1) << "one event for the whole update";
    } else {
      EXPECT_EQ(outcomes[0].found, c.found);
      EXPECT_EQ(watch.size(), before) << "nothing delivered";
    }
    // Read through a third client, so the result comes from neither the writer's nor the watcher's
    // own view.
    EXPECT_EQ(read(this, db(2), "stanza/anna"), expected);
  }
}

// Both clients ask while init is "w" and by is absent. The first to be judged sets by, so the
// other finds both conditions broken and receives the winner's values.
TEST_P(DatabaseContractTest, UpdateIfAppliesForExactlyOneOfTwoRacingClients) {
  db(0).set("stanza/anna/init", "w");
  settle();
  Values ownFirst, ownSecond;
  db(0).subscribe("stanza/anna", ownFirst.handler());
  db(1).subscribe("stanza/anna", ownSecond.handler());
  settle();
  Outcomes outcomes[2];
  for (int i : {0, 1}) {
    db(i).updateIf("stanza/anna", {{"init", "w"}, {"by", nullptr}}, {{"init", "s"}, {"by", i}},
                   outcomes[i].handler());
  }
  settle();
  ASSERT_EQ(outcomes[0].size(), 1u);
  ASSERT_EQ(outcomes[1].size(), 1u);
  ASSERT_NE(outcomes[0][0].applied, outcomes[1][0].applied) << "exactly one applies";
  const int winner = outcomes[0][0].applied ? 0 : 1;
  const PathValues lost = {{"init", "s"}, {"by", winner}};
  EXPECT_EQ(outcomes[1 - winner][0].found, lost);
  const Json final = {{"init", "s"}, {"by", winner}};
  EXPECT_EQ(ownFirst.last(), final);
  EXPECT_EQ(ownSecond.last(), final);
  // The two values are the one from subscribing and the winner's. A client that showed its
  // conditional write before the verdict would have more.
  for (const Values* v : {&ownFirst, &ownSecond}) EXPECT_EQ(v->size(), 2u) << "no value of the loser shown";
}

TEST_P(DatabaseContractTest, OfflineUpdateIfIsJudgedWhenItReachesTheService) {
  db(0).set("t", {{"turn", "anna"}, {"n", 0}});
  settle();
  Values mine;
  db(0).subscribe("t", mine.handler());
  settle();
  h().drop(0);
  settle();
  Outcomes stale, fresh;
  // Queued ahead of both conditional updates, so n is already 1 when the second one is judged.
  db(0).set("t/n", 1);
  // Judged after the write before it, against the tree as the service holds it then.
  db(0).updateIf("t", {{"turn", "anna"}}, {{"card", "9c"}}, stale.handler());
  db(0).updateIf("t", {{"n", 1}, {"turn", "bruno"}}, {{"turn", "carla"}}, fresh.handler());
  // Reaches the service while client 0 is away. On return the first update expects anna but finds
  // bruno and is refused; the second expects n 1 and bruno, holds, and sets carla.
  db(1).set("t/turn", "bruno");
  settle();
  EXPECT_EQ(stale.size(), 0u) << "decided only by the service";
  EXPECT_EQ(fresh.size(), 0u);
  EXPECT_EQ(mine.last(), Json({{"turn", "anna"}, {"n", 1}})) << "a plain write shows offline, a conditional not";
  h().restore(0);
  settle();
  ASSERT_EQ(stale.size(), 1u);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_FALSE(stale[0].applied);
  EXPECT_EQ(stale[0].found, PathValues({{"turn", "bruno"}}));
  EXPECT_TRUE(fresh[0].applied);
  // No card here, because the refused update must leave nothing behind.
  const Json final = {{"turn", "carla"}, {"n", 1}};
  EXPECT_EQ(mine.last(), final);
  EXPECT_EQ(read(this, db(1), "t"), final);
}

// Each call passes a null handler, so the console line must appear even when nobody waits for the
// answer. An update without values is also refused, although its condition would hold.
TEST_P(DatabaseContractTest, BadUpdateIfWritesOneConsoleLineAndAnswersNotApplied) {
  const BadCall cases[] = {
      {"bad base path", [](Database& d) { d.updateIf("bad/a.b", {}, {{"x", 1}}, nullptr); }},
      {"bad condition key", [](Database& d) { d.updateIf("bad", {{"a$", 1}}, {{"x", 1}}, nullptr); }},
      {"condition too deep", [](Database& d) { d.updateIf("bad", {{"x", deepValue(31)}}, {{"x", 1}}, nullptr); }},
      {"no values", [](Database& d) { d.updateIf("bad", {{"keep", "me"}}, {}, nullptr); }},
      {"overlapping values", [](Database& d) { d.updateIf("bad", {}, {{"x", 1}, {"x/y", 2}}, nullptr); }},
  };
  Values watch;
  db(1).subscribe("bad", watch.handler());
  db(0).set("bad/keep", "me");
  settle();
  const size_t before = watch.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Console console(db(0));
    c.call(db(0));
    settle();
    EXPECT_EQ(console.size(), 1u);
  }
  Console console(db(0));
  Outcomes outcome;
  // The same kind of fault with a handler: the answer comes later through the loop, as not applied
  // and with nothing found.
  db(0).updateIf("bad", {{"a#", 1}}, {{"x", 1}}, outcome.handler());
  EXPECT_EQ(outcome.size(), 0u) << "answered inside the call";
  settle();
  ASSERT_EQ(outcome.size(), 1u);
  EXPECT_FALSE(outcome[0].applied);
  EXPECT_THAT(outcome[0].found, IsEmpty());
  EXPECT_EQ(watch.size(), before) << "nothing delivered";
  EXPECT_EQ(read(this, db(1), "bad"), Json({{"keep", "me"}})) << "nothing written";
}

// The callback runs during the settle and not inside get, so the result is shared with it. The
// starting text differs from null, which keeps a missing answer apart from an absent value.
Json read(DatabaseContractTest* t, Database& db, const std::string& path) {
  auto out = std::make_shared<Json>("<no answer>");
  db.get(path, [out](const Snapshot& s) { *out = s.toJson(); });
  t->settleForHelpers();
  return *out;
}

}  // namespace
}  // namespace tarvola
