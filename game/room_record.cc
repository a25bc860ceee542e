#include "game/room_record.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "game/rules/cards.h"

namespace tarvola::game {

using nlohmann::json;

namespace {

// Integers come back as decimal text, so 12 and "12" read the same. A missing key, null, a boolean
// or a fraction gives "".
std::string testo(const json& j, const char* chiave) {
  if (!j.is_object()) return "";
  auto it = j.find(chiave);
  if (it == j.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return "";
}

// Keeps "not there" apart from 0: a missing or null key gives nullopt, while text without digits,
// such as "abc", gives 0 through intero.
std::optional<int> numero(const json& j, const char* chiave) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(chiave);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (it->is_number() || it->is_string()) return intero(*it);
  return std::nullopt;
}

std::vector<std::string> array(const json& j, const char* chiave) {
  if (!j.is_object()) return {};
  auto it = j.find(chiave);
  return it == j.end() ? std::vector<std::string>{} : leggiArray(*it);
}

// An element of another type becomes "" instead of being dropped, so the elements after it in an
// array keep their positions.
std::string elemento(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return "";
}

}  // namespace

// Reads the leading whole number of a value and drops the rest: -3.7 gives -3 and " 12abc" gives
// 12. What holds no number gives 0.
int intero(const json& v) {
  if (v.is_number_integer()) return static_cast<int>(v.get<long long>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Infinity and NaN have no integer value, so they are caught before the cast.
    return std::isfinite(d) ? static_cast<int>(std::trunc(d)) : 0;
  }
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    const char* p = s.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    char* fine = nullptr;
    const long r = std::strtol(p, &fine, 10);
    // strtol leaves `fine` at the start when it found no digits, as with "" or "abc".
    return fine == p ? 0 : static_cast<int>(r);
  }
  return 0;
}

std::vector<std::string> leggiArray(const json& v) {
  std::vector<std::string> out;
  if (v.is_array()) {
    for (const auto& e : v) out.push_back(elemento(e));
  } else if (v.is_object()) {
    // A sparse array delivered as an object keyed by indices: order by the numeric key.
    std::vector<std::pair<long, std::string>> voci;
    // The object's own order is by text, with "10" before "2", hence the numeric sort afterwards.
    // Keys that are not all digits are skipped.
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& k = it.key();
      if (k.empty() || !std::all_of(k.begin(), k.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) continue;
      voci.emplace_back(std::strtol(k.c_str(), nullptr, 10), elemento(it.value()));
    }
    std::sort(voci.begin(), voci.end());
    // Only the order of the indices survives, not the gaps: {"0": "a", "2": "b"} becomes a, b.
    for (auto& [i, s] : voci) out.push_back(std::move(s));
  }
  // A string (the "" of a fresh entry) or anything else reads as empty.
  return out;
}

// An empty list is written as null. leggiArray reads null, like a missing key, back as empty, so
// the round trip holds.
json scriviArray(const std::vector<std::string>& v) { return v.empty() ? json(nullptr) : json(v); }

// A value that is not an object gives a default record, with empty texts and lists and no numbers.
RecordStanza parseRecordStanza(const json& j) {
  RecordStanza r;
  if (!j.is_object()) return r;
  r.stato = testo(j, "stato");
  r.init = testo(j, "init");
  r.id = numero(j, "id");
  r.pub = numero(j, "pub");
  r.mod = numero(j, "mod");
  r.max = numero(j, "max");
  r.pst = numero(j, "pst");
  r.m = testo(j, "m");
  r.ord = array(j, "ord");
  r.isCmp = testo(j, "isCmp");
  r.dM = testo(j, "dM");
  r.Pr = testo(j, "Pr");
  r.PrP = testo(j, "PrP");
  r.tPt = testo(j, "tPt");
  r.Ch = testo(j, "Ch");
  r.cmpC = testo(j, "cmpC");
  r.cmp = testo(j, "cmp");
  r.sqA = array(j, "sqA");
  r.sqB = array(j, "sqB");
  r.trf = testo(j, "trf");
  r.monte = array(j, "monte");
  r.pov = testo(j, "pov");
  r.Abb = testo(j, "Abb");
  r.Off = testo(j, "Off");
  // A player whose value is not an object still gets an entry, with empty fields, because each
  // reader checks the type for itself.
  if (auto it = j.find("pls"); it != j.end() && it->is_object()) {
    for (auto p = it->begin(); p != it->end(); ++p) {
      const json& v = p.value();
      VoceGiocatore g;
      g.cMan = array(v, "cMan");
      g.cPrs = array(v, "cPrs");
      g.cG = testo(v, "cG");
      g.pnt = testo(v, "pnt");
      g.mnt = numero(v, "mnt");
      g.del = testo(v, "del");
      g.msg = testo(v, "msg");
      r.pls.emplace(p.key(), std::move(g));
    }
  }
  if (auto it = j.find("ptCum"); it != j.end() && it->is_object()) {
    for (auto p = it->begin(); p != it->end(); ++p) {
      const json& v = p.value();
      // `ptg` may be text or a number: a new room stores "0" and the end of a game stores an
      // integer. The contains test is needed because [] on a const object requires the key to
      // exist.
      r.ptCum[p.key()] = v.is_object() && v.contains("ptg") ? intero(v["ptg"]) : 0;
    }
  }
  return r;
}

