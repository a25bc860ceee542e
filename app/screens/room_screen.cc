#include "app/screens/room_screen.h"

#include <cmath>

#include "app/app.h"
#include "app/screens/screen_art.h"
#include "app/screens/social_widgets.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "ui/find.h"

namespace tarvola {

namespace {

constexpr double kMemberRowW = 580, kMemberRowH = 58, kMemberRowStep = 64, kRowsTop = 84, kBadgeW = 62;


}  // namespace

RoomScreen::RoomScreen(App& a) : ScreenView(a, screen::kStanza, "stanza") {}

RoomScreen::~RoomScreen() = default;

void RoomScreen::build() {
  addBackground();
  buildPanel();
  buildHeader();
  buildSettings();
  buildBottom();
  addTitleBar("LOCALE", "cmdIndietroStanza");
  // The edit toggle sits on the title bar: frame 1 off, frame 2 on (a gold disc behind the gear).
  auto edit = std::make_shared<Button>("cmdModifica", 2);
  edit->frame(1)->addChild(art::iconPicture(art::Icon::Settings, 64, false));
  edit->frame(2)->addChild(lampPicture(64, art::kGold, art::kGoldLight));
  auto gear = art::iconPicture(art::Icon::Settings, 52, false);
  // The 52-unit gear is centred on the 64-unit disc: (64 - 52) / 2 = 6.
  gear->x = gear->y = 6;
  edit->frame(2)->addChild(gear);
  edit->x = 548;
  edit->y = 32;
  // Starts hidden, and nothing in this class shows it again; that is left to the code that runs
  // the room.
  edit->visible = false;
  root().addChild(edit);
  toEdge(edit.get(), Edge::Top);
  buildOverlays();
}

// The plate is positioned through childAt(0), so it must stay the first child added. Both labels
// are found by name later; the room's name starts empty.
void RoomScreen::buildHeader() {
  const TextMetrics& m = metrics();
  auto header = std::make_shared<DisplayObject>("intestazione");
  header->addChild(art::panelPicture(600, 92, art::PanelStyle::Glass, 20));
  header->childAt(0)->x = 20;
  header->childAt(0)->y = 118;
  ui::addLabel(*header, m, "txtUtente", "", styled(ui::headingStyle(), 44, art::kGoldLight, TextAlign::Center), 40,
               122, 560, 52);
  ui::addLabel(*header, m, "txtNGiocatori", "1 Giocatori",
               styled(ui::bodyStyle(), 20, art::kCreamDark, TextAlign::Center), 40, 172, 560, 28);
  root().addChild(header);
  toEdge(header.get(), Edge::Top);
}

// Four columns of 140 units, 154 apart: captions and buttons share the x positions 14, 168, 322
// and 476, so a change to the step must be made in both places. The order of a button's texts
// fixes its frame numbers, which count from 1: on `cmdMax`, frame 1 reads MAX 3 and frame 6 reads
// MAX 8.
void RoomScreen::buildSettings() {
  const TextMetrics& m = metrics();
  using S = art::ButtonStyle;
  auto bar = std::make_shared<DisplayObject>("impostazioni");
  const double w = 140, h = 62, y = 248;
  const char* captions[] = {"GIOCO", "POSTA", "TAVOLO", "GIOCATORI"};
  for (int i = 0; i < 4; ++i) {
    ui::addLabel(*bar, m, std::string("lblImp") + std::to_string(i), captions[i],
                 styled(ui::headingStyle(), 22, art::kCreamDark, TextAlign::Center), 14 + i * 154, 218, w, 28);
  }
  addFramedButton(*bar, "cmdModalita", 14, y, w, h, {{"MONTE", S::Green}, {"COMPAGNO", S::Blue}});
  addFramedButton(*bar, "cmdPosta", 168, y, w, h,
                  {{"1 MONETA", S::Gold}, {"2 MONETE", S::Gold}, {"5 MONETE", S::Gold},
                   {"10 MONETE", S::Gold}, {"20 MONETE", S::Gold}, {"50 MONETE", S::Gold}});
  addFramedButton(*bar, "cmdStanza", 322, y, w, h, {{"PRIVATO", S::Grey}, {"PUBBLICO", S::Blue}});
  addFramedButton(*bar, "cmdMax", 476, y, w, h,
                  {{"MAX 3", S::Green}, {"MAX 4", S::Green}, {"MAX 5", S::Green}, {"MAX 6", S::Green},
                   {"MAX 7", S::Green}, {"MAX 8", S::Green}});
  // The hint that the settings can be tapped, and the minimum-coins banner in the same place.
  TextField* hint = ui::addLabel(*bar, m, "lblToccaPerMod", "Tocca un'impostazione per cambiarla",
                                 styled(ui::hintStyle(), 18, art::kCream, TextAlign::Center), 20, 316, 600, 26);
  // The hint (316 to 342) lies within the banner's height (312 to 352), so the two would overlap
  // if shown together.
  hint->visible = false;
  auto banner = std::make_shared<DisplayObject>("lblMinMonete");
  banner->addChild(art::panelPicture(520, 40, art::PanelStyle::Dark, 20));
  ui::addLabel(*banner, m, "txt", "", styled(ui::headingStyle(), 26, art::kGoldLight, TextAlign::Center), 0, 5,
               520, 32);
  banner->x = 60;
  banner->y = 312;
  // Transparent as well as hidden, so showing the banner takes both a visible flag and a raised
  // alpha.
  banner->alpha = 0;
  banner->visible = false;
  // The banner and its children take no touches, so it can appear without catching a tap.
  banner->touchEnabled = false;
  banner->touchChildren = false;
  bar->addChild(banner);
  root().addChild(bar);
  toEdge(bar.get(), Edge::Top);
}

void RoomScreen::buildPanel() {
  const TextMetrics& m = metrics();
  // Below the settings on every screen: the panel moves to the top edge and its window grows.
  ui::ListHost* list = addListHost("scrollerStanza", 4, Rect{0, 362, 640, 468});
  auto panel = std::make_shared<DisplayObject>("pannelloGiocatori");
  // The panel's buttons: the chat with its new-message dot, the last game and the totals.
  Button* chat = ui::addIconButton(*panel, "cmdMsg", art::Icon::Chat, 30, 8, 62);
  auto dot = lampPicture(20, art::kRed, art::kRedLight);
  dot->name = "_not";
  dot->x = 44;
  dot->y = -4;
  dot->visible = false;
  chat->addChild(dot);
  ui::addButton(*panel, m, "cmdUltimaPartita", "ULTIMA PARTITA", 110, 10, 250, 58, art::ButtonStyle::Grey);
  ui::addButton(*panel, m, "cmdTotali", "TOTALI", 376, 10, 234, 58, art::ButtonStyle::Grey);
  for (int j = 0; j < 8; ++j) {
    auto row = std::make_shared<DisplayObject>("g" + std::to_string(j));
    row->addChild(art::seatPlatePicture(kMemberRowW, kMemberRowH, false));
    auto lamp = std::make_shared<Clip>("stato", 3);
    lamp->frame(1)->addChild(lampPicture(30, Color::rgb(0x5c6660), Color::rgb(0xb8c2bc)));
    lamp->frame(2)->addChild(lampPicture(30, art::kRed, art::kRedLight));
    lamp->frame(3)->addChild(lampPicture(30, Color::rgb(0x1f9a43), Color::rgb(0xa8ffbf)));
    lamp->x = 16;
    lamp->y = 14;
    row->addChild(lamp);
    ui::addLabel(*row, m, "txtUtente", "", styled(ui::headingStyle(), 32, art::kCream, TextAlign::Left), 60, 9,
                 290, 42);
    auto coin = art::iconPicture(art::Icon::Coin, 30, false);
    coin->x = 352;
    coin->y = 14;
    row->addChild(coin);
    ui::addLabel(*row, m, "txtMonete", "", styled(ui::headingStyle(), 30, art::kGoldLight, TextAlign::Left), 388,
                 10, 84, 40);
    Button* add = ui::addIconButton(*row, "cmdAggiungi", art::Icon::Plus, 476, 8, 42);
    Button* kick = ui::addIconButton(*row, "cmdElimina", art::Icon::Close, 526, 8, 42);
    kick->tint = Color::rgb(0xff8a80);
    add->visible = kick->visible = false;
    // A bot's seat: its badge beside the name, and for the host who seated it the remove button.
    auto badge = std::make_shared<DisplayObject>("bot");
    badge->addChild(art::buttonPicture(kBadgeW, 28, art::ButtonStyle::Blue));
    ui::addLabel(*badge, m, "txt", "BOT", styled(ui::headingStyle(), 20, art::kCream, TextAlign::Center), 0, 3,
                 kBadgeW, 24);
    badge->x = 200;
    badge->y = 15;
    badge->touchEnabled = badge->touchChildren = false;
    badge->visible = false;
    row->addChild(badge);
    Button* remove = ui::addButton(*row, m, "cmdTogliBot", "TOGLI", 478, 9, 92, 40, art::ButtonStyle::Red);
    remove->visible = false;
    row->x = 30;
    row->y = kRowsTop + j * kMemberRowStep;
    row->visible = false;
    panel->addChild(row);
  }
  // An empty place the host may give to a bot: it sits on the row after the members' (the bots
  // subsystem moves it there).
  auto free = std::make_shared<DisplayObject>("postoLibero");
  auto plate = art::seatPlatePicture(kMemberRowW, kMemberRowH, false);
  plate->alpha = 0.45;
  free->addChild(plate);
  auto seat = lampPicture(30, Color::rgb(0x3a4440), Color::rgb(0x6d7872));
  seat->x = 16;
  seat->y = 14;
  seat->alpha = 0.7;
  free->addChild(seat);
  ui::addLabel(*free, m, "txt", "POSTO LIBERO", styled(ui::headingStyle(), 28, art::kCreamDark, TextAlign::Left), 60,
               12, 260, 38);
  ui::addButton(*free, m, "cmdAggiungiBot", "AGGIUNGI BOT", 340, 7, 228, 44, art::ButtonStyle::Green);
  free->x = 30;
  free->y = kRowsTop;
  free->visible = false;
  panel->addChild(free);
  // The sign of a room its host has closed.
  auto closed = std::make_shared<DisplayObject>("locChiuso");
  closed->addChild(art::panelPicture(520, 150, art::PanelStyle::Dark, 22));
  ui::addLabel(*closed, m, "txt", "LOCALE CHIUSO", styled(ui::titleStyle(), 48, art::kRedLight, TextAlign::Center),
               0, 20, 520, 60);
  ui::addLabel(*closed, m, "txtRiga", "Puoi ancora consultare i punteggi.",
               styled(ui::bodyStyle(), 20, art::kCreamDark, TextAlign::Center), 20, 88, 480, 30);
  closed->x = 60;
  closed->y = kRowsTop + 40;
  closed->visible = false;
  panel->addChild(closed);
  list->content().addChild(panel);
}

// The start and ready buttons occupy the same rectangle and both start hidden, so whoever shows
// one must keep the other hidden.
void RoomScreen::buildBottom() {
  const TextMetrics& m = metrics();
  using S = art::ButtonStyle;
  auto bar = std::make_shared<DisplayObject>("comandi");
  bar->addChild(art::panelPicture(640, 140, art::PanelStyle::Glass, 0));
  bar->childAt(0)->y = 832;
  ui::addButton(*bar, m, "cmdAggiungiAmicoInPartita", "INVITA AMICI", 24, 852, 280, 86, S::Blue);
  Button* start = addFramedButton(*bar, "cmdStartPartita", 330, 852, 286, 86,
                                  {{"INIZIA PARTITA", S::Gold}, {"INIZIA PARTITA!", S::Green}});
  start->visible = false;
  Button* ready = addFramedButton(*bar, "cmdPronto", 330, 852, 286, 86, {{"NON PRONTO", S::Red}, {"PRONTO", S::Green}});
  ready->visible = false;
  root().addChild(bar);
  toEdge(bar.get(), Edge::Bottom);
}

// Adds the overlays from bottom to top: chat, friend list, scoreboard, start overlay.
// ScoreboardPanel attaches itself to the root in its constructor, so the place where it is created
// decides what it covers.
void RoomScreen::buildOverlays() {
  const TextMetrics& m = metrics();
  // The room chat, over the player panel.
  auto chat = std::make_shared<DisplayObject>("msgStanza");
  chat->addChild(art::panelPicture(600, 460, art::PanelStyle::Dark, 22));
  chat->childAt(0)->x = 20;
  chat->childAt(0)->y = 364;
  ui::addLabel(*chat, m, "lblTitolo", "CHAT DEL LOCALE", styled(ui::headingStyle(), 34, art::kGoldLight,
                                                                 TextAlign::Center), 20, 380, 600, 44);
  ui::addIconButton(*chat, "cmdChiudiChat", art::Icon::Close, 552, 376, 52);
  // The transcript, then the line being written and its send button.
  TextField* transcript = ui::addLabel(*chat, m, "txtChat", "", styled(ui::bodyStyle(), 21, art::kCream,
                                                                        TextAlign::Left), 44, 432, 552, 300);
  // Replaces the font that the label style set: the transcript is drawn at size 26, not at the 21
  // passed above.
  transcript->setFont({kFontBebas, 26, false});
  transcript->setMultiline(true);
  transcript->setWordWrap(true);
  TextField* line = ui::addInputField(*chat, m, "txt", 40, 746, 420, 62);
  line->maxChars = 160;
  ui::addButton(*chat, m, "cmdInvia", "INVIA", 474, 746, 126, 62, art::ButtonStyle::Green);
  chat->visible = false;
  root().addChild(chat);

  // The friends to invite, over the room.
  // Its sheet and empty state sit behind the rows, beside the list's content (which the rows fill).
  ui::ListHost* friends = addListHost("scrollerAmici", 6, Rect{30, 170, 580, 560});
  auto sheet = art::panelPicture(620, 740, art::PanelStyle::Dark, 22);
  sheet->x = 10;
  sheet->y = 96;
  sheet->name = "sfnAmici";
  // Index 0 puts the sheet behind what the host already holds. The sheet, title and empty state
  // belong to the host and not to its content, so they stay put while the rows scroll.
  friends->addChildAt(sheet, 0);
  ui::addLabel(*friends, m, "lblTitolo", "INVITA I TUOI AMICI",
               styled(ui::headingStyle(), 34, art::kGoldLight, TextAlign::Center), 30, 116, 580, 44);
  addEmptyState(*friends, art::Icon::Friends, "NESSUN AMICO",
                "Aggiungi un amico con il suo nome utente e invitalo al tuo tavolo.", 440);
  // The badge hangs on the requests button and is skipped if the host has no child of that name.
  if (auto* requests = friends->getChildByName("cmdRichieste")) addRequestsBadge(*requests, m, 44, -8);
  friends->visible = false;

  // The scoreboard of the last game and the totals.
  finePartita_ = std::make_unique<ScoreboardPanel>(app, root());

  // The start overlay with its coin.
  auto starting = std::make_shared<Clip>("starting");
  auto veil = std::make_shared<Picture>(640, 1920, [](cairo_t* cr, double w, double h) {
    art::setColor(cr, Color::rgb(0x000000, 0.55));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  });
  // At 1920 high from -480, the veil reaches from -480 to 1440 and so still covers screens taller
  // than the design area.
  veil->y = -480;
  starting->addChild(veil);
  ui::addPicture(*starting, art::panelPicture(480, 320, art::PanelStyle::Dark, 26), 80, 300, "sfn");
  ui::addLabel(*starting, m, "lblTitolo", "SI PARTE!", ui::titleStyle(), 80, 326, 480, 70);
  // The member owns the coin while the tree holds its clip, so the coin must be kept as long as
  // the overlay can spin it.
  moneta_ = std::make_unique<ui::SpinningCoin>(app.loop, 120);
  moneta_->clip()->name = "moneta";
  moneta_->clip()->x = 320;
  moneta_->clip()->y = 476;
  starting->addChild(moneta_->clip());
  ui::addLabel(*starting, m, "txt", "La partita sta per iniziare…",
               styled(ui::bodyStyle(), 22, art::kCream, TextAlign::Center), 80, 560, 480, 34);
  starting->visible = false;
  root().addChild(starting);
}

void RoomScreen::setUp() {
  App& a = app;
  ui::findDeepAs<Button>(root(), "cmdChiudiPunteggi")->onTap = [this](Button&) { finePartita_->chiudi(); };
  if (auto* close = ui::findDeepAs<Button>(root(), "scrollerAmici/cmdChiudi")) {
    close->onTap = [this](Button&) { ui::findDeep(root(), "scrollerAmici")->visible = false; };
  }
  a.rooms().setUpStanza();
  // The room form of the friend list, the requests' badge and the room chat.
  a.social().setUpStanza();
  // The host's bots: the free place's button and the bot rows' remove buttons.
  a.roomBots().setUpStanza();
}

// Returns a borrowed pointer that the screen keeps owning, and null for any name other than
// `moneta`.
ui::SpinningCoin* RoomScreen::spinningCoin(std::string_view name) {
  return name == "moneta" ? moneta_.get() : nullptr;
}

}  // namespace tarvola
