#include "server/service_core.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

#include "server/memory_store.h"
#include "server/testing/recording_sink.h"
#include "server/testing/slow_disk_store.h"

namespace tarvola::server {
namespace {

using testing::RecordingSink;
using testing::SlowDiskStore;

using Json = nlohmann::json;

db::AccessRules parseRules(const char* text) {
  std::string error;
  auto rules = db::AccessRules::parseText(text, &error);
  EXPECT_TRUE(rules) << error;
  return std::move(*rules);
}

// Any connection with a device may read and write the whole tree, and one without a device may do
// neither. Nothing is hidden from a signed-in connection, so tests of filtering need rules of
// their own.
const char* kSignedIn = R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})";

// The clock stands still at 1000 ms. No verifier is passed, so password checks are made at once
// and a login is answered within its own receive() call.
class CoreTest : public ::testing::Test {
 protected:
  CoreTest() : rules_(parseRules(kSignedIn)), core_(store_, rules_, limits(), [] { return int64_t{1000}; }, [](const std::string&) {}) {}
  // Bounds small enough for a test to reach in a few requests. Several tests count on the exact
  // numbers: five garbage frames close a connection, a fifth subscription is refused, and 5000
  // spaces are more than a frame may hold. Fields not set here keep their defaults, such as a
  // depth of 32 and a query limit of 10000.
  static CoreLimits limits() {
    CoreLimits l;
    l.maxSubscriptions = 4;
    l.maxOnDisconnect = 2;
    l.maxBadFramesInARow = 5;
    l.maxFrameBytes = 4096;
    return l;
  }

  // One connection as a test sees it. The sink is shared with the core, so it can still be read
  // after the connection has ended. Request ids count from 1 for each client separately, so two
  // clients use the same numbers.
  struct Client {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    ServiceCore::SessionId id = 0;
    uint64_t nextId = 1;
  };
  // Opens a connection, says hello and, unless told otherwise, signs in as a new device. The
  // frames of this handshake are thrown away, so a test that needs the session token or the
  // credential must open its connection by hand. Call it while autoSync is on: otherwise the
  // signIn ack would still be queued and turn up among later frames.
  Client connect(bool signIn = true) {
    Client c;
    c.id = core_.open(c.sink, "test");
    send(c, {{"op", "hello"}, {"v", 1}});
    if (signIn) send(c, {{"op", "signIn"}});
    c.sink->take();
    return c;
  }
  // Sends a request and returns every frame it produced (with its reply last).
  Json send(Client& c, Json frame) {
    // A test that names its own id keeps it; otherwise the client's next number is used.
    if (!frame.contains("id")) frame["id"] = c.nextId++;
    core_.receive(c.id, frame.dump());
    // Takes everything waiting in this client's sink, so events raised by other clients since the
    // last take come first. What the request causes on other connections stays in their sinks.
    return c.sink->take();
  }
  // Needs at least one frame to have arrived. With autoSync off a write yields none until sync(),
  // and back() on the empty result would be invalid, so such tests use send() or receive().
  Json last(Client& c, Json frame) { return send(c, std::move(frame)).back(); }

  SlowDiskStore store_;  // durable at once unless a test clears autoSync
  db::AccessRules rules_;
  // Declared after store_ and rules_ because it holds references to both: members are built in
  // this order and destroyed in reverse, so the core goes first.
  ServiceCore core_;
};

