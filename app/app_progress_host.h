#pragma once
// The App's side of the progress subsystem: ProgressHost over the App's services, the profile of
// the accounts, the adverts and the screens' controls.
#include "progress/progress_host.h"

namespace tarvola {

class App;

class AppProgressHost final : public progress::ProgressHost {
 public:
  explicit AppProgressHost(App& app) : app_(app) {}

  Database& database() override;
  LocalStore& store() override;
  EventLoop& loop() override;
  TweenEngine& tweens() override;
  double random() override;

  void msgBox(const std::string& text) override;
  void mostraLoading(bool show) override;
  void console(std::string_view line) override;
  void suonaRuota() override;

  int screen() const override;
  void vaiAlMainMenu() override;
  std::string utente() const override;

  const rules::Statistiche& statistiche() const override;
  int monete() const override;
  void aggiungiMonete(int n) override;
  void salvaProfilo(const PathValues& extra) override;

  void mostraPremio() override;
  void oraServer(std::function<void(std::optional<int64_t> seconds)> done) override;

  DisplayObject* control(std::string_view path) const override;
  std::shared_ptr<DisplayObject> rigaClassifica() override;

 private:
  App& app_;
};

}  // namespace tarvola
