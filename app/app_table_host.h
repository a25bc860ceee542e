#pragma once
// The App's side of the table's widgets: table::TableHost over the App's sounds, vibrations,
// message box, local store, clock and database. The table screen owns one beside its widgets.
#include <memory>

#include "game/table/table_host.h"

namespace tarvola {

class App;

class AppTableHost final : public table::TableHost {
 public:
  explicit AppTableHost(App& app) : app_(app) {}

  void suonoSel() override;
  void suonoGioca() override;
  void suonoMsg() override;
  void suonoTimerScadendo() override;
  void fermaTimerScadendo() override;
  void vibraImpatto() override;
  void msgBox(const std::string& text) override;
  bool alTavolo() const override;
  int64_t oraSecondi() const override;
  double casuale() override;
  void leggiPresenza(const std::string& nome, std::function<void(const table::Presenza&)> fn) override;
  bool interruttore(std::string_view key) const override;
  void setInterruttore(std::string_view key, bool on) override;
  void mostraProprioOffline() override;
  std::function<void()> ascoltaPresenza(const std::string& nome, PresenzaHandler fn) override;
  std::function<void()> ascoltaMsg(const std::string& nome, MsgHandler fn) override;

 private:
  App& app_;
  // Reads and subscriptions that answer after the table screen is gone deliver nothing.
  std::shared_ptr<bool> aliveToken_ = std::make_shared<bool>(true);
};

}  // namespace tarvola