TEST_F(CoreTest, BadInputIsAnsweredAndNeverTouchesTheTree) {
  Client c = connect();
  ASSERT_EQ(last(c, {{"op", "set"}, {"path", "keep"}, {"value", 1}})["op"], "ack");
  store_.sync();
  // The revision every case below must leave unchanged, taken after the one write that is meant to
  // succeed.
  const uint64_t rev = core_.revision();
  std::string deep = "1";
  for (int i = 0; i < 40; ++i) deep = "{\"a\":" + deep + "}";
  // The innermost value would sit 33 keys deep once stored, two from the path a/b and 31 from the
  // nesting, one more than the depth of 32 allows. Neither part is too deep alone, so the case
  // shows that path and value are measured together.
  std::string tooDeepForEnvelope = "1";
  for (int i = 0; i < 31; ++i) tooDeepForEnvelope = "{\"a\":" + tooDeepForEnvelope + "}";
  struct Case {
    // The raw text of the frame. Cases such as broken JSON, a lone 0xff byte or 5000 spaces cannot
    // be written as a Json value and dumped, so they go to receive() as they are.
    std::string frame;
    const char* code;
  } cases[] = {
      {"not json", "bad_frame"},
      {"[1,2]", "bad_frame"},
      {"{\"op\":\"set\",\"path\":\"a\",\"value\":1}", "bad_request"},  // no id
      {"{\"id\":-1,\"op\":\"get\",\"path\":\"a\"}", "bad_request"},
      {"{\"id\":1.5,\"op\":\"get\",\"path\":\"a\"}", "bad_request"},
      {"{\"id\":1,\"op\":7}", "bad_request"},
      {"{\"id\":1,\"op\":\"frobnicate\"}", "unknown_op"},
      {"{\"id\":1,\"op\":\"register\",\"user\":\"a\"}", "unknown_op"},
      {"{\"id\":1,\"op\":\"login\",\"user\":\"a\"}", "bad_request"},  // no password
      {"{\"id\":1,\"op\":\"operator\",\"credential\":[]}", "bad_request"},
      {"{\"id\":1,\"op\":\"hello\",\"v\":1}", "bad_request"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a.b\",\"value\":1}", "invalid_path"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a//b\",\"value\":1}", "invalid_path"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"\",\"value\":1}", "invalid_path"},
      {"{\"id\":1,\"op\":\"set\",\"path\":5,\"value\":1}", "bad_request"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a\"}", "bad_request"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a\",\"value\":{\"b$\":1}}", "invalid_value"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a\",\"value\":{\"\\u0001\":1}}", "invalid_value"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a\",\"value\":" + deep + "}", "invalid_value"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a/b\",\"value\":" + tooDeepForEnvelope + "}", "invalid_value"},
      {"{\"id\":1,\"op\":\"update\",\"path\":\"a\",\"values\":{}}", "bad_request"},
      {"{\"id\":1,\"op\":\"update\",\"path\":\"a\",\"values\":[1]}", "bad_request"},
      {"{\"id\":1,\"op\":\"update\",\"path\":\"a\",\"values\":{\"b\":1,\"b/c\":2}}", "invalid_path"},
      {"{\"id\":1,\"op\":\"update\",\"path\":\"a\",\"values\":{\"b#\":1}}", "invalid_path"},
      {"{\"id\":1,\"op\":\"create\",\"path\":\"a\",\"value\":{}}", "invalid_value"},
      {"{\"id\":1,\"op\":\"listen\",\"path\":\"a\"}", "bad_request"},
      {"{\"id\":1,\"op\":\"listen\",\"sub\":0,\"path\":\"a\"}", "bad_request"},
      {"{\"id\":1,\"op\":\"query\",\"sub\":1,\"path\":\"a\",\"orderBy\":\"\",\"limit\":3}", "invalid_query"},
      {"{\"id\":1,\"op\":\"query\",\"sub\":1,\"path\":\"a\",\"orderBy\":\"v\",\"limit\":0}", "invalid_query"},
      {"{\"id\":1,\"op\":\"query\",\"sub\":1,\"path\":\"a\",\"orderBy\":\"v\",\"limit\":100001}", "invalid_query"},
      {"{\"id\":1,\"op\":\"signIn\",\"credential\":\"nope\"}", "auth_failed"},
      {"{\"id\":1,\"op\":\"signIn\",\"credential\":\"" + std::string(32, 'a') + ":" + std::string(64, 'b') + "\"}",
       "auth_failed"},
      {"{\"id\":1,\"op\":\"onDisconnectSet\",\"path\":\"a[\",\"value\":1}", "invalid_path"},
      {"{\"id\":1,\"op\":\"updateIf\",\"path\":\"a\",\"values\":{\"b\":1}}", "bad_request"},
      {"{\"id\":1,\"op\":\"updateIf\",\"path\":\"a\",\"conditions\":{},\"values\":{}}", "bad_request"},
      {"{\"id\":1,\"op\":\"updateIf\",\"path\":\"a\",\"conditions\":{\"b.c\":1},\"values\":{\"b\":1}}",
       "invalid_path"},
      {"{\"id\":1,\"op\":\"set\",\"path\":\"a\",\"value\":\"\xff\"}", "bad_frame"},
      {std::string(5000, ' '), "bad_frame"},
  };
  for (const auto& k : cases) {
    core_.receive(c.id, k.frame);
    Json frames = c.sink->take();
    // Exactly one frame for each bad input: a refusal must not be followed by an ack or a second
    // error.
    ASSERT_EQ(frames.size(), 1u) << k.frame.substr(0, 80);
    EXPECT_EQ(frames[0]["op"], "error") << k.frame.substr(0, 80);
    EXPECT_EQ(frames[0]["code"], k.code) << k.frame.substr(0, 80) << " -> " << frames[0].dump();
    EXPECT_EQ(core_.revision(), rev);
    c.sink->closed.reset();
    // Reset the malformed-frame counter between cases with one good request.
    ASSERT_EQ(last(c, {{"op", "ping"}})["op"], "ack");
  }
  // The value written at the start is still readable, so the connection has survived all the
  // refusals and the tree kept its content.
  EXPECT_EQ(last(c, {{"op", "get"}, {"path", "keep"}})["value"], 1);
  core_.receiveBinary(c.id);
  EXPECT_EQ(c.sink->take()[0]["code"], "bad_frame");
}

TEST_F(CoreTest, SessionRulesHelloFirstVersionAndAbuse) {
  Client early;
  early.id = core_.open(early.sink, "t");
  // The refusal comes before any access check: the code is hello_required although this connection
  // could not read the path anyway.
  EXPECT_EQ(last(early, {{"op", "get"}, {"path", "a"}})["code"], "hello_required");
  EXPECT_EQ(early.sink->closed, 1008);

  Client old;
  old.id = core_.open(old.sink, "t");
  Json reply = last(old, {{"op", "hello"}, {"v", 2}});
  EXPECT_EQ(reply["code"], "unsupported_version");
  EXPECT_EQ(reply["supported"], Json::array({1}));
  // A version the service does not speak closes with 1002, while a missing hello closes with 1008.
  // The reply lists the supported versions so that a client can tell why.
  EXPECT_EQ(old.sink->closed, 1002);

  // Has said hello but has no device, so it gets past the hello check and is stopped by the access
  // rules instead.
  Client anonymous = connect(/*signIn=*/false);
  EXPECT_EQ(last(anonymous, {{"op", "set"}, {"path", "a"}, {"value", 1}})["code"], "permission_denied");
  EXPECT_EQ(last(anonymous, {{"op", "get"}, {"path", "a"}})["code"], "permission_denied");

  Client abuser = connect();
  // Five is maxBadFramesInARow, and the count is of frames in a row: the bad input test stays
  // connected through far more of them because it sends a good ping after each.
  for (int i = 0; i < 5; ++i) core_.receive(abuser.id, "garbage");
  EXPECT_EQ(abuser.sink->closed, 1008);
}

TEST_F(CoreTest, OpTableSaysWhichOpsWrite) {
  Client c = connect();
  // Creates the account that the login request below needs. It is written before the loop, so its
  // ticket is not counted against any op.
  ASSERT_EQ(last(c, {{"op", "set"}, {"path", "users/anna/password"}, {"value", "pw"}})["op"], "ack");
  // One request of each op that succeeds; every op of the table must have one here.
  const std::map<std::string, Json> requests = {
      {"hello", {{"op", "hello"}, {"v", 1}}},  // a second hello: refused, changes nothing
      {"signIn", {{"op", "signIn"}}},
      {"login", {{"op", "login"}, {"user", "anna"}, {"password", "pw"}}},
      {"logout", {{"op", "logout"}}},
      {"operator", {{"op", "operator"}, {"credential", "x"}}},
      {"ping", {{"op", "ping"}}},
      {"get", {{"op", "get"}, {"path", "users"}}},
      {"set", {{"op", "set"}, {"path", "a"}, {"value", 1}}},
      {"remove", {{"op", "remove"}, {"path", "a"}}},
      {"update", {{"op", "update"}, {"path", "b"}, {"values", {{"c", 1}}}}},
      {"create", {{"op", "create"}, {"path", "d"}, {"value", 1}}},
      {"updateIf", {{"op", "updateIf"}, {"path", "f"}, {"conditions", {{"g", nullptr}}}, {"values", {{"g", 1}}}}},
      {"listen", {{"op", "listen"}, {"sub", 1}, {"path", "b"}}},
      {"query", {{"op", "query"}, {"sub", 2}, {"path", "b"}, {"orderBy", "c"}, {"limit", 5}}},
      {"unlisten", {{"op", "unlisten"}, {"sub", 1}}},
      {"onDisconnectSet", {{"op", "onDisconnectSet"}, {"path", "e"}, {"value", 1}}},
      {"onDisconnectCancel", {{"op", "onDisconnectCancel"}, {"path", "e"}}},
  };
  std::set<std::string_view> names;
  // The requests run on one connection in the table's order, not the map's, and lean on each
  // other: remove has something to delete only once set has stored a. Reordering the table can
  // therefore make a writing op look as if it wrote nothing.
  for (const ServiceCore::OpInfo& op : ServiceCore::opTable()) {
    SCOPED_TRACE(std::string(op.name));
    EXPECT_TRUE(names.insert(op.name).second) << "listed twice";
    EXPECT_EQ(op.needsHello, op.name != "hello");
    auto request = requests.find(std::string(op.name));
    // Catches an op added to the table without a request here; the size check after the loop
    // catches the opposite, a request whose op is no longer in the table.
    ASSERT_NE(request, requests.end()) << "no request for this op";
    const uint64_t before = store_.queuedTicket();
    send(c, request->second);
    // The store counts every tree write, new device and binding: exactly the ops that write move it.
    if (op.writes) {
      // Asks for growth and not for exactly one ticket, since a single request may both add a
      // device and bind it, and the store counts these separately.
      EXPECT_GT(store_.queuedTicket(), before);
    } else {
      EXPECT_EQ(store_.queuedTicket(), before);
    }
  }
  EXPECT_EQ(names.size(), requests.size());
}

TEST_F(CoreTest, AnyFirstFrameButHelloIsAnsweredHelloRequiredAndClosed) {
  // Covers text that does not parse, JSON that is no object, a hello whose id is invalid, known
  // and unknown ops, nesting past the limit and an empty frame. They all get the same answer,
  // whatever error they would earn after a hello.
  const std::string first[] = {"not json", "[1]", "{\"op\":\"hello\",\"id\":-1,\"v\":1}", "{\"id\":1}",
                               "{\"id\":1,\"op\":\"frobnicate\"}", "{\"id\":1,\"op\":\"ping\"}",
                               "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", ""};
  for (const std::string& text : first) {
    SCOPED_TRACE(text);
    // Each frame needs a connection of its own, since the refusal closes it.
    Client c;
    c.id = core_.open(c.sink, "t");
    core_.receive(c.id, text);
    Json frames = c.sink->take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]["code"], "hello_required");
    EXPECT_EQ(c.sink->closed, 1008);
  }
  Client binary;
  binary.id = core_.open(binary.sink, "t");
  core_.receiveBinary(binary.id);
  EXPECT_EQ(binary.sink->take()[0]["code"], "hello_required");
  EXPECT_EQ(binary.sink->closed, 1008);
  // The hello reply announces every limit as an integer.
  Client greeted;
  greeted.id = core_.open(greeted.sink, "t");
  Json limits = last(greeted, {{"op", "hello"}, {"v", 1}})["limits"];
  // The count is pinned, so announcing one more limit, or one fewer, must be matched here.
  // CoreLimits has more fields than these nine; not all of them are announced.
  ASSERT_EQ(limits.size(), 9u);
  for (const auto& [name, value] : limits.items()) EXPECT_TRUE(value.is_number_integer()) << name << " " << value;
}

