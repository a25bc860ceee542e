#pragma once
// Progress: the statistics and objectives screens' content, the rankings, and the coins screen
// with the daily wheel, behind the entry points that the App's screens and adverts call. It owns
// the rankings' query, the wheel's fields and the rewarded video's `giraConVideo`, and reaches the
// App only through ProgressHost.
//
// Index
//   [SECTION] statistics and objectives (statistics.cc)
//   [SECTION] rankings (rankings.cc)
//   [SECTION] coins and the daily wheel (wheel.cc)
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "progress/countdown.h"
#include "progress/progress_host.h"

namespace tarvola::progress {

// The ranking's length and the wheel's cool-down.
inline constexpr size_t kRighe = 300;
inline constexpr int64_t kAttesaGirataMs = 21600000;  // 6 h
// The local store's key of the next free spin (milliseconds of the device clock) and the user
// record's key of the last free spin (whole seconds of the web server's clock).
inline constexpr const char* kChiaveProssimaGirata = "timeProssimaGirata";
inline constexpr const char* kChiaveUltimaGirata = "ultimaGirata";
// The coins screen's number (the wheel's countdown runs only while it shows).
inline constexpr int kSchermataMonete = 11;

class Progress {
 public:
  explicit Progress(ProgressHost& host);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // [SECTION] statistics and objectives -------------------------------------------------------
  // Fills every field of the statistics panel (`txtw` .. `txtcapp`) from the season's counters.
  void mostraStatistiche();
  // Fills the nine objective rows (`_tot` .. `_str`: `txt`, `ico`, `colore`, `barra`).
  void mostraObiettivi();

  // [SECTION] rankings ------------------------------------------------------------------------
  // The rankings screen's set-up: the own row provisionally (">300", the name, the respect in
  // memory), then caricaClassifica.
  void setUpClassifica();
  // Empties the list and subscribes to the first 300 entries of `classifica` ordered by `v`.
  void caricaClassifica();
  // One delivered entry: a row at the bottom of the list with its medal or position.
  void contcaricaClassifica(const Snapshot& entry);
  // Back: drops the query and goes to the main menu.
  void tornaAMainMenuDaClassifica();
  // Drops the query (leaving the screen by any way; a no-op when none runs).
  void lasciaClassifica();
  bool classificaAttiva() const { return static_cast<bool>(classificaSub_); }
  int posizioneSuccessiva() const { return posizione_; }

  // [SECTION] coins and the daily wheel -------------------------------------------------------
  int64_t oggi = 0;             // device time of the set-up, renewed by every tick
  int64_t tempoRimanente = 0;   // ms before the next free spin
  Countdown tempo;              // nH, nM, nS as shown
  int numSettore = 0;           // the sector drawn for the current spin
  int vincita = 0;
  bool giraConVideo = false;    // the current or next spin was earned by a rewarded video

  // The coins screen's set-up (screen 11): pulses, the countdown from the local store, and the
  // check of the last free spin against the web server's clock.
  void setUpMonete();
  // Countdown tick (every 1000 ms from the first one, 10 ms after the set-up).
  void ftCD();
  // Starts a spin: a free one (refused while the cool-down runs by the local store or by the web
  // server's clock), or the one a rewarded video earned.
  void fcmdGira();
  // Asks for a rewarded video.
  void fcmdGiraVideo();
  // Draws the sector of this spin.
  int generaVincita();
  // The spin's end (6 s after it started, also when the screen was left): the light, the
  // countdown, the buttons, the prize credited and saved; `giraConVideo` false again.
  void fineGiro();
  // The rewarded video's events (adverts): its reward, and its dismissal (which spins when the
  // reward came first).
  void premioVideo();
  void videoChiuso();

  bool inGiro() const { return inGiro_; }
  // The web server's answer is in (seconds now by its clock), nothing before or after a failure.
  std::optional<int64_t> oraServerOra() const;

 private:
  std::optional<int64_t> prossimaGirata() const;
  void blocca(bool countdown);  // the wheel cooling down (countdown) or free
  void avviaTimer();
  void mostraTempo();
  void mostraMonete();  // the purse of the coins screen
  void controllaGirata();        // the store's time against the user record's and the server's
  void chiediOraServer();
  void giroInAttesa();           // runs the free spin that waited for the check

  ProgressHost& host_;
  SubscriptionId classificaSub_;
  int posizione_ = 1;
  TimerHandle tCD_;
  TimerHandle fineGiroTimer_;
  bool inGiro_ = false;
  bool giroVideo_ = false;  // the spin running was earned by a video
  // The check of the last free spin: the web server's clock (seconds at uptime), the record's
  // last spin (seconds by that clock, 0 none) and whether the record has been read.
  std::optional<int64_t> oraServer_;
  int64_t oraServerUptimeMs_ = 0;
  bool oraInCorso_ = false;
  bool giroInAttesa_ = false;  // a free spin waits for the web server's clock
  std::optional<int64_t> ultimaGirata_;
  int64_t ultimaGirataServer_ = 0;  // the web server's time of the free spin running
  uint64_t generazione_ = 0;  // a set-up's reads act only while it is the latest
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::progress
