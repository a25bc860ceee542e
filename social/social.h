#pragma once
// Social: the inbox with its invitations and requests to play, the friends and friend requests,
// and the chat in rooms and at the table, of one client. It owns the social fields (the friend
// and request lists, the ignore list, the last invitation and request, the quick phrases) and the
// inbox, presence and dialog timers, and reaches the App only through SocialHost.
//
// Every change of a stored list (`amici`, `richieste`, own or another user's) is a conditional
// update retried on a conflict (social/lists.h): two clients changing one list at once both keep
// their change. Text from another player (a message, a chat line, a name) is shown as text,
// limited in length, and a message that does not parse is cleared and dropped.
//
// Index
//   [SECTION] social fields
//   [SECTION] session
//   [SECTION] inbox (inbox.cc)
//   [SECTION] friends (friends.cc)
//   [SECTION] chat (chat.cc)
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "social/quick_phrases.h"
#include "social/social_host.h"

namespace tarvola::social {

class Social {
 public:
  explicit Social(SocialHost& host);
  ~Social();
  Social(const Social&) = delete;
  Social& operator=(const Social&) = delete;

  // [SECTION] social fields -----------------------------------------------------------------
  std::vector<std::string> amici{""};   // normalised; {""} when none
  std::vector<std::string> richieste;   // the last read request list
  std::vector<std::string> utentiIgnorati;
  std::string utenteInvitante, stanzaInvitante, tavoloIniziato = "no";
  int64_t ptgPrecedente = 0;
  std::string utenteRichiedente;
  int64_t moneteRichiedente = 0;
  FrasiRapide frasi = msgUte(12);       // `msgUte`, rebuilt on every table entry

  // [SECTION] session -----------------------------------------------------------------------
  // Every main menu entry: the inbox is followed (from the first entry on) and the request list
  // is forgotten.
  void mainMenu();
  // Logout: the inbox is no longer followed; the friend list is emptied, dialogs close.
  void logout();
  bool inboxSeguito() const { return static_cast<bool>(inboxSub_); }

  // [SECTION] inbox -------------------------------------------------------------------------
  void sendMsgUtente(const std::string& nome, const std::string& testo);
  void messaggioInEntrata(const Snapshot& msg);
  void controllaMessaggio(const std::string& testo);
  void invitaAmico(const std::string& nome, const std::string& alTavolo = "no", int64_t punti = 0);
  void chiediDiGiocare(const std::string& nome, int64_t monete);
  void invitoRicevuto(const std::string& invitante, int32_t tempo, const std::string& stanza,
                      const std::string& alTavolo, int64_t punti);
  void chiediRicevuto(const std::string& richiedente, int32_t tempo, int64_t monete);
  // The two dialogs' buttons.
  void fcmdSiInvito();
  void fcmdNoInvito();
  void fcmdSiChiedi();
  void fcmdNoChiedi();
  void fcmdSilenzia(const std::string& dialogo);
  void continuaSi(const Snapshot& record);
  void ignoraUtente(const std::string& nome);
  void ripristinaUtente();

  // [SECTION] friends -----------------------------------------------------------------------
  void setUpAmici();                    // the friends screen's set-up
  void caricaAmici();
  void continuacaricaAmici(const Snapshot& value);
  void setInterfacciaAmici();
  void setInterfacciaAmiciStanza();
  void ordinaAmici();
  void controllaRichieste();
  void fcmdRichieste();
  void fcmdAddAmico();
  void fcmdModificaAmici();
  void tornaAMainMenuDaAmici();
  void fcmdSendInvito();
  void chiudiAddAmico();
  void chiudiRichieste();
  // A player row of the room screen asks for friendship through the add-friend form.
  void inviaRichiestaAmicizia(const std::string& nome);
  // The room's invite button: the room form shows, with the requests and the order refreshed.
  void mostraAmiciStanza();
  // The room's member list changed: friend rows of members are marked as in the room.
  void giocatoriStanzaCambiati(const std::vector<std::string>& giocatori);
  // The friend rows, in display order: their names and lamp frames.
  std::vector<std::string> nomiRighe() const;
  int lampada(const std::string& nome) const;