TEST_F(CoreTest, TreeValuesInFramesListTheirKeysInTheKeyOrder) {
  Client writer = connect();
  Client reader = connect();
  // Every frame a request produced on a connection, as sent.
  auto texts = [&](Client& c, Client& to, Json frame) {
    frame["id"] = c.nextId++;
    core_.receive(c.id, frame.dump());
    // The raw texts are compared because parsing into Json would sort the keys and hide the order
    // under test. They are copied before take(), which is expected to empty the sink, so that each
    // call returns only the frames of its own request.
    std::vector<std::string> sent = to.sink->texts;
    c.sink->take();
    to.sink->take();
    return sent;
  };
  texts(reader, reader, {{"op", "listen"}, {"sub", 1}, {"path", "p"}});
  texts(reader, reader, {{"op", "query"}, {"sub", 2}, {"path", "p"}, {"orderBy", "n"}, {"limit", 5}});
  // Json sorts its keys as text, so this goes out as -3, 007, 10, 9, b. The expected order has the
  // integers first by value, -3, 9, 10, and then the other keys as text; 007 counts as text
  // because of its leading zeros. The two orders differ, so a service that merely echoed its input
  // would fail.
  const Json value = Json::parse(R"({"b":1,"10":2,"9":3,"-3":4,"007":5})");
  const std::string ordered = R"({"-3":4,"9":3,"10":2,"007":5,"b":1})";
  // One write raises two events on the reader, the listener's delta and then the query's added
  // row. The child o has no n to be ordered by and still enters the window, since there is room
  // for five.
  std::vector<std::string> events = texts(writer, reader, {{"op", "set"}, {"path", "p/o"}, {"value", value}});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].find(R"("changes":[["",{"o":)" + ordered + "}]]"), std::string::npos) << events[0];
  EXPECT_NE(events[1].find(R"("added":[["o",)" + ordered + "]]"), std::string::npos) << events[1];
  std::vector<std::string> got = texts(reader, reader, {{"op", "get"}, {"path", "p/o"}});
  EXPECT_NE(got.back().find(R"("value":)" + ordered), std::string::npos) << got.back();
  std::vector<std::string> listened = texts(reader, reader, {{"op", "listen"}, {"sub", 3}, {"path", "p"}});
  EXPECT_NE(listened.front().find(R"("value":{"o":)" + ordered + "}"), std::string::npos) << listened.front();
}

