#pragma once
// The table's overlays, all created hidden and centred on the 640-unit-wide table:
//
//   MonteChooser `scegliMonte` (forms 1: four cards, 2: five)
//     chooser.loadMonte(monte);  chooser.show(monte, onConferma)
//     taps choose or un-choose a monte card to take (at most as many as the monte holds; a chosen
//     card rises and lights up), `cmdConfermaMonte` calls onConferma(scelte()).
//   CompanionChooser `scegliCompagno`
//     chooser.resetPosizioni(hand); chooser.show(hand, onConferma)
//     offers the four maniglie, or the four aces when the hand holds all four maniglie (and
//     the next rank down while it holds all four of that too); cards the hand holds are dimmed
//     and refused; one card at a time; `cmdConfermaCompagno` calls
//     onConferma(selCarta()) ("" when nothing is chosen: the caller refuses it with its message).
//   MonteViewer `mostraMonte`: loadMostraMonte(monte), `cmdChiudi`.
//   TakenCardsViewer `mostraCartePrese`: caricacPrs(side, n) fills the scrolling list
//     `scrollerPrese` with the side's taken cards, one trick per row, and "Punti: " + total.
//   TableSettingsPanel `_impostazioniTavolo`: toggles `cmdMusica`, `cmdSuoni`, `cmdVibra`
//     (look 1 on, 2 off) on the local store through the host, `cmdChiudi`, `cmdAbbandona`
//     (onAbbandona, which by default opens the abandon dialog), offline label `lblOff`.
//   AbandonDialog `_abbandona`: form 1 the drawn confirmation, form 2 with the text `txt`;
//     `cmdRimani` hides it, `cmdAbbandonaTavolo` calls onAbbandonaTavolo.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/table/card_view.h"
#include "game/table/table_host.h"
#include "platform/display/display.h"

namespace tarvola::table {

// The common frame: a backdrop that takes the touches, a panel, a title.
class Overlay : public DisplayObject {
 public:
  Overlay(const TextMetrics& metrics, TweenEngine& tweens, std::string name, double panelW,
          double panelH, const std::string& title);
  // Shows with a short pop; hide() hides at once.
  void show();
  void hide();

 protected:
  Button* addButton(const std::string& name, const std::string& label, double x, double y, double w,
                    int style);
  CardView* addCard(const std::string& name, double x, double y, double scale);
  const TextMetrics& metrics_;
  TweenEngine& tweens_;
  DisplayObject* panel_ = nullptr;  // centred at (320, 480); children in its coordinates
  TextField* title_ = nullptr;
  double panelW_, panelH_;
};

class MonteChooser : public Overlay {
 public:
  MonteChooser(const TextMetrics& metrics, TweenEngine& tweens);
  void loadMonte(const std::vector<std::string>& monte);
  void show(const std::vector<std::string>& monte,
            std::function<void(const std::vector<std::string>&)> onConferma);
  int forma() const { return forma_; }
  void fselCarta(CardView& v);
  std::vector<std::string> scelte() const;
  const std::string& selCarta() const { return selCarta_; }
  CardView& card(int i) { return *cards_.at(i); }
  std::function<void(const std::vector<std::string>&)> onConferma;
  // Called on each tap with the card and whether it is now chosen (the exchange rule may refuse
  // it: return false to put it back).
  std::function<bool(const std::string&, bool)> onScelta;

 private:
  void disponi();
  std::vector<CardView*> cards_;
  std::string selCarta_;
  int forma_ = 1;
};

class CompanionChooser : public Overlay {
 public:
  CompanionChooser(const TextMetrics& metrics, TweenEngine& tweens);
  void resetPosizioni(const std::vector<std::string>& mano);
  void show(const std::vector<std::string>& mano, std::function<void(const std::string&)> onConferma);
  void fselCarta(CardView& v);
  const std::string& selCarta() const { return selCarta_; }
  CardView& card(int i) { return *cards_.at(i); }
  std::function<void(const std::string&)> onConferma;

 private:
  std::vector<CardView*> cards_;
  std::string selCarta_;
};

class MonteViewer : public Overlay {
 public:
  MonteViewer(const TextMetrics& metrics, TweenEngine& tweens);
  void loadMostraMonte(const std::vector<std::string>& monte);
  int forma() const { return forma_; }
  CardView& card(int i) { return *cards_.at(i); }

 private:
  std::vector<CardView*> cards_;
  int forma_ = 1;
};

struct PreseMembro {
  std::string nome;
  std::vector<std::string> cPrs;  // taken cards in the order taken ("" entries are dropped)
};

class TakenCardsViewer : public Overlay {
 public:
  TakenCardsViewer(const TextMetrics& metrics, TweenEngine& tweens, EventLoop& loop);
  // The local player's side, each member with its taken cards; n players at the table.
  void caricacPrs(const std::vector<PreseMembro>& side, int n);
  DisplayObject& content() { return *content_; }
  TextField& txtPunti() { return *txtPunti_; }
  DisplayObject& tavSola() { return *tavSola_; }
  DisplayObject& tavLiscio() { return *tavLiscio_; }
  KineticScroller& scroller() { return *scroller_; }

 private:
  DisplayObject* content_ = nullptr;
  TextField* txtPunti_ = nullptr;
  DisplayObject* tavSola_ = nullptr;
  DisplayObject* tavLiscio_ = nullptr;
  std::unique_ptr<KineticScroller> scroller_;
  bool mouseOver_ = false;
};

class AbandonDialog;

class TableSettingsPanel : public Overlay {
 public:
  TableSettingsPanel(const TextMetrics& metrics, TweenEngine& tweens, TableHost& host);
  void mostraLblOff(bool on);
  Button& toggle(const std::string& name);
  std::function<void()> onAbbandona;

 private:
  void aggiorna();
  TableHost& host_;
  TextField* lblOff_ = nullptr;
};

class AbandonDialog : public Overlay {
 public:
  AbandonDialog(const TextMetrics& metrics, TweenEngine& tweens);
  // Form 1: the plain confirmation; form 2: the given text.
  void showForma(int forma, const std::string& text = "");
  int forma() const { return forma_; }
  std::function<void()> onAbbandonaTavolo;

 private:
  TextField* txt_ = nullptr;
  TextField* domanda_ = nullptr;
  int forma_ = 1;
};

}  // namespace tarvola::table
