#pragma once
// The accounts' test bench without the App: a fake host that records what the accounts show, a
// fake HTTP client whose replies the test sends, and a world of such clients on one in-memory
// database and one manual clock.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/accounts.h"
#include "account/database_account_backend.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/local_store.h"
#include "platform/memory_database.h"
#include "headless/service_access_rules.h"

namespace tarvola::account::testing {

class FakeHttp final : public HttpClient {
 public:
  struct Request {
    std::string url;
    TextDone text;
    DownloadDone download;
  };
  void getText(const std::string& url, TextDone done) override { requests.push_back({url, std::move(done), {}}); }
  void download(const std::string& url, DownloadDone done) override {
    requests.push_back({url, {}, std::move(done)});
  }
  // Answers the oldest request.
  void replyText(bool ok, const std::string& body) {
    ASSERT_FALSE(requests.empty());
    Request r = std::move(requests.front());
    requests.pop_front();
    ASSERT_TRUE(r.text);
    r.text(ok, body);
  }
  void replyDownload(bool ok, size_t bytes) {
    ASSERT_FALSE(requests.empty());
    Request r = std::move(requests.front());
    requests.pop_front();
    ASSERT_TRUE(r.download);
    r.download(ok, bytes);
  }
  std::deque<Request> requests;
};

// The App as the accounts see it. Screen changes run the part of the screens' set-ups that
// matters to the accounts (the login screen forgets the user; the main menu takes the stored
// name and calls the accounts' main menu step).
class FakeHost final : public AccountHost {
 public:
  FakeHost(Database& db, EventLoop& loop) : db_(db), loop_(loop) {}

  Database& database() override { return db_; }
  LocalStore& store() override { return store_; }
  EventLoop& loop() override { return loop_; }
  double random() override { return randomValue; }
  void msgBox(const std::string& text) override { messages.push_back(text); }
  void mostraLoading(bool show) override { loading = show; }
  void console(std::string_view line) override { consoleLines.emplace_back(line); }
  int screen() const override { return screen_; }
  void gotoScreen(int n) override {
    screen_ = n;
    screens.push_back(n);
    if (n == 1) {
      utente_ = "";
      appAppenaAperta = true;
      fields.clear();
    } else if (n == 3) {
      utente_ = store_.getString("utente");
      if (accounts) accounts->mainMenu(appAppenaAperta);
      appAppenaAperta = false;
    }
  }
  std::string utente() const override { return utente_; }
  std::string stanza() const override { return stanza_; }
  void setAmici(std::vector<std::string> amici) override { amici_ = std::move(amici); }
  bool appAttiva() const override { return appAttiva_; }
  bool offLineAlTavolo() const override { return offLineAlTavolo_; }
  int versioneApp() const override { return 25; }
  std::string fieldText(std::string_view name) const override {
    auto it = fields.find(std::string(name));
    return it == fields.end() ? "" : it->second;
  }
  void setFieldText(std::string_view name, const std::string& text) override { fields[std::string(name)] = text; }
  bool isVisible(std::string_view name) const override {
    auto it = visible.find(std::string(name));
    return it != visible.end() && it->second;
  }
  void setVisible(std::string_view name, bool v) override { visible[std::string(name)] = v; }
  void spinCoin(std::string_view name, bool spinning) override { spinners[std::string(name)] = spinning; }
  void setConnLamp(int frame) override { lamp = frame; }

  std::string lastMessage() const { return messages.empty() ? "" : messages.back(); }

  Accounts* accounts = nullptr;
  MemoryLocalStore store_;
  std::string utente_;
  std::string stanza_;
  std::vector<std::string> amici_;
  bool appAttiva_ = true;
  bool offLineAlTavolo_ = false;
  bool appAppenaAperta = true;
  int screen_ = 1;
  double randomValue = 0.5;
  bool loading = false;
  int lamp = 0;
  std::vector<int> screens;
  std::vector<std::string> messages;
  std::vector<std::string> consoleLines;
  std::map<std::string, std::string> fields;
  std::map<std::string, bool> visible;
  std::map<std::string, bool> spinners;

 private:
  Database& db_;
  EventLoop& loop_;
};

struct Client {
  explicit Client(ManualClock& clock, MemoryDatabase& database)
      : loop(clock),
        db(database.connect(loop)),
        host(*db, loop),
        backend(*db, loop, PasswordHashCost::minimum()),
        accounts(host, backend, http, {"http://127.0.0.1:7420", {}, PasswordHashCost::minimum()}) {
    host.accounts = &accounts;
    db->signInAnonymously({});  // as the App's start-up does before any screen acts
  }
  EventLoop loop;
  std::unique_ptr<MemoryConnection> db;
  FakeHost host;
  DatabaseAccountBackend backend;
  FakeHttp http;
  Accounts accounts;
};

class AccountWorld : public ::testing::Test {
 protected:
  Client& client(size_t i = 0) {
    while (clients_.size() <= i) clients_.push_back(std::make_unique<Client>(clock, database));
    return *clients_[i];
  }
  // Moves the clock, running every client's due work in time order.
  void advance(int64_t ms) {
    std::vector<EventLoop*> loops;
    for (auto& c : clients_) loops.push_back(&c->loop);
    advanceLoops(clock, loops, ms);
  }
  void settle() { advance(0); }

  // Client i on a device that logged in as user on an earlier run: the store names the user and
  // the service binds the device's sign-in to it.
  Client& loggedInClient(const std::string& user, size_t i = 0) {
    Client& c = client(i);
    c.host.store_.set("utente", user);
    c.db->setUser(user);
    return c;
  }

  // Fills the registration screen's fields and taps cmdRegistrati.
  void registra(Client& c, const std::string& name, const std::string& password, const std::string& mail) {
    c.host.screen_ = 2;
    c.host.fields = {{"txtUtente", name}, {"txtPassword", password}, {"txtMail", mail}};
    c.accounts.registraUtente();
  }
  void login(Client& c, const std::string& name, const std::string& password) {
    c.host.screen_ = 1;
    c.host.fields = {{"txtUtente", name}, {"txtPassword", password}};
    c.accounts.fcmdLogin();
  }

  ManualClock clock;
  MemoryDatabase database{tarvola::testing::serviceDefaultAccessRules()};

 private:
  std::vector<std::unique_ptr<Client>> clients_;  // destroyed before the database
};

}  // namespace tarvola::account::testing