TEST_F(CoreTest, DeviceCredentialSignsInAgain) {
  // Opened by hand because connect() would discard the signIn reply, the frame that carries the
  // new credential.
  Client first;
  first.id = core_.open(first.sink, "t");
  send(first, {{"op", "hello"}, {"v", 1}});
  Json issued = last(first, {{"op", "signIn"}});
  ASSERT_EQ(issued["created"], true);
  std::string credential = issued["credential"];
  Client again = connect(false);
  Json reply = last(again, {{"op", "signIn"}, {"credential", credential}});
  EXPECT_EQ(reply["op"], "ack");
  EXPECT_EQ(reply["device"], issued["device"]);
  // The store keeps a hash, not the secret.
  std::string secret = credential.substr(credential.find(':') + 1);
  EXPECT_NE(*store_.deviceSecretHash(issued["device"]), secret);
  // Changes the last character to one that is sure to differ: a 0 becomes 1 and anything else
  // becomes 0. The device part stays valid, so it is the secret that gets refused.
  credential.back() = credential.back() == '0' ? '1' : '0';
  EXPECT_EQ(last(again, {{"op", "signIn"}, {"credential", credential}})["code"], "auth_failed");
}

TEST_F(CoreTest, MultiPathUpdateIsOneDeltaBeforeTheAck) {
  Client a = connect();
  Client b = connect();
  Json frames = send(b, {{"op", "listen"}, {"sub", 7}, {"path", "stanza/anna"}});
  ASSERT_EQ(frames.size(), 2u);
  // A listener first gets the current value, null at revision 0 for a node that does not exist,
  // and only then the ack.
  EXPECT_EQ(frames[0], Json({{"op", "value"}, {"sub", 7}, {"rev", 0}, {"value", nullptr}}));
  EXPECT_EQ(frames[1]["op"], "ack");
  send(a, {{"op", "listen"}, {"sub", 1}, {"path", "stanza/anna/pls"}});

  // Three paths in one request, one of them with a leading slash, which is accepted and means the
  // same as without. They share one revision, and the writer's own listener gets its delta before
  // the ack.
  frames = send(a, {{"op", "update"}, {"path", "stanza/anna"},
                    {"values", {{"stato", "attesa"}, {"/pls/anna/pnt", "si"}, {"pls/anna/cG", ""}}}});
  ASSERT_EQ(frames.size(), 2u) << frames.dump();
  // From an absent node the delta is the whole new value.
  EXPECT_EQ(frames[0], Json::parse(R"({"op":"delta","sub":1,"rev":1,"changes":[["",{"anna":{"cG":"","pnt":"si"}}]]})"));
  EXPECT_EQ(frames[1], Json({{"op", "ack"}, {"id", frames[1]["id"]}, {"rev", 1}}));
  Json seen = b.sink->take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["changes"], Json::parse(R"([["",{"pls":{"anna":{"cG":"","pnt":"si"}},"stato":"attesa"}]])"));
  // Below an existing node, only the changed leaves travel.
  Json mine = send(a, {{"op", "update"}, {"path", "stanza/anna"}, {"values", {{"stato", "pronto"}, {"pls/anna/pnt", "no"}}}});
  EXPECT_EQ(b.sink->take()[0]["changes"], Json::parse(R"([["pls/anna/pnt","no"],["stato","pronto"]])"));
  // Paths in a delta are relative to the node listened to: the same change is pls/anna/pnt for b
  // and anna/pnt for a. The change to stato lies outside a's node and is left out.
  EXPECT_EQ(mine[0]["changes"], Json::parse(R"([["anna/pnt","no"]])"));

  // A no-op write raises nothing; a write elsewhere raises nothing for them.
  send(a, {{"op", "set"}, {"path", "stanza/anna/stato"}, {"value", "pronto"}});
  send(a, {{"op", "set"}, {"path", "stanza/bruno/stato"}, {"value", "attesa"}});
  EXPECT_TRUE(b.sink->take().empty());
  // Arrays come back as arrays; removal of the last child removes the node.
  send(a, {{"op", "set"}, {"path", "stanza/anna/ord"}, {"value", {"anna", "bruno"}}});
  EXPECT_EQ(b.sink->take()[0]["changes"], Json::parse(R"([["ord",["anna","bruno"]]])"));
  send(a, {{"op", "remove"}, {"path", "stanza/anna"}});
  EXPECT_EQ(b.sink->take()[0]["changes"], Json::parse(R"([["",null]])"));
  send(b, {{"op", "unlisten"}, {"sub", 7}});
  send(a, {{"op", "set"}, {"path", "stanza/anna/stato"}, {"value", "x"}});
  EXPECT_TRUE(b.sink->take().empty());
}

