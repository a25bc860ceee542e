/*
 * Builds the display objects for friends, requests, invitations and table chat, without attaching
 * any behaviour. The row makers return a detached row for the caller to place, while the add
 * functions hang their parts below a given parent. Panels, dialogs and changeable buttons start
 * hidden or on their first frame, and other code finds them by instance name to fill, show and
 * wire them. The names are therefore a contract: renaming one here breaks its lookups elsewhere.
 */
#include "app/screens/social_widgets.h"

#include <cmath>

#include "app/screens/screen_art.h"
#include "assets/art/emoticons.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace tarvola {

namespace {

// A veil over the whole screen that takes every touch below a dialog.
std::shared_ptr<Picture> veloSociale(double alpha) {
  auto v = std::make_shared<Picture>(640, 1920, [alpha](cairo_t* cr, double w, double h) {
    art::setColor(cr, Color::rgb(0x000000, alpha));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  });
  // The veil runs from y -480 to 1440, so it still covers the areas above and below when a tall
  // display shows more than the basic layout.
  v->y = -480;
  v->name = "velo";
  return v;
}

// The invitation and the request dialogs share their look.
std::shared_ptr<DisplayObject> dialogoSociale(const TextMetrics& m, const std::string& name, const std::string& title,
                                      const std::string& line, bool warning) {
  auto d = std::make_shared<DisplayObject>(name);
  // The veil is the first child, so the panel, labels and buttons added after it are drawn in
  // front and still get their touches.
  d->addChild(veloSociale(0.5));
  ui::addPicture(*d, art::panelPicture(560, 420, art::PanelStyle::Dark, 26), 40, 250, "sfn");
  auto icon = art::iconPicture(art::Icon::Friends, 84, true);
  // The icon sits at the middle of the panel's top edge: 40 + 560 / 2 is 320, and the panel starts
  // at y 250.
  icon->x = 320;
  icon->y = 250;
  d->addChild(icon);
  ui::addLabel(*d, m, "lblTitolo", title, ui::styled(ui::headingStyle(), 30, art::kCreamDark, TextAlign::Center), 60,
               300, 520, 40);
  // The name is left empty here and has to be set before the dialog is shown.
  ui::addLabel(*d, m, "txtUtenteInvitante", "", ui::styled(ui::titleStyle(), 58, art::kGoldLight, TextAlign::Center),
               60, 340, 520, 70);
  ui::addLabel(*d, m, "lblRiga", line, ui::styled(ui::bodyStyle(), 22, art::kCream, TextAlign::Center), 60, 414, 520,
               32);
  // The warning field exists only in dialogs made with this flag, and even there it starts hidden.
  // Code that looks it up in the other dialog finds nothing.
  if (warning) {
    TextField* w = ui::addLabel(*d, m, "lblAttenzione", "Accettando lascerai il locale in cui ti trovi",
                                ui::styled(ui::hintStyle(), 18, art::kRedLight, TextAlign::Center), 60, 450, 520, 28);
    w->visible = false;
  }
  addFramedButton(*d, "cmdSi", 80, 494, 220, 80, {{"SÌ", art::ButtonStyle::Green}});
  addFramedButton(*d, "cmdNo", 340, 494, 220, 80, {{"NO", art::ButtonStyle::Red}});
  // Two labels give this button two frames: frame 1 offers the silence, and frame 2 shows that it
  // is on.
  addFramedButton(*d, "cmdSilenzia", 150, 592, 340, 54,
               {{"SILENZIA PER 10 MINUTI", art::ButtonStyle::Grey}, {"SILENZIATO: RISPONDI NO", art::ButtonStyle::Gold}});
  d->visible = false;
  return d;
}

}  // namespace