// Has an entry for each player in `pls`, with "" for one who has no card down.
std::map<std::string, std::string> RecordStanza::carteATerra() const {
  std::map<std::string, std::string> c;
  for (const auto& [n, g] : pls) c[n] = g.cG;
  return c;
}

std::map<std::string, std::vector<std::string>> RecordStanza::prese() const {
  std::map<std::string, std::vector<std::string>> c;
  for (const auto& [n, g] : pls) c[n] = g.cPrs;
  return c;
}

std::map<std::string, int> RecordStanza::monete() const {
  std::map<std::string, int> c;
  for (const auto& [n, g] : pls) {
    // A player with no stored amount is left out, so callers can tell an unknown balance from one
    // of 0.
    if (g.mnt) c[n] = *g.mnt;
  }
  return c;
}

// ---- Updates ----

static const json kSegnaposto = json::array({""});

json voceNuova(const std::string& pnt, int mnt) {
  // The two card lists start as "", which leggiArray reads as an empty list.
  return {{"cMan", ""}, {"del", "no"}, {"cPrs", ""}, {"cG", ""}, {"msg", ""}, {"pnt", pnt}, {"mnt", mnt}};
}

Aggiornamento aggiornamentoCreaStanza(const std::string& host, bool pubblica, int mnt) {
  // `pub` is 2 for a public room and 1 for a private one. The start of a game sets it to 1 in both
  // cases, and aggiornamentoFinePartita restores the 2.
  return {{"/pub", pubblica ? 2 : 1},
          {"/m", ""},
          {"/mod", 1},
          {"/max", 8},
          {"/pst", 1},
          {"/pls/" + host, voceNuova("si", mnt)},
          {"/ptCum/" + host, {{"ptg", "0"}}},
          {"/stato", "attesa"}};
}

Aggiornamento aggiornamentoIngresso(const std::string& utente, const std::string& pnt, int mnt, const json& punti) {
  return {{"/pls/" + utente, voceNuova(pnt, mnt)}, {"/ptCum/" + utente, {{"ptg", punti}}}};
}

Aggiornamento aggiornamentoImpostazioni(int pst, int pub, int mod, int max, const Nomi& azzeraPronti,
                                        const std::string& host) {
  Aggiornamento u{{"/pst", pst}, {"/pub", pub}, {"/mod", mod}, {"/max", max}};
  // Changed settings cancel the readiness of the players listed, but the host stays ready. Players
  // not listed keep their state.
  for (const auto& p : azzeraPronti) u["/pls/" + p + "/pnt"] = p == host ? "si" : "no";
  return u;
}

Aggiornamento aggiornamentoPronto(const std::string& utente, bool pronto) {
  return {{"/stato", "pronto"}, {"/pls/" + utente + "/pnt", pronto ? "si" : "no"}};
}

// First step of `init`: "w" here, "s" once the game starts, "n" from the first finished trick or
// an abandon. aggiornamentoRipresa sets it to null.
Aggiornamento aggiornamentoAnnuncioInizio() { return {{"/init", "w"}, {"/pub", 1}}; }

Aggiornamento aggiornamentoRipresa() { return {{"/stato", "ripr"}, {"/init", nullptr}}; }

Aggiornamento aggiornamentoLocale(int pst, int mod, int max, int g) {
  return {{"/pst", pst}, {"/mod", mod}, {"/max", max}, {"/g", g}};
}

Aggiornamento aggiornamentoStart(int id, const Nomi& ord, const std::string& primo, const std::string& isCmp) {
  // A new `id` marks the new game; the end-of-game writes are conditional on it. Bids, caller,
  // companion and sides of the game before are reset here, while the cards come with mandaCarte.
  return {{"/stato", "start"}, {"/id", id},     {"/init", "s"},  {"/pub", 1},      {"/ord", scriviArray(ord)},
          {"/dM", primo},      {"/Pr", primo},  {"/PrP", primo}, {"/tPt", "n"},    {"/sqA", nullptr},
          {"/sqB", nullptr},   {"/cmp", ""},    {"/cmpC", ""},   {"/Ch", ""},      {"/m", ""},
          {"/isCmp", isCmp}};
}