TEST_F(CoreTest, CreateDecidesOnce) {
  Client a = connect();
  Client b = connect();
  // Records with a password: an account (a record without one is replaced by a registration).
  EXPECT_EQ(last(a, {{"op", "create"}, {"path", "users/anna"}, {"value", {{"p", 1}, {"password", "a"}}}})["created"], true);
  // Losing the race is an ack with created false, not an error, and the first record stays as it
  // was.
  EXPECT_EQ(last(b, {{"op", "create"}, {"path", "users/anna"}, {"value", {{"p", 2}, {"password", "b"}}}})["created"], false);
  EXPECT_EQ(last(b, {{"op", "get"}, {"path", "users/anna/p"}})["value"], 1);
}

TEST_F(CoreTest, NothingIsVisibleBeforeItIsDurable) {
  Client a = connect();
  Client b = connect();
  send(b, {{"op", "listen"}, {"sub", 1}, {"path", "x"}});
  store_.autoSync = false;
  // Sent through receive() and not send(), so that whatever leaked out early would still be in the
  // sink for the checks below.
  core_.receive(a.id, Json({{"op", "set"}, {"id", 50}, {"path", "x"}, {"value", 1}}).dump());
  // The get already reads the new value 1 from memory. Its reply would show a write that is not on
  // disk yet, so it has to wait for the same ticket as the delta, even though b wrote nothing.
  core_.receive(b.id, Json({{"op", "get"}, {"id", 51}, {"path", "x"}}).dump());
  EXPECT_TRUE(a.sink->frames.empty());
  EXPECT_TRUE(b.sink->frames.empty());
  store_.sync();
  ASSERT_EQ(a.sink->frames.size(), 1u);
  EXPECT_EQ(a.sink->frames[0]["id"], 50);
  // Both frames of b leave together and in the order they were produced: the delta first, then the
  // reply to the get.
  ASSERT_EQ(b.sink->frames.size(), 2u);
  EXPECT_EQ(b.sink->frames[0]["op"], "delta");
  EXPECT_EQ(b.sink->frames[1]["value"], 1);
}

