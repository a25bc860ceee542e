#pragma once
// The App: the one outermost object of a client. It owns the stage and its screens, the overlays
// of the interface services, every app-wide field and each subsystem object (the accounts); every
// screen and widget reaches the others through it, and each subsystem reaches it through the
// narrow host interface it declares in its own folder, which app/ implements (app_account_host.h).
// There are no globals: a test process runs several Apps side by side.
//
// Index
//   [SECTION] construction and services
//   [SECTION] app-wide fields
//   [SECTION] fields of later subsystems that the shell resets
//   [SECTION] navigation and screens
//   [SECTION] start-up (app_startup.cc)
//   [SECTION] lifecycle (app_lifecycle.cc)
//   [SECTION] main menu and back actions (app_navigation.cc)
//   [SECTION] developer mode
//   [SECTION] adverts and device (app_adverts.cc)
//   [SECTION] interface services, by the names the app uses
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "account/accounts.h"
#include "account/database_account_backend.h"
#include "app/app_account_host.h"
#include "app/app_progress_host.h"
#include "app/app_room_bots_host.h"
#include "app/app_room_host.h"
#include "app/app_social_host.h"
#include "app/table_entry.h"
#include "app/device.h"
#include "app/screen_numbers.h"
#include "app/services.h"
#include "platform/display/display.h"
#include "progress/progress.h"
#include "room_bots/room_bots.h"
#include "rooms/rooms.h"
#include "social/social.h"
#include "ui/back_key.h"
#include "ui/interface_services.h"

namespace tarvola {

class ScreenView;

// What the App asked of the platform's application and display control (status bar, display
// modes, screen awake, render quality). The desktop back-end has no such controls; they are kept
// here so that the requests are visible and testable.
struct DisplayControl {
  bool keepAwake = false;
  std::string renderQuality = "high";  // "low" in the foreground, "medium" in the background
  bool statusBarDark = false;          // iOS
  bool statusBarHidden = false;        // iOS
  bool fullScreen = false;             // Android
  bool immersive = false;              // Android, layout extended into short-edge cut-outs
  bool keyboardService = false;        // Android soft keyboard events
  bool runInBackground = false;
};

class App {
 public:
  // [SECTION] construction and services ------------------------------------------------------
  explicit App(Services services);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the start-up sequence on the start-up screen; the login screen follows once the
  // anonymous sign-in has completed.
  void start();

  Services services;
  EventLoop& loop;
  Database& db;
  LocalStore& store;
  Stage stage;
  TweenEngine tweens;
  // The two layers of the stage: the screen shown, and the overlays above every screen.
  std::shared_ptr<DisplayObject> screenLayer_ = std::make_shared<DisplayObject>("schermata");
  std::shared_ptr<DisplayObject> overlayLayer_ = std::make_shared<DisplayObject>("overlay");
  // The subsystems.
  account::Accounts& accounts() { return accounts_; }
  // The rooms: the lobby, the start of a game and the public venues (rooms/).
  rooms::Rooms& rooms() { return rooms_; }
  // Statistics, objectives, rankings, coins and the daily wheel (progress/).
  progress::Progress& progress() { return progress_; }
  // The social side: the inbox, friends and chat (social/).
  social::Social& social() { return social_; }
  // The bots the host seats in the room's empty places (room_bots/).
  room_bots::RoomBots& roomBots() { return roomBots_; }
  // Where every member arrives when a game starts (the card game takes over from there).
  TableEntry tavolo{*this};

  // [SECTION] app-wide fields ----------------------------------------------------------------
  std::string utente;              // "" : the signed-in user's name, lower case; "" when nobody
  std::string stanza;              // "" : host name (room key) of the user's room; "" when none
  bool IOS = false;                // false: the platform is iOS (set at start-up)
  bool appAttiva = true;           // true: the app is in the foreground
  bool appAppenaAperta = true;     // true: the next main menu entry is the first since the login
  bool offLineAlTavolo = false;    // false: the user was flagged idle at the table
  int64_t timeUscita = 0;          // 0: uptime (ms) when the app last went to the background
  int versioneApp = 25;            // 25: this build's version, compared with the version node
  bool _test = false;              // false: developer test mode (`__test`; two cards per player)
  LayoutOffsets layout;            // offSetY 0, molY 1, offSetiPhoneX 0: set at start-up
  int nClicLogo = 0;               // 0: developer-mode tap counter (logo, main menu `sfn`)
  DisplayControl displayControl;   // what was asked of the display control
  bool signedIn = false;           // false: the anonymous sign-in has completed

  // [SECTION] fields of later subsystems that the shell resets -------------------------------
  // The cumulative points and the last settlement (game). The owning subsystem moves them into
  // its own class.
  std::vector<std::pair<std::string, int64_t>> punteggiCumulativi;

  // [SECTION] navigation and screens ----------------------------------------------------------
  int Screen = screen::kAvvio;     // the current screen number (0: the start-up screen)
  // Shows screen n and runs its set-up in full (also when n is already shown); the controls of
  // the screen left are discarded. Numbers outside the table are refused with a console line.
  void gotoScreen(int n);
  ScreenView* currentScreen() const { return current_.get(); }
  // Finds a control: first in the current screen, then on the outermost layer ("a/b" paths: the
  // first name at any depth, then direct children).
  DisplayObject* find(std::string_view path) const;
  DisplayObject& screenLayer() { return *screenLayer_; }
  DisplayObject& overlayLayer() { return *overlayLayer_; }