Aggiornamento mandaCarte(const rules::Distribuzione& d, const Nomi& g, const std::string& host) {
  Aggiornamento u;
  const char trump = rules::seme(d.briscola);
  // Hands and names are matched by position, and the shorter list ends the loop.
  for (std::size_t i = 0; i < g.size() && i < d.carteGiocatore.size(); ++i) {
    const std::string base = "/pls/" + g[i];
    u[base + "/cMan"] = scriviArray(rules::ordinacMan(d.carteGiocatore[i], trump));
    u[base + "/cPrs"] = kSegnaposto;
    // Readiness is reset already at the deal, so each player except the host has to confirm again
    // for the next game.
    u[base + "/pnt"] = g[i] == host ? "si" : "no";
  }
  u["/stato"] = "call";
  // Holds the whole turned-up card; the hands above are sorted by its suit alone.
  u["/trf"] = d.briscola;
  u["/monte"] = scriviArray(d.monte);
  u["/tPt"] = "n";
  u["/cmp"] = "";
  u["/cmpC"] = "";
  u["/Ch"] = "";
  u["/pov"] = "";
  u["/sqA"] = nullptr;
  u["/sqB"] = nullptr;
  return u;
}

// A pass moves only the turn. `Pr` and `PrP` stay, so the bidding does not change who leads.
Aggiornamento aggiornamentoPassa(const std::string& p) { return {{"/dM", p}}; }
Aggiornamento aggiornamentoChiama(const std::string& chiamante) { return {{"/Ch", chiamante}}; }
Aggiornamento aggiornamentoLiscio(const std::string& p) { return {{"/tPt", "ls"}, {"/dM", p}}; }
Aggiornamento aggiornamentoNuovoPrimo(const std::string& p) { return {{"/Pr", p}, {"/dM", p}, {"/PrP", p}}; }
Aggiornamento aggiornamentoPoverella(const std::string& p, const std::string& chi) {
  return {{"/Pr", p}, {"/dM", p}, {"/PrP", p}, {"/pov", chi}};
}
// No sides in this game: both lists get the [""] placeholder, so neither names a player.
Aggiornamento aggiornamentoInizioLiscio(const std::string& Pr) {
  return {{"/stato", "stPt"}, {"/dM", Pr}, {"/sqA", kSegnaposto}, {"/sqB", kSegnaposto}};
}

// Keeps the order of `g`, so the side built from it follows the seats.
Nomi altriGiocatori(const Nomi& g, const Nomi& esclusi) {
  Nomi r;
  for (const auto& p : g) {
    if (std::find(esclusi.begin(), esclusi.end(), p) == esclusi.end()) r.push_back(p);
  }
  return r;
}

Aggiornamento aggiornamentoSolaColonna(const std::string& tPt, const std::string& chi, const Nomi& g,
                                       const std::string& primoDiMano) {
  // With four or more players the one who plays alone also leads; with three, the lead stays with
  // primoDiMano.
  const std::string primo = g.size() > 3 ? chi : primoDiMano;
  return {{"/stato", "stPt"}, {"/tPt", tPt},  {"/Pr", primo}, {"/dM", primo}, {"/Ch", chi},
          {"/sqA", json::array({chi})}, {"/sqB", scriviArray(altriGiocatori(g, {chi}))}};
}

Aggiornamento aggiornamentoChiVuole(const std::string& chi, const Nomi& g) {
  // Nobody is on turn yet: `Pr` and `dM` stay "" until aggiornamentoGiocoIo names the player who
  // leads.
  return {{"/stato", "stPt"}, {"/tPt", "css"}, {"/Pr", ""}, {"/dM", ""}, {"/Ch", chi},
          {"/sqA", json::array({chi})}, {"/sqB", scriviArray(altriGiocatori(g, {chi}))}};
}

Aggiornamento aggiornamentoGiocoIo(const std::string& utente) { return {{"/Pr", utente}, {"/dM", utente}}; }

Aggiornamento aggiornamentoMonte(const std::string& ch, const Nomi& g, const std::string& primoDiMano,
                                 const std::vector<std::string>& nuovoMonte) {
  // `Ch` is not repeated, since aggiornamentoChiama already stored the caller. The caller stands
  // alone against the others.
  return {{"/stato", "stPt"}, {"/dM", primoDiMano}, {"/monte", scriviArray(nuovoMonte)},
          {"/sqA", json::array({ch})}, {"/sqB", scriviArray(altriGiocatori(g, {ch}))}};
}