TEST_F(CoreTest, DeviceBindingsAreDurableBeforeTheirAck) {
  Client c = connect();
  ASSERT_EQ(last(c, {{"op", "set"}, {"path", "users/anna/password"}, {"value", "pw"}})["op"], "ack");
  store_.autoSync = false;
  // Each request changes the device's binding; its ack must wait for the disk like a write's.
  struct Case {
    const char* name;
    Json frame;
  } cases[] = {
      {"login", {{"op", "login"}, {"user", "anna"}, {"password", "pw"}}},
      {"registration", {{"op", "create"}, {"path", "users/nuovo"}, {"value", {{"password", "x"}}}}},
      {"signIn with a new device on a bound connection", {{"op", "signIn"}}},
      {"logout", {{"op", "logout"}}},
  };
  // The order matters: login binds the device, the registration binds it to the new user, signIn
  // gives the still bound connection a new device, and logout unbinds that one. Each case syncs
  // before the next, so an ack can only belong to its own request.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_TRUE(send(c, k.frame).empty());
    store_.sync();
    Json frames = c.sink->take();
    ASSERT_EQ(frames.size(), 1u) << frames;
    EXPECT_EQ(frames[0]["op"], "ack");
  }
}

// The same answers whether the window orders the children itself or reads the service's index.
class OrderedQueryTest : public CoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OrderedQueryTest, ReportsEntriesAndDepartures) {
  // Kept before any row exists, so the index has to follow every write that comes after. The rules
  // hide nothing from these clients, which is what lets their windows read the index.
  if (GetParam()) core_.keepIndex({"classifica"}, {"v"});
  Client a = connect();
  for (auto [name, v] : {std::pair{"anna", -10}, {"bruno", -30}, {"carla", -20}, {"dario", -5}}) {
    send(a, {{"op", "set"}, {"path", std::string("classifica/") + name + "/v"}, {"value", v}});
  }
  Client b = connect();
  Json frames = send(b, {{"op", "query"}, {"sub", 2}, {"path", "classifica"}, {"orderBy", "v"}, {"limit", 3}});
  // Ascending by v and cut at three: -30, -20, -10. dario at -5 is fourth and stays out.
  EXPECT_EQ(frames[0]["added"], Json::parse(R"([["bruno",{"v":-30}],["carla",{"v":-20}],["anna",{"v":-10}]])"));
  Client c = connect();  // an identical query shares the window
  EXPECT_EQ(send(c, {{"op", "query"}, {"sub", 9}, {"path", "classifica"}, {"orderBy", "v"}, {"limit", 3}})[0]["added"],
            frames[0]["added"]);
  // Moving dario from -5 to -40 puts it first, and anna, now fourth, is pushed out. One event
  // reports both the entry and the departure.
  send(a, {{"op", "set"}, {"path", "classifica/dario/v"}, {"value", -40}});
  Json event = b.sink->take()[0];
  EXPECT_EQ(event["added"], Json::parse(R"([["dario",{"v":-40}]])"));
  EXPECT_EQ(event["removed"], Json::parse(R"(["anna"])"));
  EXPECT_EQ(c.sink->take()[0]["added"], event["added"]);
  // bruno stays in the window, so no event is sent although its value changed. A client that needs
  // the values of the rows has to listen to them.
  send(a, {{"op", "set"}, {"path", "classifica/bruno/v"}, {"value", -31}});  // moves inside the window
  EXPECT_TRUE(b.sink->take().empty());
}

