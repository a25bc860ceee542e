#pragma once
// The table's entry point: where every member's client arrives when a game starts. It hands the
// start over to the table's game (game/table_game.h), which goes to the table screen laid out for
// its players and follows the room record from there; its host is the App's side of it.
#include <optional>
#include <string>

#include "game/table_game.h"
#include "rooms/room_host.h"

namespace tarvola {

class App;

class AppTableGameHost final : public game::TableGameHost {
 public:
  explicit AppTableGameHost(App& app) : app_(app) {}

  Database& database() override;
  EventLoop& loop() override;
  TweenEngine& tweens() override;
  double random() override;
  std::string utente() const override;
  bool modoTest() const override;
  bool offLineAlTavolo() const override;
  void setOffLineAlTavolo(bool on) override;
  void vaiAlTavolo(int n) override;
  table::TableWidgets* widgets() override;
  DisplayObject* control(std::string_view name) const override;
  void setStato(const std::string& text) override;
  void msgBox(const std::string& text) override;
  void msgBoxTav(const std::string& text) override;
  void ritiraMsgBoxTav(const std::string& text) override;
  void suona(Suono suono) override;
  void vibra(Vibrazione vibrazione) override;
  void console(std::string_view line) override;
  LocalStore& store() override;
  int monete() const override;
  void setMonete(int monete) override;
  rules::Statistiche& statistiche() override;
  bool inClassifica() const override;
  void salvaProfilo() override;
  bool localeEraPubblico() const override;
  void suonoFinale(rules::SuonoFinale suono) override;
  void tornaAllaStanza(const game::RisultatoPartita& risultato) override;
  bool interCaricato() const override;
  void caricaInter() override;
  void mostraInter() override;
  void svuotaMessaggiTav() override;
  void chiudiPartita() override;

 private:
  App& app_;
};

class TableEntry {
 public:
  explicit TableEntry(App& app) : host_(app), gioco_(host_) {}
  TableEntry(const TableEntry&) = delete;
  TableEntry& operator=(const TableEntry&) = delete;

  // The table set-up for the game started, then the room record.
  void entra(const rooms::TableStart& start);
  // Stops following the room (the main menu, the game closed).
  void esci() { gioco_.esci(); }

  game::TableGame& gioco() { return gioco_; }
  const std::optional<game::Partenza>& partenza() const { return gioco_.partenza(); }
  // The latest record of this game, once delivered.
  const std::optional<game::RecordStanza>& record() const { return gioco_.record(); }
  int recordRicevuti() const { return gioco_.recordRicevuti(); }

 private:
  AppTableGameHost host_;
  game::TableGame gioco_;
};

}  // namespace tarvola
