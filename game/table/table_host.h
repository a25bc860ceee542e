#pragma once
// What the table's widgets need from the App, and nothing more: the sounds and the impact
// vibration, the message box, whether the app is still on a table screen, the device clock, the
// three switches of the local store, the app's own connection icon and the presence subscription
// of a seat. Only app/ implements it (app/app_table_host.*); the widgets never include from app/.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvola::table {

// A player's presence entry `users/<name>/oL` as a seat reads it.
struct Presenza {
  int64_t t = 0;           // seconds of the last heartbeat, or a code below 600
  int st = 0;              // screen status; 4 = at a table
  std::optional<int> v = {};  // connection figure, when given
};

class TableHost {
 public:
  virtual ~TableHost() = default;

  virtual void suonoSel() = 0;
  virtual void suonoGioca() = 0;
  virtual void suonoMsg() = 0;
  virtual void suonoTimerScadendo() = 0;
  virtual void fermaTimerScadendo() = 0;
  virtual void vibraImpatto() = 0;
  virtual void msgBox(const std::string& text) = 0;
  // The app still shows a table screen (number 15 or above).
  virtual bool alTavolo() const = 0;
  // The device clock in whole seconds.
  virtual int64_t oraSecondi() const = 0;
  // A uniform random number in [0, 1): the tilt of a card put on the table.
  virtual double casuale() = 0;
  // One-time read of users/<nome>/oL (the seat's 20 s poll); nothing arrives when it fails.
  virtual void leggiPresenza(const std::string& nome, std::function<void(const Presenza&)> fn) = 0;
  // The local store's switches "isMusica", "isSound", "isVibrazione".
  virtual bool interruttore(std::string_view key) const = 0;
  virtual void setInterruttore(std::string_view key, bool on) = 0;
  // The app's own connection icon (the local player's ring ran out): look 4.
  virtual void mostraProprioOffline() = 0;
  // Subscribes to users/<nome>/oL; returns the function that ends the subscription.
  using PresenzaHandler = std::function<void(const Presenza&)>;
  virtual std::function<void()> ascoltaPresenza(const std::string& nome, PresenzaHandler fn) = 0;
  // Subscribes to users/<nome>/m (the table chat slot: "" or a text value); returns the function
  // that ends the subscription. A host without a database answers nothing.
  using MsgHandler = std::function<void(const std::string& valore)>;
  virtual std::function<void()> ascoltaMsg(const std::string& nome, MsgHandler fn) {
    (void)nome;
    (void)fn;
    return [] {};
  }
};

// A host that does nothing: for widgets shown outside a table (screenshots, benches) and tests
// that override only what they watch.
class QuietTableHost : public TableHost {
 public:
  void suonoSel() override {}
  void suonoGioca() override {}
  void suonoMsg() override {}
  void suonoTimerScadendo() override {}
  void fermaTimerScadendo() override {}
  void vibraImpatto() override {}
  void msgBox(const std::string&) override {}
  bool alTavolo() const override { return true; }
  int64_t oraSecondi() const override { return 1767225600; }
  double casuale() override { return 0.25; }
  void leggiPresenza(const std::string&, std::function<void(const Presenza&)>) override {}
  bool interruttore(std::string_view) const override { return true; }
  void setInterruttore(std::string_view, bool) override {}
  void mostraProprioOffline() override {}
  std::function<void()> ascoltaPresenza(const std::string&, PresenzaHandler) override { return [] {}; }
};

}  // namespace tarvola::table