// Runs the test twice, with false for a window that orders the children itself and true for one
// that reads the kept index.
INSTANTIATE_TEST_SUITE_P(ScanOrIndex, OrderedQueryTest, ::testing::Bool());

TEST_F(CoreTest, SubscriptionAndRegistrationLimits) {
  Client a = connect();
  for (uint64_t sub = 1; sub <= 4; ++sub) send(a, {{"op", "listen"}, {"sub", sub}, {"path", "x"}});
  // The connection is already full here, so this also fixes the order of the checks: a sub number
  // in use is reported before the limit.
  EXPECT_EQ(last(a, {{"op", "listen"}, {"sub", 1}, {"path", "y"}})["code"], "duplicate_subscription");
  EXPECT_EQ(last(a, {{"op", "listen"}, {"sub", 5}, {"path", "y"}})["code"], "too_many_subscriptions");
  send(a, {{"op", "onDisconnectSet"}, {"path", "p/1"}, {"value", 1}});
  send(a, {{"op", "onDisconnectSet"}, {"path", "p/2"}, {"value", 1}});
  EXPECT_EQ(last(a, {{"op", "onDisconnectSet"}, {"path", "p/1"}, {"value", 2}})["op"], "ack");  // replaces
  EXPECT_EQ(last(a, {{"op", "onDisconnectSet"}, {"path", "p/3"}, {"value", 1}})["code"], "too_many_registrations");
}

TEST_F(CoreTest, OnDisconnectWritesRunWhenTheConnectionEndsOrIsResumed) {
  Client watcher = connect();
  send(watcher, {{"op", "listen"}, {"sub", 1}, {"path", "users/anna/oL"}});
  Client a = connect();
  send(a, {{"op", "set"}, {"path", "users/anna/oL/t"}, {"value", 1700000000}});
  send(a, {{"op", "onDisconnectSet"}, {"path", "users/anna/oL/t"}, {"value", 500}});
  send(a, {{"op", "onDisconnectSet"}, {"path", "users/anna/oL/x"}, {"value", 1}});
  send(a, {{"op", "onDisconnectCancel"}, {"path", "users/anna/oL/x"}});
  watcher.sink->take();
  core_.close(a.id);
  Json seen = watcher.sink->take();
  // One event with one change: the cancelled write to x must not show up beside t.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["changes"], Json::parse(R"([["t",500]])"));
  core_.close(a.id);  // a second end is ignored
  EXPECT_TRUE(watcher.sink->take().empty());

  // A new connection resuming the old session: the old one's writes land before the new one's.
  std::string token;
  {
    Client probe;
    probe.id = core_.open(probe.sink, "t");
    // The token comes in the hello reply, which connect() throws away, so this connection is
    // opened by hand as well.
    token = last(probe, {{"op", "hello"}, {"v", 1}})["session"];
    send(probe, {{"op", "signIn"}});
    send(probe, {{"op", "set"}, {"path", "users/anna/oL/t"}, {"value", 1700000050}});
    send(probe, {{"op", "onDisconnectSet"}, {"path", "users/anna/oL/t"}, {"value", 500}});
    watcher.sink->take();
    Client fresh;
    fresh.id = core_.open(fresh.sink, "t");
    // The hello with the token ends the old connection and runs its on-disconnect writes at once.
    // By the time fresh can write, t is already back at 500; were the order reversed, the late 500
    // would overwrite the new session's value.
    send(fresh, {{"op", "hello"}, {"v", 1}, {"resume", token}});
    EXPECT_EQ(probe.sink->closed, 1000);
    send(fresh, {{"op", "signIn"}});
    send(fresh, {{"op", "set"}, {"path", "users/anna/oL/t"}, {"value", 1700000100}});
    Json events = watcher.sink->take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["changes"], Json::parse(R"([["t",500]])"));
    EXPECT_EQ(events[1]["changes"], Json::parse(R"([["t",1700000100]])"));
  }
}

