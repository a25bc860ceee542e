#pragma once
// A seat (`us0`..`us7`): the name plate `rettangolo` (look 1 normal, 2 highlighted for the caller
// or the revealed partner) with its `bordo`, the name `txt`, the turn ring `loading` with its bar
// `_rect`, the connection icon `_conn` (looks 1 good, 2 fair, 3 poor, 4 offline) and the two
// bubbles `_emoticon` (picture `em`) and `_msg` (text `txt`).
//
//   seat.setNome("anna");              // shown upper case; "" leaves the seat unnamed
//   seat.setEvidenziato(true);         // caller / partner
//   seat.setPassato(true);             // plate at opacity 0.3
//   seat.iniziaTimer(); seat.stopTimer();   // 61 s ring, red in its second half; the local
//                                           // seat warns with suonoTimerScadendo at 50 s
//   seat.controllaConn(presenza);      // presence check: looks, messages, the offline record
//   seat.msgIn("t" + text);            // a received table message ("e"N, "m"RC, "t"text)
//   seat.mettitiInAscoltoPerOnlineStato();   // presence subscription through the host
//
// The seats share one OfflineRecord: the first player seen gone (`giocatoreOffline`) and the
// hooks that show the settings panel's offline label and close the abandon dialog.
#include <functional>
#include <memory>
#include <string>

#include "game/table/table_host.h"
#include "platform/display/display.h"

namespace tarvola::table {

struct OfflineRecord {
  std::string giocatoreOffline;
  std::function<void(bool)> mostraLblOff;    // the settings panel's offline label
  std::function<void()> nascondiAbbandona;   // the abandon dialog
};

inline constexpr int kTurnoMs = 61000;
inline constexpr int kAvvisoTurnoMs = 50000;
inline constexpr double kSeatWidth = 168;
inline constexpr double kSeatHeight = 56;
inline constexpr size_t kMaxTestoBolla = 60;  // a free text's characters in the speech bubble

class Seat : public DisplayObject {
 public:
  Seat(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host, OfflineRecord& offline,
       int index);
  ~Seat() override;

  int index() const { return index_; }
  bool locale() const { return index_ == 0; }
  void setNome(const std::string& nome);  // lower case; the label shows it upper case
  const std::string& nome() const { return nome_; }
  void setEvidenziato(bool on);
  void setPassato(bool passed);
  // Mirrors the name, the bubbles' contents and the ring for a seat turned 180°.
  void setCapovolto(bool upsideDown);

  void iniziaTimer();
  void stopTimer();
  void settaOfflinePerTimer();
  bool timerAttivo() const;

  void controllaConn(const Presenza& p);
  void mettitiInAscoltoPerOnlineStato();
  // Subscribes to the player's table chat slot `users/<name>/m`: each value goes to msgIn while
  // the app is at the table; away from it the seat drops both subscriptions.
  void mettitiInAscoltoPerIMessaggi();
  void smettiDiAscoltare();
  void msgIn(const std::string& value);
  // The quick phrases of the table chat, by row and column (the chat's own list).
  std::function<std::string(int, int)> frase;

  Clip& conn() { return *conn_; }
  Clip& rettangolo() { return *rettangolo_; }
  DisplayObject& ring() { return *loading_; }
  DisplayObject& bar() { return *rect_; }
  DisplayObject& bubbleEmoticon() { return *emoticon_; }
  DisplayObject& bubbleMsg() { return *msg_; }
  TextField& msgText() { return *msgTxt_; }
  TextField& label() { return *txt_; }

 private:
  void mostraBolla(DisplayObject* bolla, double scala);
  void centraTesto();

  TweenEngine& tweens_;
  TableHost& host_;
  OfflineRecord& offline_;
  int index_;
  std::string nome_;
  Clip* rettangolo_ = nullptr;
  DisplayObject* bordo_ = nullptr;
  TextField* txt_ = nullptr;
  DisplayObject* loading_ = nullptr;
  DisplayObject* rect_ = nullptr;
  DisplayObject* ringMask_ = nullptr;
  Clip* conn_ = nullptr;
  DisplayObject* emoticon_ = nullptr;
  Clip* em_ = nullptr;
  DisplayObject* msg_ = nullptr;
  TextField* msgTxt_ = nullptr;
  TimerHandle timerSuono_;
  TimerHandle poll_;
  TweenHandle ringTween_;
  bool messoInAscolto_ = false;
  std::function<void()> unsubscribe_;
  bool messoInAscoltoMsg_ = false;
  std::function<void()> unsubscribeMsg_;
};

}  // namespace tarvola::table
