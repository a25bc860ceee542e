/*
 * Builds and runs one player's place at the table: plate, name, connection icon, turn ring and
 * speech bubbles. The constructor makes the display tree and starts a poll; the poll and the
 * presence subscription both feed controllaConn, while chat values go to msgIn. A turn that runs
 * out ends in settaOfflinePerTimer. That method and controllaConn write to offline_, held by
 * reference, where a recorded name is kept until the same player is seen present again. setNome
 * has to come first, since the turn timer and the listening methods do nothing on an empty name.
 */
#include "game/table/seat.h"

#include "assets/art/art.h"
#include "assets/art/emoticons.h"
#include "assets/art/palette.h"
#include "assets/art/pictures.h"
#include "platform/display/utf8.h"

namespace tarvola::table {
namespace {

// Half the length of the turn bar, which is 146 units long and travels from x 73 to -73.
constexpr double kRingHalf = 73;
const Color kRingGreen = Color::rgb(0x5ad16a);
const Color kRingRed = Color::rgb(0xcc3333);  // red 204, green 51, blue 51

// Gives an empty string for a code without a text, which controllaConn takes as "show no box".
std::string messaggioPresenza(int64_t code, const std::string& nome) {
  switch (code) {
    case 506: return nome + " ha completamente chiuso l'app, abbandona il tavolo dal tasto impostazioni";
    case 502: return nome + " non fa azione da più di un minuto, abbandona il tavolo dal tasto impostazioni o prova ad attendere ancora";
    case 501: return nome + " ha l'app in background da più di un minuto";
    case 500: return nome + " è disconnesso, abbandona il tavolo dal tasto impostazioni o prova ad attendere ancora";
    default: return "";
  }
}

// The height h is that of the body; 14 more units below it hold the tail. The origin is at the
// bottom centre, by the tail's tip, so a bubble grows out of that point when it is scaled. The
// tail starts one unit inside the cream body, so no gap shows between them.
std::shared_ptr<Picture> bubblePicture(double w, double h) {
  return DisplayObject::make<Picture>(w, h + 14, [](cairo_t* cr, double bw, double bh) {
    const double body = bh - 14;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    art::roundedRect(cr, 2, 4, bw - 4, body - 2, 16);
    cairo_fill(cr);
    art::setColor(cr, art::kCream);
    art::roundedRect(cr, 2, 0, bw - 4, body - 4, 16);
    cairo_fill(cr);
    cairo_move_to(cr, bw / 2 - 12, body - 5);
    cairo_line_to(cr, bw / 2, bh - 1);
    cairo_line_to(cr, bw / 2 + 12, body - 5);
    cairo_close_path(cr);
    cairo_fill(cr);
  }, w / 2, h + 14);
}

}  // namespace

Seat::Seat(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host, OfflineRecord& offline,
           int index)
    : DisplayObject("us" + std::to_string(index)), tweens_(tweens), host_(host), offline_(offline),
      index_(index) {
  touchChildren = false;
  auto plate = make<Clip>("rettangolo", 2);
  plate->frame(1)->addChild(make<Picture>(kSeatWidth, kSeatHeight, [](cairo_t* cr, double w, double h) {
    art::drawSeatPlate(cr, w, h, false);
  }, kSeatWidth / 2, kSeatHeight / 2));
  plate->frame(2)->addChild(make<Picture>(kSeatWidth, kSeatHeight, [](cairo_t* cr, double w, double h) {
    art::drawSeatPlate(cr, w, h, true);
  }, kSeatWidth / 2, kSeatHeight / 2));
  rettangolo_ = addChild(plate);
  bordo_ = addChild(make<Picture>(kSeatWidth + 10, kSeatHeight + 10, [](cairo_t* cr, double w, double h) {
    cairo_set_line_width(cr, 3);
    art::setColor(cr, art::kGoldLight);
    art::roundedRect(cr, 2, 2, w - 4, h - 4, 14);
    cairo_stroke(cr);
  }, (kSeatWidth + 10) / 2, (kSeatHeight + 10) / 2));
  bordo_->name = "bordo";
  bordo_->visible = false;

  txt_ = addChild(make<TextField>(metrics, "txt"));
  txt_->setFont({kFontBebas, 28, false});
  txt_->setColor(art::kCream);
  txt_->setAlign(TextAlign::Center);
  txt_->setBoxSize(128, 34);
  txt_->x = -78;
  txt_->y = -25;

  auto conn = make<Clip>("_conn", 4);
  const art::Icon looks[] = {art::Icon::Connection1, art::Icon::Connection2, art::Icon::Connection3,
                             art::Icon::Connection4};
  // Clip frames count from 1, so looks[0] goes on frame 1 and the last icon on frame 4, the one
  // used for an absent player.
  for (int i = 0; i < 4; ++i) conn->frame(i + 1)->addChild(art::iconPicture(looks[i], 24));
  conn->x = 64;
  conn->y = -5;
  conn_ = addChild(conn);

  // The turn ring: a track under the plate and the bar `_rect` sliding out of its mask.
  auto ring = make<DisplayObject>("loading");
  ring->y = 16;
  ring->addChild(make<Picture>(2 * kRingHalf + 4, 10, [](cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    art::roundedRect(cr, 0, 0, w, h, h / 2);
    cairo_fill(cr);
  }, kRingHalf + 2, 5));
  // The mask has the bar's full size and stays still while the bar slides, so the visible part
  // shrinks from the right end.
  auto mask = make<Picture>(2 * kRingHalf, 6, [](cairo_t*, double, double) {}, kRingHalf, 3);
  mask->visible = false;
  ringMask_ = ring->addChild(mask);
  auto bar = make<Picture>(2 * kRingHalf, 6, [](cairo_t* cr, double w, double h) {
    art::setColor(cr, art::kWhite);
    art::roundedRect(cr, 0, 0, w, h, h / 2);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    art::roundedRect(cr, 2, 1, w - 4, h / 2 - 1, h / 4);
    cairo_fill(cr);
  }, 2 * kRingHalf, 3);  // origin at its right end: at x 73 it fills the track
  bar->name = "_rect";
  bar->x = kRingHalf;
  bar->tint = kRingGreen;
  rect_ = ring->addChild(bar);
  rect_->setMask(ringMask_);
  ring->visible = false;
  loading_ = addChild(ring);

  // The bubbles, above the plate towards the table's centre.
  auto emo = make<DisplayObject>("_emoticon");
  emo->addChild(bubblePicture(96, 84));
  // One frame per emoticon, numbered as the table chat numbers them.
  auto em = make<Clip>("em", art::kEmoticons);
  for (int n = 1; n <= art::kEmoticons; ++n) em->frame(n)->addChild(art::emoticonPicture(n, 64));
  // The cream body is 80 high and starts 98 above the origin, so its middle is at -98 + 40 = -58.
  em->y = -58;  // the middle of the bubble's body
  em_ = emo->addChild(em);
  // The tail's tip then lies just above the plate's top edge, as the plate is centred on the
  // seat's origin.
  emo->y = -kSeatHeight / 2 - 4;
  emo->visible = false;
  emoticon_ = addChild(emo);
  auto msg = make<DisplayObject>("_msg");
  msg->addChild(bubblePicture(230, 70));
  msgTxt_ = msg->addChild(make<TextField>(metrics, "txt"));
  msgTxt_->setFont({kFontDejaVu, 18, true});
  msgTxt_->setColor(art::kInk);
  msgTxt_->setAlign(TextAlign::Center);
  msgTxt_->setWordWrap(true);
  msgTxt_->setMultiline(true);
  msgTxt_->setBoxSize(210, 60);
  msgTxt_->x = -105;
  msgTxt_->y = -80;
  msg->y = -kSeatHeight / 2 - 4;
  msg->visible = false;
  msg_ = addChild(msg);

  // The poll: the presence entry read again every 20 s.
  poll_ = tweens_.loop().every(20000, [this] {
    if (nome_.empty()) return;
    host_.leggiPresenza(nome_, [this](const Presenza& p) { controllaConn(p); });
  });
}

// The poll and the warning sound call back into this seat, so both are cancelled and the
// subscriptions dropped before it goes.
Seat::~Seat() {
  poll_.cancel();
  timerSuono_.cancel();
  smettiDiAscoltare();
}

// Changes the name and label only. A subscription already made stays on the old name until
// smettiDiAscoltare is called and listening starts again.
void Seat::setNome(const std::string& nome) {
  nome_ = nome;
  txt_->setText(utf8::toUpper(nome));
}

void Seat::setEvidenziato(bool on) {
  rettangolo_->gotoAndStop(on ? 2 : 1);
  bordo_->visible = on;
}

// Fades only the plate; the name, icon and ring keep their full opacity.
void Seat::setPassato(bool passed) { rettangolo_->alpha = passed ? 0.3 : 1; }

// A negative scale makes a text box extend left and up from its position, so the position moves to
// the opposite corner. The label's box is 128 by 34 at (-78, -25); mirrored it starts at (50, 9)
// and covers the same area. The bubbles' contents are mirrored rather than the bubbles, whose own
// scale mostraBolla animates.
void Seat::setCapovolto(bool upsideDown) {
  const double s = upsideDown ? -1 : 1;
  // The label is mirrored around its own centre, so it keeps its place on the plate.
  txt_->scaleX = txt_->scaleY = s;
  txt_->x = upsideDown ? 50 : -78;
  txt_->y = upsideDown ? 9 : -25;
  em_->scaleX = em_->scaleY = s;
  msgTxt_->scaleX = msgTxt_->scaleY = s;
  msgTxt_->x = upsideDown ? 105 : -105;
  msgTxt_->y = upsideDown ? -20 : -80;
  // The ring's bar is symmetric about the horizontal axis: mirroring it there changes nothing
  // on screen, so it is left as it is.
}

bool Seat::timerAttivo() const { return ringTween_.active(); }

void Seat::iniziaTimer() {
  if (nome_.empty()) return;
  // Tweens left from an earlier turn are stopped before the bar is reset; otherwise a pending red
  // tint could colour the new turn early.
  tweens_.killTweensOf(rect_);
  loading_->visible = true;
  rect_->x = kRingHalf;
  rect_->tint = kRingGreen;
  // The handle kept here is the movement's, which is what timerAttivo reports on. At x -73 the
  // bar's right end meets the mask's left edge and nothing of it is left.
  ringTween_ = tweens_.to(rect_, kTurnoMs / 1000.0, {.x = -kRingHalf},
                          {.ease = Ease::Linear, .onComplete = [this] { settaOfflinePerTimer(); }});
  // Waits for the first half of the turn, then goes from green to red over the second, starting
  // when the bar is half gone.
  tweens_.to(rect_, kTurnoMs / 2000.0, {.tint = kRingRed}, {.delay = kTurnoMs / 2000.0, .ease = Ease::Linear});
  if (locale()) {
    timerSuono_.cancel();
    timerSuono_ = tweens_.loop().after(kAvvisoTurnoMs, [this] { host_.suonoTimerScadendo(); });
  }
}

// Killing the tweens also keeps the end-of-turn callback from marking a player who has acted as
// offline.
void Seat::stopTimer() {
  timerSuono_.cancel();
  tweens_.killTweensOf(rect_);
  loading_->visible = false;
  if (locale()) host_.fermaTimerScadendo();
}

void Seat::settaOfflinePerTimer() {
  if (locale()) host_.mostraProprioOffline();
  else conn_->gotoAndStop(4);
  // The first name recorded wins: a second absent player does not replace it.
  if (offline_.giocatoreOffline.empty()) {
    offline_.giocatoreOffline = nome_;
    if (offline_.mostraLblOff) offline_.mostraLblOff(true);
  }
}

// Entries arrive here from both the poll and the subscription, so the same state may be handled
// more than once.
void Seat::controllaConn(const Presenza& p) {
  if (!host_.alTavolo()) {
    smettiDiAscoltare();
    return;
  }
  const int64_t now = host_.oraSecondi();
  // The value in t is either a time in seconds or, below 600, a code. Present means a time at most
  // 30 s old together with st equal to 4.
  const bool gone = p.t < now - 30 || p.st != 4 || p.t < 600;
  if (gone) {
    if (!locale()) {
      int64_t code = p.t;
      // An old time carries no code, so it is reported as 500. With now at 10000, a t of 9900
      // becomes 500, while a t of 506 keeps its own message. A recent t with another st matches no
      // text: the icon changes but no box opens.
      if (p.t < now - 30 && p.t > 600) code = 500;
      const std::string text = messaggioPresenza(code, utf8::toUpper(nome_));
      if (!text.empty()) host_.msgBox(text);
      conn_->gotoAndStop(4);
    }
    if (offline_.giocatoreOffline.empty()) {
      offline_.giocatoreOffline = nome_;
      if (offline_.mostraLblOff) offline_.mostraLblOff(true);
    }
    return;
  }
  // A v of 60 gives frame 3, 150 gives frame 2 and 201 gives frame 1. Without v the icon keeps its
  // frame.
  if (!locale() && p.v) conn_->gotoAndStop(*p.v <= 60 ? 3 : *p.v <= 200 ? 2 : 1);
  // The test for an empty name is needed because an empty record would otherwise equal an unnamed
  // seat and count as a return. Another player's record is left alone.
  if (!nome_.empty() && offline_.giocatoreOffline == nome_) {
    offline_.giocatoreOffline.clear();
    if (offline_.nascondiAbbandona) offline_.nascondiAbbandona();
    if (offline_.mostraLblOff) offline_.mostraLblOff(false);
  }
}

void Seat::mettitiInAscoltoPerOnlineStato() {
  // The flag keeps one presence subscription per seat, so repeated calls are harmless to the
  // stored unsubscribe function.
  if (messoInAscolto_ || nome_.empty()) return;
  messoInAscolto_ = true;
  unsubscribe_ = host_.ascoltaPresenza(nome_, [this](const Presenza& p) { controllaConn(p); });
}

void Seat::mettitiInAscoltoPerIMessaggi() {
  if (messoInAscoltoMsg_ || nome_.empty()) return;
  messoInAscoltoMsg_ = true;
  unsubscribeMsg_ = host_.ascoltaMsg(nome_, [this](const std::string& valore) {
    if (!host_.alTavolo()) {
      smettiDiAscoltare();
      return;
    }
    msgIn(valore);
  });
}

// Can run from inside a listener's own callback. Each function is moved out and its member cleared
// before the call, so a nested call finds nothing to undo twice. The flags are reset to let the
// seat listen again; the poll is not touched.
void Seat::smettiDiAscoltare() {
  if (unsubscribeMsg_) {
    auto fn = std::move(unsubscribeMsg_);
    unsubscribeMsg_ = nullptr;
    fn();
  }
  messoInAscoltoMsg_ = false;
  if (unsubscribe_) {
    auto fn = std::move(unsubscribe_);
    unsubscribe_ = nullptr;
    fn();
  }
  messoInAscolto_ = false;
}

// A new message restarts a bubble still on screen: without stopping its tweens, the old fade would
// hide the new content. The bubble springs up to scala, starts fading at 3.5 s and is hidden at 4
// s, with alpha put back to 1.
void Seat::mostraBolla(DisplayObject* bolla, double scala) {
  tweens_.killTweensOf(bolla);
  host_.suonoMsg();
  bolla->visible = true;
  bolla->alpha = 1;
  bolla->scaleX = bolla->scaleY = 0;
  tweens_.to(bolla, 1.5, {.scale = scala}, {.ease = Ease::ElasticOut});
  tweens_.to(bolla, 0.5, {.alpha = 0}, {.delay = 3.5, .onComplete = [bolla] {
    bolla->visible = false;
    bolla->alpha = 1;
  }});
}

void Seat::centraTesto() {
  // The text's lines in the middle of the bubble's body (y -51); a mirrored text grows upwards.
  const double h = msgTxt_->textHeight();
  // For a text 40 high, y is -71 upright and -31 mirrored; both cover -71 to -31.
  msgTxt_->y = msgTxt_->scaleY < 0 ? -51 + h / 2 : -51 - h / 2;
}

void Seat::msgIn(const std::string& value) {
  // The empty check must come before the first character is read and cut off.
  if (!host_.alTavolo() || value.empty()) return;
  const std::string rest = value.substr(1);
  switch (value[0]) {
    case 'e': {
      int n = 0;
      // One character that is not a digit rejects the whole value. "e12" gives 12, while a bare
      // "e" leaves 0 and is refused by the range check.
      for (char ch : rest) {
        if (ch < '0' || ch > '9') return;
        n = n * 10 + (ch - '0');
      }
      if (n < 1 || n > art::kEmoticons) return;
      em_->gotoAndStop(n);
      mostraBolla(emoticon_, 0.8);
      break;
    }
    case 'm': {
      // Needs two characters after the letter: "m34" asks for frase(3, 4). Without a frase
      // callback the message is ignored.
      if (rest.size() < 2 || !frase) return;
      const std::string text = frase(rest[0] - '0', rest[1] - '0');
      if (text.empty()) return;
      msgTxt_->setText(text);
      centraTesto();
      mostraBolla(msg_, 0.7);
      break;
    }
    case 't':
      // Another player's text: shown as text, and no longer than the bubble holds.
      msgTxt_->setText(utf8::countCodePoints(rest) <= kMaxTestoBolla
                           ? rest
                           : utf8::encode(utf8::decode(rest).substr(0, kMaxTestoBolla)));
      centraTesto();
      mostraBolla(msg_, 0.7);
      break;
    default:
      break;
  }
}

}  // namespace tarvola::table