TEST_F(CoreTest, ReadAccessRulesFilterValuesAndDeltas) {
  db::AccessRules rules = parseRules(R"({"version":1,"rules":{
      "": {"read": "auth.device != null", "write": "auth.device != null"},
      "users/$name/password": {"read": false}}})");
  MemoryStore store;
  ServiceCore core(store, rules, CoreLimits{}, [] { return int64_t{0}; }, [](const std::string&) {});
  auto sink = std::make_shared<RecordingSink>();
  auto id = core.open(sink, "t");
  core.receive(id, R"({"op":"hello","id":1,"v":1})");
  core.receive(id, R"({"op":"signIn","id":2})");
  core.receive(id, R"({"op":"listen","id":3,"sub":1,"path":"users"})");
  core.receive(id, R"({"op":"set","id":4,"path":"users/anna","value":{"password":"h","soldi":3}})");
  core.receive(id, R"({"op":"set","id":5,"path":"users/anna/password","value":"h2"})");
  core.receive(id, R"({"op":"get","id":6,"path":"users/anna/password"})");
  Json frames = sink->take();
  // Hello, signIn, then value and ack for the listen, delta and ack for the first set, a lone ack
  // for the password, and the error. A leaked password change would make it nine.
  ASSERT_EQ(frames.size(), 8u) << frames.dump();
  EXPECT_EQ(frames[4]["changes"], Json::parse(R"([["",{"anna":{"soldi":3}}]])"));
  EXPECT_EQ(frames[6]["op"], "ack");  // the hidden change raised no delta
  EXPECT_EQ(frames[7]["code"], "permission_denied");
}

// An update's delta is serialised once for all the listeners that see the same value change, and
// each gets it inside its own envelope; a listener whose rules hide a part gets a delta of its own,
// made from what it may read.
TEST_F(CoreTest, ListenersThatSeeTheSameChangeShareOneSerialisedDelta) {
  db::AccessRules rules = parseRules(R"({"version":1,"rules":{
      "": {"read": "auth.device != null", "write": "auth.device != null"},
      "room/$d": {"read": "$d == 'open' || $d == auth.device"}}})");
  MemoryStore store;
  ServiceCore core(store, rules, CoreLimits{}, [] { return int64_t{0}; }, [](const std::string&) {});
  struct Member {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    ServiceCore::SessionId id = 0;
    std::string device;
  };
  std::vector<Member> members(4);
  for (size_t i = 0; i < members.size(); ++i) {
    Member& m = members[i];
    m.id = core.open(m.sink, "t");
    core.receive(m.id, R"({"op":"hello","id":1,"v":1})");
    core.receive(m.id, R"({"op":"signIn","id":2})");
    m.device = m.sink->frames.back()["device"];
    // Stored before anyone listens, so the room exists and the later update travels as single
    // leaves and not as one whole value.
    if (i == 0) core.receive(m.id, R"({"op":"set","id":3,"path":"room/open","value":{"stato":"attesa"}})");
    // Members 0..2 listen to the room as they joined it; member 3 to the whole tree of rooms.
    const std::string path = i < 3 ? "room/open" : "room";
    core.receive(m.id, R"({"op":"listen","id":4,"sub":)" + std::to_string(10 + i) + R"(,"path":")" + path + R"("})");
    m.sink->take();
  }
  core.receive(members[0].id, R"({"op":"update","id":5,"path":"room","values":{"open/stato":"gioco","open/turno":2}})");
  // Member 0 may write below member 3's device but not read there: the write rule covers the whole
  // tree, while reading room/$d is limited to the open room and the reader's own device.
  core.receive(members[0].id,
               R"({"op":"set","id":6,"path":"room/)" + members[3].device + R"(/carte","value":"3c"})");
  // The three listeners of the room: one body, the same changes, each with its own sub.
  for (size_t i = 0; i < 3; ++i) {
    Member& m = members[i];
    ASSERT_FALSE(m.sink->frames.empty()) << i;
    EXPECT_EQ(m.sink->frames[0]["op"], "delta");
    EXPECT_EQ(m.sink->frames[0]["sub"], 10 + i);
    EXPECT_EQ(m.sink->frames[0]["changes"], Json::parse(R"([["stato","gioco"],["turno",2]])"));
    // Without this check, two frames that both lacked a shared body would compare equal below and
    // the test would pass with nothing shared.
    ASSERT_TRUE(m.sink->bodies[0]);
    EXPECT_EQ(m.sink->bodies[0], members[0].sink->bodies[0]) << i;
  }
  // Checked on member 1, since member 0 made the requests and has their acks in its sink too.
  EXPECT_EQ(members[1].sink->frames.size(), 1u);  // member 3's own part is not theirs to see
  // The listener above them reads more (its own part): its deltas are its own.
  Json seen = members[3].sink->take();
  ASSERT_EQ(seen.size(), 2u) << seen.dump();
  // The same update as the others saw, but with paths that start at room, so the body made for
  // them could not be used here.
  EXPECT_EQ(seen[0]["changes"], Json::parse(R"([["open/stato","gioco"],["open/turno",2]])"));
  EXPECT_EQ(seen[1]["changes"], Json::parse(R"([[")" + members[3].device + R"(",{"carte":"3c"}]])"));
}

}  // namespace
}  // namespace tarvola::server
