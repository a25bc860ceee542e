#pragma once
// The App's side of the rooms subsystem: RoomHost over the App's services, fields, screens and
// interface services.
#include "rooms/room_host.h"

namespace tarvola {

// A forward declaration is enough for a reference, and app.h itself includes this header, so
// including it back would make a circle.
class App;

class AppRoomHost final : public rooms::RoomHost {
 public:
  // Runs while the App is still being built, so it may only bind the reference; App members
  // declared later do not exist yet.
  explicit AppRoomHost(App& app) : app_(app) {}

  Database& database() override;
  EventLoop& loop() override;
  TweenEngine& tweens() override;
  LocalStore& store() override;
  double random() override;
  bool ios() const override;
  void setStatusBarDark() override;

  void msgBox(const std::string& text) override;
  void mostraLoading(bool show) override;
  void console(std::string_view line) override;
  void suonoEntrato() override;
  void suonoUscito() override;
  void fermaTimerScadendo() override;
  void vibraTurno() override;
  void confermaUscita(std::function<void()> esci, std::function<void()> rimani) override;
  void chiudiConfermaUscita() override;

  bool suSchermoStanza() const override;
  void vaiAllaStanza() override;
  void vaiAlMainMenu() override;
  std::string utente() const override;
  std::string stanza() const override;
  void setStanza(const std::string& stanza) override;
  int monete() const override;
  bool online(int64_t t) const override;
  std::vector<std::string> amici() const override;
  void alTavolo(const rooms::TableStart& start) override;
  void inviaRichiestaAmicizia(const std::string& nome) override;
  void msgInStanza(const Snapshot& m) override;
  void amiciMostrati() override;
  void giocatoriAggiornati() override;

  DisplayObject* control(std::string_view path) const override;
  void mostraPunteggi(const game::RisultatoPartita& risultato, bool totali, int framePronto) override;
  void animazioneInizio(bool play) override;
  std::shared_ptr<DisplayObject> rigaLocale(const std::string& host, int mod, int pst, int g,
                                            const std::string& max) override;
  void aggiornaRigaLocale(DisplayObject& row, int mod, int pst, int g, const std::string& max) override;

 private:
  App& app_;
};

}  // namespace tarvola
