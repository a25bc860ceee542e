/*
 * Turns a game result into rows of ready-made text, so that the drawing side needs no rules of its
 * own. Both views stop at kRighePunteggi rows and carry the final comment. The last game follows
 * turn order and looks up each player's numbers by name, while the totals view is built from the
 * running totals alone.
 */
#include "game/scoreboard.h"

#include <algorithm>

namespace tarvola::game {

std::string conSegno(int v) { return v > 0 ? "+" + std::to_string(v) : std::to_string(v); }

std::string testoRispetto(int resocontoLocale, int posta) {
  return conSegno(resocontoLocale * posta) + " DI RISPETTO";
}

namespace {
// A player without an entry counts as 0, and the lookup adds nothing to the map.
int valoreDi(const std::map<std::string, int>& m, const std::string& k) {
  auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}
}  // namespace

VistaPunteggi mostraPunteggi(const RisultatoPartita& r) {
  VistaPunteggi v;
  v.layout = r.tPt == "ls" || r.abbandono() ? 2 : 1;
  if (v.layout == 1) {
    // In layout 2 the sides' points keep their default of 0.
    v.puntiA = r.puntiA;
    v.puntiB = r.puntiB;
  }
  for (const std::string& g : r.tGiocatori) {
    if (static_cast<int>(v.righe.size()) == kRighePunteggi) break;
    RigaPunteggio riga;
    riga.nome = g;
    riga.aspetto = std::find(r.sqB.begin(), r.sqB.end(), g) != r.sqB.end() ? 2 : 1;
    riga.puntiVisibili = !r.abbandono();
    riga.puntiPartita = riga.puntiVisibili ? std::to_string(valoreDi(r.puntiPartita, g)) : "";
    riga.resoconto = conSegno(valoreDi(r.resoconto, g));
    riga.totale = conSegno(valoreDi(r.punteggiCumulativi, g));
    v.righe.push_back(std::move(riga));
  }
  v.commento = r.commentoFinale;
  return v;
}

VistaPunteggi mostraPunteggiTotali(const RisultatoPartita& r) {
  VistaPunteggi v;
  v.totali = true;
  v.layout = 2;
  std::vector<std::pair<std::string, int>> voci;
  for (const auto& [nome, totale] : r.punteggiCumulativi) {
    if (static_cast<int>(voci.size()) == kRighePunteggi) break;
    voci.emplace_back(nome, totale);
  }
  // The cut to thirteen has already been made in name order, so a high total beyond it does not
  // come back here. A stable sort leaves equal totals in name order.
  std::stable_sort(voci.begin(), voci.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [nome, totale] : voci) {
    RigaPunteggio riga;
    riga.nome = nome;
    riga.puntiVisibili = false;
    riga.totale = std::to_string(totale);
    v.righe.push_back(std::move(riga));
  }
  v.commento = r.commentoFinale;
  return v;
}

}  // namespace tarvola::game
