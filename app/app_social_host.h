/*
 * Declares the adapter through which the social code reaches the App while knowing just the
 * abstract SocialHost. The App is forward declared, which is enough for a reference member and
 * keeps its header out of this one.
 */
#pragma once
// The App's side of the social subsystem: SocialHost over the App's services, fields, screens,
// the rooms and the interface services.
#include "social/social_host.h"

namespace tarvola {

class App;

// Final, with a single reference as its state, so creating one is cheap and has no effect on the
// App.
class AppSocialHost final : public social::SocialHost {
 public:
  explicit AppSocialHost(App& app) : app_(app) {}

  Database& database() override;
  EventLoop& loop() override;
  TweenEngine& tweens() override;
  int oraDelGiorno() const override;
  void msgBox(const std::string& text) override;
  void notifica(const std::string& text) override;
  void mostraLoading(bool show) override;
  void console(std::string_view line) override;
  void suonoInv() override;
  void suonoMsg() override;
  void vibraTurno() override;
  bool suSchermoAmici() const override;
  bool suSchermoStanza() const override;
  bool alTavolo() const override;
  void vaiAlMainMenu() override;
  std::string utente() const override;
  int monete() const override;
  bool online(int64_t t) const override;
  std::string intestazione() const override;
  bool laPartitaStaCominciando() const override;
  // Returned by value: the caller's list stays as it was when the room changes later.
  std::vector<std::string> giocatoriStanza() const override;
  int maxGiocatori() const override;
  bool statoAccessibile(const std::string& stato) const override;
  void esciDallaStanza() override;
  void entraComeOspite(const std::string& room, const Json& punti, const std::string& pnt) override;
  bool tavoloIniziato() const override;
  int64_t puntiCumulativi(const std::string& nome) const override;
  // A plain pointer, so the caller gets no ownership, unlike the two row makers below, which hand
  // out shared ownership.
  DisplayObject* control(std::string_view path) const override;
  std::shared_ptr<DisplayObject> rigaAmico(const std::string& nome) override;
  std::shared_ptr<DisplayObject> rigaRichiesta(const std::string& nome) override;

 private:
  // Not owned and not checked: the App must outlive this object.
  App& app_;
};

}  // namespace tarvola
