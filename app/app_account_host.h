#pragma once
// The App's side of the accounts subsystem: account::AccountHost over the App's fields, screens
// and services. The App owns one beside its account::Accounts (app/app.h).
#include "account/account_host.h"

namespace tarvola {

class App;

class AppAccountHost final : public account::AccountHost {
 public:
  explicit AppAccountHost(App& app) : app_(app) {}

  Database& database() override;
  LocalStore& store() override;
  EventLoop& loop() override;
  double random() override;
  void msgBox(const std::string& text) override;
  void mostraLoading(bool show) override;
  void console(std::string_view line) override;
  int screen() const override;
  void gotoScreen(int n) override;
  std::string utente() const override;
  std::string stanza() const override;
  void setAmici(std::vector<std::string> amici) override;
  bool appAttiva() const override;
  bool offLineAlTavolo() const override;
  int versioneApp() const override;
  std::string fieldText(std::string_view name) const override;
  void setFieldText(std::string_view name, const std::string& text) override;
  bool isVisible(std::string_view name) const override;
  void setVisible(std::string_view name, bool visible) override;
  void spinCoin(std::string_view name, bool spinning) override;
  void setConnLamp(int frame) override;

 private:
  App& app_;
};

}  // namespace tarvola