// The row's instance name keeps nome exactly as given, while the visible label is in upper case. A
// lookup must use the original spelling: for "anna" the row is "amico_anna" and the label reads
// "ANNA".
std::shared_ptr<DisplayObject> makeFriendRow(const TextMetrics& m, const std::string& nome) {
  auto row = std::make_shared<DisplayObject>("amico_" + nome);  // an `elAmico`
  auto sfn = art::seatPlatePicture(kFriendRowW, kFriendRowH, false);
  sfn->name = "sfn";
  row->addChild(sfn);
  // The lamp and where the friend is, one frame per place.
  auto led = std::make_shared<Clip>("ledIsOnline", 4);
  struct Place {
    Color body, glow;
    const char* text;
  } places[] = {{Color::rgb(0x5c6660), Color::rgb(0xb8c2bc), "NON IN LINEA"},
                {art::kGold, art::kGoldLight, "NEL MENU"},
                {art::kBlue, art::kBlueLight, "IN UN LOCALE"},
                {Color::rgb(0x1f9a43), Color::rgb(0xa8ffbf), "AL TAVOLO"}};
  // The place at index i goes on frame i + 1, so index 2, "IN UN LOCALE", is frame 3. Reordering
  // the array changes what the frame numbers mean to whoever sets them.
  for (int i = 0; i < 4; ++i) {
    auto l = lampPicture(34, places[i].body, places[i].glow);
    l->x = 0;
    l->y = 0;
    led->frame(i + 1)->addChild(l);
    // The label lives inside the frame, so lamp and wording change together with a single frame
    // switch. Index 0 has its own darker grey; the others take the glow colour of their lamp.
    TextField* t = ui::addLabel(*led->frame(i + 1), m, "lblStato", places[i].text,
                                ui::styled(ui::hintStyle(), 16, i == 0 ? Color::rgb(0x9aa59f) : places[i].glow,
                                       TextAlign::Left),
                                52, 36, 240, 24);
    t->touchEnabled = false;
  }
  led->x = 18;
  led->y = 12;
  // Neither the lamp nor its labels take touches, so they do not get in the way of touches meant
  // for the row or the list.
  led->touchEnabled = false;
  led->touchChildren = false;
  row->addChild(led);
  ui::addLabel(*row, m, "txtUtente", ui::toUpper(nome), ui::styled(ui::headingStyle(), 34, art::kCream, TextAlign::Left),
               70, 4, 300, 44);
  // There are four frames, as on the invite button below, though only frame 2 looks different. The
  // frame numbers 1 to 4 are thus valid on both buttons.
  Button* ask = addFramedButton(*row, "cmdChiedi", 396, 14, 170, 56,
                             {{"CHIEDI", art::ButtonStyle::Blue}, {"CHIESTO", art::ButtonStyle::Grey},
                              {"CHIEDI", art::ButtonStyle::Blue}, {"CHIEDI", art::ButtonStyle::Blue}});
  ask->visible = false;
  // This button has the same place and size as the ask button, and the delete icon at x 508 also
  // falls within their span of 396 to 566. The three start hidden, and only one of them should be
  // shown at a time.
  Button* invite = addFramedButton(*row, "invitaAmico", 396, 14, 170, 56,
                                {{"INVITA", art::ButtonStyle::Gold}, {"INVITATO", art::ButtonStyle::Grey},
                                 {"NEL LOCALE", art::ButtonStyle::Green}, {"RIFIUTATO", art::ButtonStyle::Red}});
  invite->visible = false;
  Button* del = ui::addIconButton(*row, "cmdElimina", art::Icon::Close, 508, 14, 56);
  del->tint = Color::rgb(0xff8a80);
  del->visible = false;
  return row;
}

// Here the name is shown as given, without the upper case used in a friend's row. The two answer
// buttons have one frame each, so the row has no state of its own to keep.
std::shared_ptr<DisplayObject> makeRequestRow(const TextMetrics& m, const std::string& nome) {
  auto row = std::make_shared<DisplayObject>("richiesta_" + nome);  // an `elRichiesta`
  ui::addPicture(*row, art::seatPlatePicture(520, 76, false), 0, 0, "sfn");
  ui::addLabel(*row, m, "txtUtente", nome, ui::styled(ui::headingStyle(), 32, art::kCream, TextAlign::Left), 22, 14,
               250, 44);
  addFramedButton(*row, "cmdAccetta", 262, 12, 124, 52, {{"ACCETTA", art::ButtonStyle::Green}});
  addFramedButton(*row, "cmdRifiuta", 392, 12, 116, 52, {{"RIFIUTA", art::ButtonStyle::Red}});
  // The plate is 520 wide, so the row covers x 40 to 560 once it is placed in the list.
  row->x = 40;
  return row;
}

// Despite its name, the badge is a container: the number is in its child "txt". It starts hidden
// at "0", so the caller sets the text and the visibility. x and y are relative to the button,
// which becomes its owner.
void addRequestsBadge(DisplayObject& button, const TextMetrics& m, double x, double y) {
  auto badge = std::make_shared<DisplayObject>("txtRichieste");
  badge->addChild(lampPicture(36, art::kRed, art::kRedLight));
  ui::addLabel(*badge, m, "txt", "0", ui::styled(ui::headingStyle(), 26, art::kWhite, TextAlign::Center), 0, 4, 36, 32);
  badge->x = x;
  badge->y = y;
  badge->visible = false;
  // With touches off for the badge and its children, a tap on the disc still counts as a tap on
  // the button underneath.
  badge->touchEnabled = false;
  badge->touchChildren = false;
  button.addChild(badge);
}

