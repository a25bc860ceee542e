/*
 * Lets a test run the table without the App: it sets the host's answers beforehand, moves time by
 * hand, then reads counters, lists and maps to see what the widgets asked for.
 */
#pragma once
// The widgets' test bench: one stage on a manual clock, a host that records what the widgets
// asked of the App, and the whole table for n players on the stage.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/table/table_widgets.h"
#include "platform/display/display.h"

namespace tarvola::table::testing {

class RecordingHost : public QuietTableHost {
 public:
  void suonoSel() override { ++sel; }
  void suonoGioca() override { ++gioca; }
  void suonoMsg() override { ++msg; }
  void suonoTimerScadendo() override { ++avvisi; }
  void fermaTimerScadendo() override { ++avvisiFermati; }
  void vibraImpatto() override { ++impatti; }
  void msgBox(const std::string& text) override { messaggi.push_back(text); }
  bool alTavolo() const override { return tavolo; }
  // This clock is separate from the bench's: advance() runs the loop but leaves ora as it is, so a
  // test that needs later seconds sets it too.
  int64_t oraSecondi() const override { return ora; }
  double casuale() override { return 0.6; }
  bool interruttore(std::string_view key) const override {
    auto it = flags.find(std::string(key));
    // A switch that was never set reads as on.
    return it == flags.end() || it->second;
  }
  void setInterruttore(std::string_view key, bool on) override { flags[std::string(key)] = on; }
  void mostraProprioOffline() override { ++proprioOffline; }
  std::function<void()> ascoltaPresenza(const std::string& nome, PresenzaHandler fn) override {
    // One handler is kept per name. A test delivers a presence by calling the stored handler, and
    // ending the subscription removes the entry.
    ascolti[nome] = std::move(fn);
    return [this, nome] { ascolti.erase(nome); };
  }
  void leggiPresenza(const std::string& nome, std::function<void(const Presenza&)> fn) override {
    letture.push_back(nome);
    auto it = risposte.find(nome);
    // The answer arrives inside the call itself; a name without one gets nothing, like a failed
    // read.
    if (it != risposte.end()) fn(it->second);
  }

  int sel = 0, gioca = 0, msg = 0, avvisi = 0, avvisiFermati = 0, impatti = 0, proprioOffline = 0;
  bool tavolo = true;
  int64_t ora = 1767225600;
  std::vector<std::string> messaggi;
  std::map<std::string, bool> flags;
  std::map<std::string, PresenzaHandler> ascolti;
  std::vector<std::string> letture;
  std::map<std::string, Presenza> risposte;  // what the poll reads, by player
};

struct Bench {
  explicit Bench(int players = 5, double offSetY = 0) : widgets(metrics, tweens, host, players, offSetY) {
    widgets.addTo(stage.root());
  }
  void advance(int64_t ms) { loop.advance(clock, ms); }

  // The order of these members matters: each is built from those above it, and the widgets,
  // declared last, are destroyed before the host and tweens they were given.
  ManualClock clock;
  EventLoop loop{clock};
  TweenEngine tweens{loop};
  ApproximateTextMetrics metrics;
  Stage stage{metrics};
  RecordingHost host;
  TableWidgets widgets;
};

}  // namespace tarvola::table::testing