  // [SECTION] start-up ----------------------------------------------------------------------
  void completeHandler(bool ok);   // the anonymous sign-in's result
  // Still not signed in this long after the start: the start-up screen says that the service
  // cannot be reached (naming its address), and the sign-in goes on being retried.
  static constexpr int64_t kUnreachableAfterMs = 4000;

  // [SECTION] lifecycle ---------------------------------------------------------------------
  void activateListener();
  void deactivateListener();
  void closingListener();
  // Writes the background code 501 into the user's presence (60 s after going to the background).
  void settamiOffline();
  bool offlineMarkerPending() const { return offlineMarker_.active(); }

  // [SECTION] main menu and back actions ------------------------------------------------------
  void fcmdAmici();
  void fcmdCreaStanza();
  void fcmdStatistiche();
  void fcmdClassifica();
  void fcmdPub();
  void fcmdObiettivi();
  void fcmdMonete();
  void fcmdRegole();
  void fcmdImpostazioni();
  void fcmdLogin() { accounts_.fcmdLogin(); }
  void registraUtente() { accounts_.registraUtente(); }
  void fcmdLogout() {
    social_.logout();
    accounts_.fcmdLogout();
  }
  void tornaAMainMenuDaStat();
  void tornaAMainMenu();
  void tornaAMainMenuDaPub();
  void tornaAMainMenuDaAmici();
  void tornaAMainMenuDaStanza();   // asks with the leave-room confirmation
  void esciDallaStanza();          // leaves the room for the main menu
  void chiudiPartita();            // the game is closed (away too long): main menu and message
  void fOnKeyDown(KeyEvent& event) { backKey_.fOnKeyDown(event); }
  // The Back key on the main menu: asks "VUOI CHIUDERE?" (a second Back keeps the game open);
  // CHIUDI closes the game through Services::quit.
  void chiediChiusura();
  void chiudiGioco();
  bool quitAsked = false;          // CHIUDI was tapped
  // Installs fOnKeyDown ahead of other key listeners (once; the login screen's set-up).
  void installBackKey();
  // Registers the activate and deactivate handlers (once; the main menu's set-up).
  void registerActivation();

  // [SECTION] developer mode ------------------------------------------------------------------
  void fcmdTest();
  // One tap on the login screen's logo or the main menu's `sfn`.
  void contaClicLogo();

  // [SECTION] adverts and device --------------------------------------------------------------
  void caricaInter();
  void mostraInter();
  void caricaPremio();
  void mostraPremio();
  AdSlot* interstitial() const { return interstitial_.get(); }
  AdSlot* rewardedVideoAd() const { return rewardedVideoAd_.get(); }
  bool isIphoneX() const;
  bool isPhone() const;

  // [SECTION] interface services, by the names the app uses ---------------------------------
  ui::UiContext uiContext;
  ui::InterfaceServices ui;
  void msgBox(const std::string& text) { ui.msgBox(text); }
  void notifica(const std::string& text) { ui.notifica(text); }
  void msgBoxTav(const std::string& text = "") { ui.msgBoxTav(text); }
  void mostraLoading(bool show = true) { ui.mostraLoading(show); }
  void console(std::string_view text) { ui.console(text); }
  ui::Sounds& suoni() { return ui.sounds; }
  ui::Vibrations& vibrazioni() { return ui.vibrations; }

 private:
  void signIn();
  void startAdverts();
  // Shows screen n (any number makeScreen knows, the start-up screen too) and runs its set-up.
  void showScreen(int n);
  void retire(std::unique_ptr<ScreenView> view);

  // The accounts and what they are built on: their host, their HTTP (over services.http) and
  // the credential checks over the App's database. Declared in that order: each outlives the
  // ones after it.
  AppAccountHost accountHost_{*this};
  std::unique_ptr<account::HttpClient> accountHttp_;
  account::DatabaseAccountBackend accountBackend_;
  account::Accounts accounts_;
  // The rooms and their host.
  AppRoomHost roomHost_{*this};
  rooms::Rooms rooms_;
  // Statistics, objectives, rankings and the wheel, and their host.
  AppProgressHost progressHost_{*this};
  progress::Progress progress_;
  // The social side and its host.
  AppSocialHost socialHost_{*this};
  social::Social social_;
  // The room's bots and their host (after the rooms: their Apps go before the room does).
  AppRoomBotsHost roomBotsHost_{*this};
  room_bots::RoomBots roomBots_;

  ui::BackKey backKey_;
  bool backKeyInstalled_ = false;
  bool activationRegistered_ = false;
  ListenerId closingId_ = 0;
  std::unique_ptr<AdSlot> interstitial_;
  std::unique_ptr<AdSlot> rewardedVideoAd_;
  void showUnreachable();
  TimerHandle signInTimer_;
  TimerHandle unreachableTimer_;
  TimerHandle offlineMarker_;
  std::unique_ptr<ScreenView> current_;
  std::vector<std::unique_ptr<ScreenView>> retired_;  // screens left during their own handlers
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola
