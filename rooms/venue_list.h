#pragma once
// The rows of the venues list, kept in step with `pub` one venue at a time.
//
// Every change below `pub` delivers the whole node again; with hundreds of public rooms open,
// building every row afresh on each delivery costs a guest on the venues screen far more than the
// change itself. So the list compares the new value with the one it shows (the database's trees
// share every venue that did not change, so the comparison skips them without a look) and then
// updates, adds or removes only the rows of the venues that changed. Every other row stays the
// same object in its place: a finger resting on it, its tap and the list's scroll position are
// not disturbed.
//
// What a venue shows, in the enumeration order of `pub`: an entry with players (`g` above 0) and
// usable values is a row; one with `g` missing or 0 is not shown; one that cannot be drawn is
// reported (the caller removes it from `pub`) and not shown.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/snapshot.h"
#include "ui/list_host.h"

namespace tarvola::rooms {

// The values of a venue as its row shows them; max is "8" when the entry has none.
struct ValoriLocale {
  int mod = 1;
  int pst = 1;
  int g = 0;
  std::string max;
};

class VenueList {
 public:
  struct Hooks {
    // A new row for venue loc (nullptr: none is shown).
    std::function<std::shared_ptr<DisplayObject>(const std::string& loc, const ValoriLocale&)> crea;
    // The row of loc shows new values.
    std::function<void(DisplayObject& row, const ValoriLocale&)> aggiorna;
    // The entry of loc cannot be drawn.
    std::function<void(const std::string& loc)> illeggibile;
  };
  explicit VenueList(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Brings the rows of list in line with pub (the whole node, as a subscription delivers it) and
  // returns how many rows it shows. A list other than the one shown last starts empty.
  size_t mostra(ui::ListHost& list, const db::Snapshot& pub);
  // Forgets the rows and the value shown (the screen that held them is gone or starts afresh).
  void dimentica();

  // Gaps above the first row and between two rows.
  static constexpr double kPrimoSpazio = 5;
  static constexpr double kSpazio = 25;

 private:
  struct Riga {
    std::string loc;
    std::shared_ptr<DisplayObject> row;
    double altezza = 0;  // from the row's y to its bottom
  };
  // The venue loc now holds entry (absent: it went). Returns the index of the row that came or
  // went (the rows from there on move), nothing when no row did.
  std::optional<size_t> applica(ui::ListHost& lista, const std::string& loc, const db::Snapshot& entry);
  // The entry's values when it is shown as a row; the entry is reported when it cannot be drawn.
  std::optional<ValoriLocale> valori(const std::string& loc, const db::Snapshot& entry);
  // Every row from index on is placed below the one before it, and the background follows.
  void disponi(ui::ListHost& lista, size_t from);
  // The row of loc, or the place where it would go, in pub's order.
  std::vector<Riga>::iterator posto(const std::string& loc);

  Hooks hooks_;
  std::weak_ptr<DisplayObject> lista_;  // the list the rows are in
  db::NodePtr mostrato_;                // the value of pub the rows show
  std::vector<Riga> righe_;             // the rows, in pub's order
};

}  // namespace tarvola::rooms