Aggiornamento aggiornamentoCompagno(const std::string& primoDiMano, const std::string& carta) {
  // Only the called card is known at this point, so the sides stay placeholders until
  // aggiornamentoGioca sees that card played.
  return {{"/stato", "stPt"}, {"/dM", primoDiMano}, {"/cmpC", carta}, {"/sqA", kSegnaposto}, {"/sqB", kSegnaposto}};
}

Aggiornamento aggiornamentoGioca(const std::string& utente, const std::string& carta, const std::string& prossimoDM,
                                 bool cartaChiamata, const std::string& chiamante, const Nomi& g) {
  Aggiornamento u = {{"/stato", "stPt"}, {"/dM", prossimoDM}, {"/pls/" + utente + "/cG", carta}};
  // Playing the called card reveals the companion and fixes the sides. With seats a, b, c, d, e,
  // caller b and the card played by d, sqA becomes d, b and sqB a, c, e.
  if (cartaChiamata) {
    u["/cmp"] = utente;
    u["/sqA"] = json::array({utente, chiamante});
    u["/sqB"] = scriviArray(altriGiocatori(g, {utente, chiamante}));
  }
  return u;
}

Aggiornamento aggiornamentoFinePresa(const std::map<std::string, std::vector<std::string>>& cPrs,
                                     const std::string& vincitore, bool restanoCarte) {
  Aggiornamento u = {{"/stato", "chEnd"}, {"/init", "n"}};
  for (const auto& [n, prese] : cPrs) {
    u["/pls/" + n + "/cG"] = "";
    // A player without tricks gets [""] and not the null that scriviArray would write, the same
    // form as after the deal.
    u["/pls/" + n + "/cPrs"] = prese.empty() ? kSegnaposto : json(prese);
  }
  // After the last trick there is no next lead, so `dM` and `Pr` keep their values.
  if (restanoCarte) {
    u["/dM"] = vincitore;
    u["/Pr"] = vincitore;
  }
  return u;
}

Aggiornamento rimozioniPrimoTurno(const std::string& utente) {
  const std::string b = "/pls/" + utente;
  return {{b + "/cMan", nullptr}, {b + "/del", nullptr}, {b + "/msg", nullptr}, {b + "/pnt", nullptr},
          {"/trf", nullptr},      {"/Abb", nullptr},     {"/Off", nullptr}};
}

Aggiornamento aggiornamentoAbbandono(const std::string& utente, const std::string& off) {
  return {{"/stato", "abb"}, {"/Abb", utente}, {"/Off", off}, {"/init", "n"}};
}

Aggiornamento aggiornamentoFinePartita(const Nomi& g, const std::string& host, const std::map<std::string, int>& cum,
                                       const std::map<std::string, int>& monete, bool eraPubblica, bool abbandono) {
  Aggiornamento u;
  for (const auto& p : g) {
    auto c = cum.find(p);
    auto m = monete.find(p);
    // A player without a total is written as 0, but one without a known balance gets no `mnt` key
    // below, so the stored coins are not overwritten.
    u["/ptCum/" + p + "/ptg"] = c == cum.end() ? 0 : c->second;
    if (m != monete.end()) u["/pls/" + p + "/mnt"] = m->second;
    u["/pls/" + p + "/pnt"] = p == host ? "si" : "no";
    u["/pls/" + p + "/del"] = "no";
    // After a complete hand aggiornamentoFinePresa has already cleared the table; an abandon can
    // leave cards on it in the middle of a trick.
    if (abbandono) u["/pls/" + p + "/cG"] = "";
  }
  // A room that was not public keeps the 1 written at the start.
  if (eraPubblica) u["/pub"] = 2;
  return u;
}

std::map<std::string, rules::Carte> preseDelRecord(const RecordStanza& r) {
  std::map<std::string, rules::Carte> out;
  for (const std::string& g : r.ord) {
    auto it = r.pls.find(g);
    out[g] = it == r.pls.end() ? rules::Carte{} : rules::Carte(it->second.cPrs.begin(), it->second.cPrs.end());
  }
  return out;
}

rules::StatoFineMano statoFineMano(const RecordStanza& r) {
  rules::StatoFineMano s;
  s.giocatoriStanza = r.ord;
  s.cPrs = preseDelRecord(r);
  s.sqA = r.sqA;
  s.sqB = r.sqB;
  s.tPt = r.tPt;
  s.isCmp = r.isCmp == "si";
  s.Ch = r.Ch;
  s.cmp = r.cmp;
  s.PrP = r.PrP;
  return s;
}

}  // namespace tarvola::game
