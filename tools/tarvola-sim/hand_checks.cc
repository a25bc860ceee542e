#include "tools/tarvola-sim/hand_checks.h"

#include <algorithm>

#include "game/room_record.h"
#include "game/rules/legality.h"
#include "game/rules/scoring.h"
#include "game/rules/seats.h"
#include "game/rules/settlement.h"

namespace tarvola::sim {

namespace {

using game::RecordStanza;
using nlohmann::json;
using rules::Carte;

// Removes one copy of c; false when the cards hold none.
bool togli(Carte& carte, const std::string& c) {
  auto it = std::find(carte.begin(), carte.end(), c);
  if (it == carte.end()) return false;
  carte.erase(it);
  return true;
}

// a minus b, one copy for one copy.
Carte differenza(Carte a, const Carte& b) {
  for (const auto& c : b) togli(a, c);
  return a;
}

Carte senzaVuote(const std::vector<std::string>& v) {
  Carte out;
  for (const auto& c : v) {
    if (!c.empty()) out.push_back(c);
  }
  return out;
}

std::string cartaDi(const RecordStanza& r, const std::string& nome) {
  auto it = r.pls.find(nome);
  return it == r.pls.end() ? "" : it->second.cG;
}

// The hands as the records say them, replayed from the deal: what checkPlays checks and what
// checkEnding reads at the end.
struct Replay {
  std::optional<Breach> breach;
  bool dealt = false;
  std::map<std::string, Carte> mani;
  int giocate = 0;
  int ultimaGiocata = -1;  // the record of the last card played
};

Replay rigioca(const HandHistory& h) {
  Replay out;
  std::string trfMano;
  char trf = '\0';
  Carte monte;
  RecordStanza prima;
  auto violazione = [&](int i, std::string cosa) {
    out.breach = Breach{std::move(cosa), i};
    return out;
  };
  for (size_t i = 0; i < h.records.size(); ++i) {
    const int idx = static_cast<int>(i);
    const RecordStanza r = game::parseRecordStanza(h.records[i]);
    // A deal: a new trump card with the bidding open. Every hand is in the record now.
    if (r.stato == "call" && r.haTrf() && r.trf != trfMano) {
      trfMano = r.trf;
      trf = r.semeBriscola();
      out.dealt = true;
      out.giocate = 0;
      out.mani.clear();
      for (const auto& nome : r.ord) {
        auto it = r.pls.find(nome);
        out.mani[nome] = it == r.pls.end() ? Carte{} : senzaVuote(it->second.cMan);
      }
      monte = senzaVuote(r.monte);
      prima = r;
      continue;
    }
    // The caller's exchange with the monte, before the first card: it took what left the monte
    // and put down what came into it.
    const Carte nuovoMonte = senzaVuote(r.monte);
    if (out.dealt && out.giocate == 0 && nuovoMonte != monte) {
      const Carte preso = differenza(monte, nuovoMonte), messo = differenza(nuovoMonte, monte);
      Carte& mano = out.mani[r.Ch];
      if (r.Ch.empty() || preso.size() != messo.size()) {
        return violazione(idx, "the monte changed from " + rules::joinCarte(monte) + " to " +
                                   rules::joinCarte(nuovoMonte) + " with caller \"" + r.Ch + "\"");
      }
      for (const auto& c : messo) {
        if (!togli(mano, c)) return violazione(idx, r.Ch + " put " + c + " in the monte, a card it did not hold");
      }
      mano.insert(mano.end(), preso.begin(), preso.end());
    }
    monte = nuovoMonte;
    // The cards that came onto the table, in turn order from the trick's leader, each checked
    // against the table as it stood before it.
    std::map<std::string, std::string> terra = prima.carteATerra();
    for (const auto& nome : prima.ord) terra.try_emplace(nome, "");
    for (const auto& nome : rules::giroDa(r.ord, prima.Pr)) {
      const std::string carta = cartaDi(r, nome);
      if (carta.empty() || carta == terra[nome]) continue;
      if (!out.dealt) return violazione(idx, nome + " played " + carta + " before any deal");
      if (!terra[nome].empty()) {
        return violazione(idx, nome + " replaced its card " + terra[nome] + " on the table with " + carta);
      }
      if (prima.dM != nome) return violazione(idx, nome + " played " + carta + " while the turn was " + prima.dM + "'s");
      Carte& mano = out.mani[nome];
      if (std::find(mano.begin(), mano.end(), carta) == mano.end()) {
        return violazione(idx, nome + " played " + carta + ", not in its hand " + rules::joinCarte(mano));
      }
      rules::VistaTavolo v;
      v.utente = nome;
      v.giocatoriStanza = prima.ord;
      v.cMan = mano;
      v.carteATerra = terra;
      v.primoDiMano = prima.Pr;
      v.trf = trf;
      v.sqA = prima.sqA;
      v.sqB = prima.sqB;
      const std::string requisito = rules::cartaGiocabile(v);
      if (!rules::giocabile(carta, requisito)) {
        return violazione(idx, nome + " played " + carta + " from " + rules::joinCarte(mano) + " where " + requisito +
                                   " was required (led by " + prima.Pr + ", trump " + std::string(1, trf) + ")");
      }
      togli(mano, carta);
      terra[nome] = carta;
      ++out.giocate;
      out.ultimaGiocata = idx;
    }
    prima = r;
  }
  return out;
}

// The last value that closed the hand: its last trick's "chEnd" or the abandon. -1 for none.
int indiceFinale(const HandHistory& h) {
  for (int i = static_cast<int>(h.records.size()) - 1; i >= 0; --i) {
    const json& v = h.records[static_cast<size_t>(i)];
    if (!v.is_object() || !v.contains("stato")) continue;
    if (v["stato"] == "chEnd" || v["stato"] == "abb") return i;
  }
  return -1;
}

// users/<name>/<path> as an integer (0 when absent).
int campoUtente(const std::map<std::string, json>& utenti, const std::string& nome, const json::json_pointer& p) {
  auto it = utenti.find(nome);
  if (it == utenti.end() || !it->second.contains(p)) return 0;
  return game::intero(it->second.at(p));
}

std::string testo(const std::map<std::string, int>& m) {
  std::string s;
  for (const auto& [k, v] : m) s += (s.empty() ? "" : ", ") + k + " " + std::to_string(v);
  return "{" + s + "}";
}

}  // namespace

std::map<std::string, int> recountSettlement(const json& finalRecord) {
  const RecordStanza r = game::parseRecordStanza(finalRecord);
  if (r.stato == "abb") return rules::resocontoAbbandono(r.ord, r.tPt, r.Abb, r.Off).resoconto;
  if (r.stato != "chEnd") return {};
  return rules::punteggioMano(game::statoFineMano(r)).resoconto;
}

std::optional<Breach> checkPlays(const HandHistory& h) { return rigioca(h).breach; }

std::optional<Breach> checkSettlement(const HandHistory& h) {
  const int fine = indiceFinale(h);
  if (fine < 0 || h.records.empty()) return Breach{"the hand closed neither by its last trick nor by an abandon", -1};
  const RecordStanza r = game::parseRecordStanza(h.records[static_cast<size_t>(fine)]);
  const std::map<std::string, int> conto = recountSettlement(h.records[static_cast<size_t>(fine)]);
  int somma = 0;
  for (const auto& [nome, u] : conto) somma += u;
  if (somma != 0) return Breach{"the settlement " + testo(conto) + " sums to " + std::to_string(somma), fine};
  for (const auto& nome : r.ord) {
    if (h.gone.count(nome)) continue;
    auto it = h.settled.find(nome);
    if (it == h.settled.end()) return Breach{nome + " settled nothing", fine};
    if (it->second != conto) {
      return Breach{nome + " settled " + testo(it->second) + ", the rules say " + testo(conto), fine};
    }
  }
  // What the room and the user records hold now against what they held before the start.
  const RecordStanza inizio = game::parseRecordStanza(h.records.front());
  const RecordStanza ora = game::parseRecordStanza(h.records.back());
  const int ultimo = static_cast<int>(h.records.size()) - 1;
  const int posta = r.pst.value_or(1);
  const std::map<std::string, int> mntPrima = inizio.monete(), mntDopo = ora.monete();
  for (const auto& nome : r.ord) {
    const int u = conto.count(nome) ? conto.at(nome) : 0;
    const auto prima = mntPrima.find(nome), dopo = mntDopo.find(nome);
    const int mossa = (dopo == mntDopo.end() ? 0 : dopo->second) - (prima == mntPrima.end() ? 0 : prima->second);
    if (mossa != u * posta) {
      return Breach{"the room's coins of " + nome + " moved by " + std::to_string(mossa) + ", the settlement says " +
                        std::to_string(u * posta),
                    ultimo};
    }
    const int cum = (ora.ptCum.count(nome) ? ora.ptCum.at(nome) : 0) - (inizio.ptCum.count(nome) ? inizio.ptCum.at(nome) : 0);
    if (cum != u) {
      return Breach{"the room's running total of " + nome + " moved by " + std::to_string(cum) +
                        ", the settlement says " + std::to_string(u),
                    ultimo};
    }
    // A member gone for good saved nothing after it went: its own records stay as they were.
    const int atteso = h.gone.count(nome) ? 0 : u * posta;
    for (const char* campo : {"/mnt", "/stat/risp"}) {
      const json::json_pointer p(campo);
      const int m = campoUtente(h.usersAfter, nome, p) - campoUtente(h.usersBefore, nome, p);
      if (m != atteso) {
        return Breach{"users/" + nome + std::string(campo) + " moved by " + std::to_string(m) + ", expected " +
                          std::to_string(atteso) + (h.gone.count(nome) ? " (gone for good)" : ""),
                      -1};
      }
    }
  }
  return std::nullopt;
}

std::optional<Breach> checkEnding(const HandHistory& h) {
  const int fine = indiceFinale(h);
  const Replay g = rigioca(h);
  if (fine < 0 || fine < g.ultimaGiocata) {
    const std::string stato = h.records.empty() ? "" : game::parseRecordStanza(h.records.back()).stato;
    return Breach{"the hand closed neither by its last trick nor by an abandon (state \"" + stato + "\")",
                  static_cast<int>(h.records.size()) - 1};
  }
  const RecordStanza r = game::parseRecordStanza(h.records[static_cast<size_t>(fine)]);
  if (r.stato == "abb") {
    if (h.gone.empty()) return Breach{r.Abb + " abandoned (offline \"" + r.Off + "\") with nobody gone", fine};
    if (!h.gone.count(r.Off)) {
      return Breach{r.Abb + " abandoned naming \"" + r.Off + "\" offline, not the member gone for good", fine};
    }
    return std::nullopt;
  }
  if (!g.dealt) return Breach{"the hand closed without a deal", fine};
  for (const auto& [nome, mano] : g.mani) {
    if (!mano.empty()) return Breach{"the hand closed with " + nome + " still holding " + rules::joinCarte(mano), fine};
  }
  return std::nullopt;
}

std::optional<Breach> checkHand(const HandHistory& h) {
  if (auto b = checkPlays(h)) return b;
  if (auto b = checkEnding(h)) return b;
  return checkSettlement(h);
}

std::optional<Breach> checkProgress(const TableProgress& p) {
  if (p.finished || p.nowMs - p.lastChangeMs <= p.stuckMs) return std::nullopt;
  return Breach{"no progress for " + std::to_string(p.nowMs - p.lastChangeMs) + " ms", -1};
}

}  // namespace tarvola::sim