// Adds two forms and two dialogs to overlay, hidden until wanted. They go in at the bottom, below
// whatever overlay already holds.
void addSocialOverlays(DisplayObject& overlay, const TextMetrics& m, TweenEngine& tweens, Stage& stage,
                       const LayoutOffsets& layout) {
  // The forms first, so that the dialogs come above them.
  auto form = std::make_shared<DisplayObject>("formRichieste");
  form->addChild(veloSociale(0.55));
  ui::addPicture(*form, art::panelPicture(600, 640, art::PanelStyle::Dark, 26), 20, 170, "sfnForm");
  ui::addLabel(*form, m, "lblTitolo", "RICHIESTE DI AMICIZIA",
               ui::styled(ui::headingStyle(), 38, art::kGoldLight, TextAlign::Center), 40, 192, 560, 50);
  auto list = std::make_shared<ui::ListHost>(tweens, "scrollerRichieste", 3, Rect{0, 256, 640, 520});
  form->addChild(list);
  // The list is set up here, once, with the stage and layout passed in. Rows can be added later
  // without repeating this.
  list->setUp(stage, layout);
  ui::addIconButton(*form, "cmdChiudi", art::Icon::Close, 548, 180, 58);
  form->visible = false;

  auto add = std::make_shared<DisplayObject>("addAmico");
  add->addChild(veloSociale(0.55));
  ui::addPicture(*add, art::panelPicture(560, 360, art::PanelStyle::Cream, 26), 40, 260, "sfnForm");
  ui::addLabel(*add, m, "lblTitolo", "AGGIUNGI UN AMICO", ui::styled(ui::titleStyle(), 46, art::kInk, TextAlign::Center),
               60, 286, 520, 60);
  ui::addLabel(*add, m, "lblRiga", "Il nome utente del tuo amico:",
               ui::styled(ui::inkStyle(), 20, art::kInk, TextAlign::Center), 60, 352, 520, 30);
  TextField* name = ui::addInputField(*add, m, "txtUtente", 90, 392, 460, 64);
  name->setRestrict("a-z 0-9");
  name->maxChars = 20;
  ui::addButton(*add, m, "cmdSendInvito", "INVIA RICHIESTA", 130, 490, 380, 84, art::ButtonStyle::Gold);
  ui::addIconButton(*add, "cmdChiudi", art::Icon::Close, 530, 268, 56);
  add->visible = false;

  // Inserting at index 0 pushes earlier insertions up, so the last one ends lowest. From back to
  // front the order becomes formRichieste, addAmico, _invitoRicevuto, _chiediRicevuto, and a
  // dialog that arrives while a form is open is drawn over it.
  overlay.addChildAt(dialogoSociale(m, "_chiediRicevuto", "RICHIESTA DI GIOCO", "vuole giocare al tuo tavolo", false), 0);
  overlay.addChildAt(dialogoSociale(m, "_invitoRicevuto", "INVITO A GIOCARE", "ti invita al suo tavolo", true), 0);
  overlay.addChildAt(add, 0);
  overlay.addChildAt(form, 0);
}

