// The chat: the room chat's transcript and its send and close buttons, and the table chat's panel
// with its pages, the send rules and their timings. The bubbles on the seats show what arrives.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/display/utf8.h"
#include "social/inbox_format.h"
#include "social/quick_phrases.h"
#include "social/social.h"
#include "ui/find.h"
#include "ui/list_host.h"
#include "ui/text_utils.h"

namespace tarvola::social {

namespace {
// Runs two chats over the database. In the room chat, a send writes one "name$$text" value under
// the room, and msgInStanza turns each arriving value into a line of transcript_, from which the
// text field is rebuilt. In the table chat, fcmdMsg opens the panel, vaiAPagina picks its page,
// and emoticons, phrases and typed text all end in scriviTavolo. That call writes the value under
// the user's own record, closes the panel, dims the chat button and starts the timers that empty
// the value and restore the button.
constexpr int kSvuotaMs = 3000;
constexpr int kRipristinaMs = 10000;
constexpr double kAttenuato = 0.3;
// A send leaves the button at alpha 0.3, which is below this limit, so fcmdMsg refuses to open the
// panel until the restoring fade has lifted it past 0.4.
constexpr double kApribile = 0.4;
const char* const kPulsanteTavolo = "pulsanteChat/cmdMsg";

// At most n code points of text.
std::string tagliaTesto(std::string_view text, size_t n) {
  // Counting code points rather than bytes keeps the cut from splitting a multi-byte character.
  if (utf8::countCodePoints(text) <= n) return std::string(text);
  return utf8::encode(utf8::decode(text).substr(0, n));
}
}  // namespace

// ---- the room chat ---------------------------------------------------------------------------

void Social::setUpStanza() {
  setInterfacciaAmiciStanza();
  controllaRichieste();
  suTap("scrollerAmici/cmdAddAmico", [this] { fcmdAddAmico(); });
  suTap("scrollerAmici/cmdRichieste", [this] { fcmdRichieste(); });
  suTap("msgStanza/cmdInvia", [this] { fcmdInviaStanza(); });
  suTap("msgStanza/cmdChiudiChat", [this] { fcmdChiudiChatStanza(); });
  if (auto* in = dynamic_cast<TextField*>(c("msgStanza/txt"))) {
    in->onEnter = [this](TextField&) { fcmdInviaStanza(); };
  }
  // The transcript is this client's own: kept while the user stays in one room.
  const std::string room = ui::trim(host_.intestazione());
  if (room != stanzaChat_) transcript_.clear();
  stanzaChat_ = room;
  if (auto* t = dynamic_cast<TextField*>(c("msgStanza/txtChat"))) {
    std::string all;
    for (const std::string& line : transcript_) all += line;
    t->setRichText(all);
    t->scrollToEnd();
  }
}

void Social::msgInStanza(const Snapshot& m) {
  if (!m.exists() || !m.toJson().is_string()) return;
  const std::string v = m.str();
  if (v.empty() || v == " ") return;
  // "anna$$ciao$$x" gives the sender "anna" and the text "ciao", because a second "$$" ends the
  // text. With no "$$" the whole value counts as the sender and the text stays empty. Both parts
  // are shortened before escaping, so the limits count the characters typed and not the markup.
  const size_t sep = v.find("$$");
  const std::string mittente = tagliaTesto(v.substr(0, sep), kMaxNome);
  std::string testo = sep == std::string::npos ? "" : v.substr(sep + 2);
  if (const size_t cut = testo.find("$$"); cut != std::string::npos) testo.resize(cut);
  testo = tagliaTesto(testo, kMaxTestoStanza);
  const std::string chi = mittente == host_.utente() ? "<b>IO:</b>" : "<b>" + escapeMarkup(mittente) + "</b>:";
  transcript_.push_back(chi + "  " + escapeMarkup(testo) + "<br>");
  // Only the latest lines are kept: the transcript of a long evening must not grow without end.
  constexpr size_t kRighe = 200;
  // Each call adds one line, so removing one is enough to hold the limit: 201 lines go back to
  // 200.
  if (transcript_.size() > kRighe) transcript_.erase(transcript_.begin());
  if (auto* t = dynamic_cast<TextField*>(c("msgStanza/txtChat"))) {
    std::string all;
    for (const std::string& line : transcript_) all += line;
    t->setRichText(all);
    t->scrollToEnd();
  }
  mostra("_not", true);
  host_.suonoMsg();
}

void Social::fcmdInviaStanza() {
  auto* in = dynamic_cast<TextField*>(c("msgStanza/txt"));
  const std::string room = ui::trim(host_.intestazione());
  // The room name becomes part of a database path, so a name that is no valid key must stop here.
  if (!in || room.empty() || !db::isValidKey(room)) return;
  const std::string t = tagliaTesto(ui::trim(in->text()), kMaxTestoStanza);
  if (t.empty()) return;
  db_.update("stanza/" + room, {{"/m", host_.utente() + "$$" + t}});
  in->setText("");
}

void Social::fcmdChiudiChatStanza() {
  mostra("msgStanza", false);
  mostra("scrollerStanza", true);
  mostra("_not", false);
}

// ---- the table chat --------------------------------------------------------------------------

void Social::setUpTavolo() {
  frasi = msgUte(host_.oraDelGiorno());
  msgNullo_.cancel();
  cmdMsgFade_.cancel();
  pagina_ = 1;
  suTap(kPulsanteTavolo, [this] { fcmdMsg(); });
  suTap("_msg/cmdChiudi", [this] { chiudiPannello(); });
  suTap("_msg/cmdEmo", [this] { vaiAPagina(1); });
  suTap("_msg/cmdTxt", [this] {
    // On phrase pages 2 to 7 this tap does nothing, so the chosen phrase group stays open.
    if (pagina_ == 1 || pagina_ == 8) vaiAPagina(2);
  });
  suTap("_msg/cmdMsg", [this] { vaiAPagina(8); });
  for (int n = 1; n <= kEmoticon; ++n) suTap("_msg/pagEmo/emo" + std::to_string(n), [this, n] { mandaEmo(n); });
  for (int i = 1; i <= 6; ++i) {
    suTap("_msg/pagFrasi/txt" + std::to_string(i), [this, i] { mandaMsg(i); });
    suTap("_msg/pagFrasi/cmdTxt" + std::to_string(i), [this, i] { vaiAPagina(i + 1); });
  }
  suTap("_msg/pagTesto/cmdInvia", [this] { fcmdInviaTavolo(); });
  if (auto* in = dynamic_cast<TextField*>(c("_msg/pagTesto/txt"))) {
    in->onEnter = [this](TextField&) { fcmdInviaTavolo(); };
  }
  mostra("_msg", false);
  vaiAPagina(1);
}

std::string Social::frase(int gruppo, int indice) const {
  if (gruppo < 0 || gruppo > 5 || indice < 0 || indice > 5) return "";
  return frasi[gruppo][indice];
}

void Social::fcmdMsg() {
  DisplayObject* b = c(kPulsanteTavolo);
  if (!b || b->alpha <= kApribile) return;
  mostra("mostraMonte", false);
  mostra("mostraCartePrese", false);
  vaiAPagina(1);
  mostra("_msg", true);
}

void Social::vaiAPagina(int pagina) {
  // Page 1 is the emoticons, 2 to 7 are the six phrase groups and 8 is free text. Page 4, for
  // example, puts cmdTxt3 on frame 2 and shows the phrases of frasi[2].
  pagina_ = std::clamp(pagina, 1, 8);
  mostra("_msg/pagEmo", pagina_ == 1);
  mostra("_msg/pagFrasi", pagina_ >= 2 && pagina_ <= 7);
  mostra("_msg/pagTesto", pagina_ == 8);
  for (int i = 1; i <= 6; ++i) vaiAFrame("_msg/pagFrasi/cmdTxt" + std::to_string(i), pagina_ == i + 1 ? 2 : 1);
  refreshMsgUte();
}

void Social::refreshMsgUte() {
  if (pagina_ < 2 || pagina_ > 7) return;
  for (int i = 1; i <= 6; ++i) testo("_msg/pagFrasi/txt" + std::to_string(i), frase(pagina_ - 2, i - 1));
}

void Social::chiudiPannello() {
  mostra("_msg", false);
  vaiAPagina(1);
}

void Social::mandaEmo(int n) {
  if (n < 1 || n > kEmoticon) return;
  scriviTavolo("e" + std::to_string(n));
}

void Social::mandaMsg(int bottone) {
  if (pagina_ < 2 || pagina_ > 7 || bottone < 1 || bottone > 6) return;
  // Page 4 and button 2 give "m21". The value must be built before scriviTavolo runs, since
  // closing the panel sets pagina_ back to 1.
  scriviTavolo("m" + std::to_string(pagina_ - 2) + std::to_string(bottone - 1));
}

void Social::fcmdInviaTavolo() {
  auto* in = dynamic_cast<TextField*>(c("_msg/pagTesto/txt"));
  if (!in) return;
  const std::string t = tagliaTesto(ui::trim(in->text()), kMaxTestoTavolo);
  if (t.empty()) return;
  in->setText("");
  scriviTavolo("t" + t);
}

void Social::scriviTavolo(const std::string& valore) {
  const std::string me = host_.utente();
  if (!db::isValidKey(me)) return;
  db_.update("users/" + me, {{"/m", valore}});
  chiudiPannello();
  DisplayObject* b = c(kPulsanteTavolo);
  if (b) {
    // A fade still running would raise the alpha again after it is set, so it is stopped first.
    host_.tweens().killTweensOf(b);
    b->alpha = kAttenuato;
  }
  std::weak_ptr<bool> alive = alive_;
  // Without this, the clearing timer of an earlier send would blank the new value too soon: after
  // a second write 2 s later, only 1 s would be left.
  msgNullo_.cancel();
  msgNullo_ = host_.loop().after(kSvuotaMs, [this, alive, me] {
    if (!alive.expired()) db_.set("users/" + me + "/m", "");  // `settaMsgNullo`
  });
  cmdMsgFade_.cancel();
  cmdMsgFade_ = host_.loop().after(kRipristinaMs, [this, alive] {  // `ripristinacmdMsg`
    if (alive.expired()) return;
    // The button is looked up again because the one dimmed 10 s ago may no longer be there.
    if (DisplayObject* bb = c(kPulsanteTavolo)) host_.tweens().to(bb, 0.5, {.alpha = 1});
  });
}

}  // namespace tarvola::social