  // [SECTION] chat --------------------------------------------------------------------------
  void setUpStanza();                   // the room screen's set-up: friends form, requests, chat
  void msgInStanza(const Snapshot& m);
  void fcmdInviaStanza();
  void fcmdChiudiChatStanza();
  void setUpTavolo();                   // the table screen's set-up: phrases and the chat panel
  void fcmdMsg();
  void mandaEmo(int n);
  void mandaMsg(int bottone);
  void fcmdInviaTavolo();
  void vaiAPagina(int pagina);
  void chiudiPannello();
  void refreshMsgUte();
  std::string frase(int gruppo, int indice) const;

 private:
  struct RigaAmico {                   // a friend row `elAmico` and its state
    std::string nome;
    std::shared_ptr<DisplayObject> vista;
    int statoLed = 0;                   // the last lamp frame (0 at creation)
    TimerHandle tTimeout, visTimer;     // the invite or ask button's timeout; the ask check
    SubscriptionId oL;                  // the friend's presence
    bool bot = false;                   // the account is a bot's: never invited nor asked
  };
  struct Dialogo {                      // `_invitoRicevuto` or `_chiediRicevuto`
    std::string nome;
    TimerHandle tT;                     // the auto-hide
  };

  DisplayObject* c(std::string_view name) const { return host_.control(name); }
  void mostra(std::string_view name, bool show);
  bool visibile(std::string_view name) const;
  int frame(std::string_view name) const;
  void vaiAFrame(std::string_view name, int n);
  void testo(std::string_view name, const std::string& text);
  std::string testo(std::string_view name) const;
  void suTap(std::string_view name, std::function<void()> fn);
  static void suTap(DisplayObject* o, std::function<void()> fn);
  static int frame(DisplayObject* o);
  static void vaiAFrame(DisplayObject* o, int n);

  // inbox
  bool ignorato(const std::string& nome) const;
  void mostraDialogo(Dialogo& d, const std::string& nome);
  void nascondiDialogo(Dialogo& d);
  void scriviPuntiIngresso(const std::string& stanza, int64_t punti, int tentativi);
  // friends
  RigaAmico* riga(const std::string& nome) const;
  void creaRighe(bool stanza);
  void collegaRiga(RigaAmico& r);
  void checkOnlineStatus(RigaAmico& r, const Snapshot& oL);
  void checkVisChiediGiocare(RigaAmico& r);
  void fcmdInvitaRiga(RigaAmico& r);
  void fcmdChiediRiga(RigaAmico& r);
  void fcmdEliminaRiga(RigaAmico& r);
  void fcmdAccetta(const std::shared_ptr<DisplayObject>& riga);
  void fcmdRifiuta(const std::shared_ptr<DisplayObject>& riga);
  void ricostruisci();                  // the list of the screen that shows
  void svuotaRighe();
  void badge(int n);
  // chat
  void scriviTavolo(const std::string& valore);

  SocialHost& host_;
  Database& db_;
  SubscriptionId inboxSub_;
  std::unique_ptr<Dialogo> invito_, chiedi_;
  std::vector<TimerHandle> timeOutRic_;   // `TimeOutRic`: one per ignored user
  std::vector<std::unique_ptr<RigaAmico>> tamico_;
  bool righeStanza_ = false;            // the rows are the room form's
  std::vector<std::string> transcript_;  // the room chat's lines as shown (markup)
  std::string stanzaChat_;              // the room they belong to
  std::map<std::string, int64_t> chiesti_;  // friends asked to play, by uptime of the ask
  int pagina_ = 1;                      // the table chat panel's page
  TimerHandle msgNullo_, cmdMsgFade_, amiciTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::social