// topShift moves only the chat button, and offSetY only the panel. The panel is added last, so
// that when open its veil covers the table and the chat button.
void addTableChat(DisplayObject& root, const TextMetrics& m, double topShift, double offSetY) {
  // The chat button, in the top left corner below the connection lamp: no seat and no hand
  // reaches there at any player count.
  auto holder = std::make_shared<DisplayObject>("pulsanteChat");
  ui::addIconButton(*holder, "cmdMsg", art::Icon::Chat, 10, 62 + topShift, 62);
  root.addChild(holder);

  auto panel = std::make_shared<DisplayObject>("_msg");
  panel->addChild(veloSociale(0.35));
  // Half of the extra height goes above the panel to keep it centred: with offSetY 100, top is
  // 300. The page positions below are measured from top, so they move with it.
  const double top = 250 + offSetY / 2;
  ui::addPicture(*panel, art::panelPicture(600, 470, art::PanelStyle::Dark, 26), 20, top, "sfn");
  // The page tabs across the top.
  ui::addButton(*panel, m, "cmdEmo", "EMOTICON", 40, top + 18, 170, 56, art::ButtonStyle::Gold);
  ui::addButton(*panel, m, "cmdTxt", "FRASI", 220, top + 18, 150, 56, art::ButtonStyle::Blue);
  // This tab has the same instance name as the button inside pulsanteChat. A lookup must go
  // through the parent, pulsanteChat or _msg, to get the right one.
  ui::addButton(*panel, m, "cmdMsg", "SCRIVI", 380, top + 18, 150, 56, art::ButtonStyle::Green);
  ui::addIconButton(*panel, "cmdChiudi", art::Icon::Close, 542, top + 16, 60);

  // Page 1: the eighteen emoticons, six by three.
  auto emo = std::make_shared<DisplayObject>("pagEmo");
  // Subtracting 1 first makes the remainder the column and the quotient the row. For n = 8 that is
  // column 1 and row 1, so x is 138 and y is top + 224.
  for (int n = 1; n <= art::kEmoticons; ++n) {
    auto b = std::make_shared<Button>("emo" + std::to_string(n));
    b->frame(1)->addChild(art::emoticonPicture(n, 82, false));
    b->x = 46 + ((n - 1) % 6) * 92;
    b->y = top + 104 + ((n - 1) / 6) * 120;
    emo->addChild(b);
  }
  panel->addChild(emo);

  // Pages 2 to 7: the six phrases of a group and the six group tabs.
  auto phrases = std::make_shared<DisplayObject>("pagFrasi");
  const char* const tabs[] = {"CIAO", "WOW", "BRAVO", "SCUSA", "DAI", "MAH"};
  for (int i = 1; i <= 6; ++i) {
    // The two frames carry the same word and differ only in colour, so a tab can be marked by
    // switching its frame. Tab 6 starts at x 505 and ends at 593, inside the panel's right edge at
    // 620.
    addFramedButton(*phrases, "cmdTxt" + std::to_string(i), 40 + (i - 1) * 93, top + 90, 88, 44,
                 {{tabs[i - 1], art::ButtonStyle::Grey}, {tabs[i - 1], art::ButtonStyle::Gold}});
    auto b = std::make_shared<Button>("txt" + std::to_string(i));
    // The pill is drawn without a label because the phrase goes in the text field above it and can
    // change with the group without redrawing the picture.
    b->frame(1)->addChild(art::buttonPicture(258, 96, art::ButtonStyle::Blue));
    auto t = std::make_shared<TextField>(m, "txt");
    t->setFont({kFontDejaVu, 22, true});
    t->setColor(art::kWhite);
    t->setAlign(TextAlign::Center);
    t->setWordWrap(true);
    t->setMultiline(true);
    // The box is 236 wide on a pill of 258, which leaves the 11 on either side that t->x sets.
    // Longer phrases wrap instead of running over the edge.
    t->setBoxSize(236, 70);
    t->x = 11;
    t->y = 18;
    t->touchEnabled = false;
    b->addChild(t);
    // Two columns, filled row by row: phrase 4 is in column 1 and row 1, so x is 326 and y is top
    // + 266.
    b->x = 44 + ((i - 1) % 2) * 282;
    b->y = top + 150 + ((i - 1) / 2) * 116;
    phrases->addChild(b);
  }
  // The phrases and the free text start hidden and the emoticons visible, so the panel opens on
  // the emoticons unless the caller switches pages. The pages share the same area, so showing one
  // means hiding the others.
  phrases->visible = false;
  panel->addChild(phrases);

  // Page 8: the free text.
  auto write = std::make_shared<DisplayObject>("pagTesto");
  ui::addLabel(*write, m, "lblScrivi", "Scrivi un messaggio al tavolo",
               ui::styled(ui::bodyStyle(), 24, art::kCream, TextAlign::Center), 40, top + 120, 560, 34);
  TextField* in = ui::addInputField(*write, m, "txt", 60, top + 180, 520, 70);
  // The limit counts characters typed into the field. This input is also named "txt", like the
  // fields on the phrase buttons, so it should be looked up below pagTesto.
  in->maxChars = 60;
  ui::addButton(*write, m, "cmdInvia", "INVIA", 190, top + 290, 260, 84, art::ButtonStyle::Green);
  write->visible = false;
  panel->addChild(write);
  panel->visible = false;
  root.addChild(panel);
}

}  // namespace tarvola
