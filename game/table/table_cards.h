#pragma once
// The cards in the middle of the table:
//  - TableCardPlace (`us0c`..`us7c`): the card a seat has put on the table, a card view `c`
//    resting at y 0 on seat 0's place and at y -32 on the others. animaCarta() slides it in from
//    y 220 with a random tilt, only when the place is still empty, so a repeated update with the
//    same card replays nothing:   place.animaCarta(); place.card().setCarta(code);
//  - TrumpView (`cTrionfo`): form 1 (monte game) the trump card `c` under a card back `cSu`,
//    opened by mostraTrionfo(); form 2 (companion game) the trump card and its holder's name
//    `txtUtenteCarta`, faded in by mostraTrionfoCompagno().
//  - TableSuitSign (`semeTavolo`): the trump suit's sign, frames 1 "d", 2 "c", 3 "s", 4 "b".
#include <string>

#include "game/table/card_view.h"
#include "game/table/table_host.h"
#include "platform/display/display.h"

namespace tarvola::table {

class TableCardPlace : public DisplayObject {
 public:
  TableCardPlace(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host, std::string name,
                 bool localSeat);
  void animaCarta();
  // Clears the card between tricks.
  void svuota();
  CardView& card() { return *card_; }
  double restY() const { return localSeat_ ? 0 : -32; }
  double scalaCarta() const { return card_->scaleX; }

 private:
  TweenEngine& tweens_;
  TableHost& host_;
  CardView* card_ = nullptr;
  bool localSeat_;
};

// A random tilt for a card put down: 0 to 11 degrees, negative half of the time.
int tiltCasuale(TableHost& host);

class TrumpView : public DisplayObject {
 public:
  TrumpView(const TextMetrics& metrics, TweenEngine& tweens);
  // form 1: covered (monte game); form 2: with the holder's name (companion game).
  void setForma(int forma);
  int forma() const { return forma_; }
  void setTrionfo(const std::string& carta, const std::string& holder = "");
  // Both cards back at x 0 (before every deal).
  void rimettiSotto();
  // Form 1: the cover slides to x -33 and the trump to x 33 over 1 s.
  void mostraTrionfo();
  // Form 2: fades in over 1 s.
  void mostraTrionfoCompagno();
  CardView& card() { return *c_; }
  CardView& cover() { return *cSu_; }
  TextField& holder() { return *txtUtenteCarta_; }

 private:
  TweenEngine& tweens_;
  CardView* c_ = nullptr;
  CardView* cSu_ = nullptr;
  DisplayObject* plate_ = nullptr;
  TextField* txtUtenteCarta_ = nullptr;
  int forma_ = 1;
};

class TableSuitSign : public Clip {
 public:
  TableSuitSign();
  void setSemeTavolo(char suit);
  static int frameOf(char suit);  // 1 d, 2 c, 3 s, 4 b; 1 for another letter
};

}  // namespace tarvola::table
