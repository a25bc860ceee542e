/*
 * Checks the room record from both ends: JSON shapes that the database can deliver go through the
 * parser into a RecordStanza, and each update builder is called with small arguments and its map
 * compared path by path. One test joins the two ends by turning a deal write back into a record
 * and parsing it. Nothing is shared between tests and no database is involved. Reading a missing
 * path with operator[] inserts a null, so a path that must be absent is checked with count.
 */
#include "game/room_record.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

namespace tarvola::game {
namespace {

using nlohmann::json;

TEST(RoomRecord, ParseAsDelivered) {
  // The literal mixes the delivery shapes on purpose: sqB is an object instead of an array,
  // bruno's coins are a string and his arrays are "", and carla lacks cMan, pnt and mnt
  // altogether.
  json j = json::parse(R"({
    "stato": "stPt", "init": "n", "id": 417, "pub": 1, "mod": 2, "max": 6, "pst": 5, "m": "",
    "ord": ["anna", "bruno", "carla"], "isCmp": "no", "dM": "bruno", "Pr": "anna", "PrP": "anna",
    "tPt": "n", "Ch": "anna", "cmpC": "", "cmp": "",
    "sqA": ["anna"], "sqB": {"0": "bruno", "1": "carla"},
    "trf": "7s", "monte": ["1c", "2c", "3c", "7s"], "pov": "",
    "pls": {
      "anna": {"cMan": ["9s", "1c"], "cPrs": [""], "cG": "3c", "pnt": "si", "mnt": 120, "del": "no", "msg": " "},
      "bruno": {"cMan": "", "cPrs": "", "cG": "", "pnt": "no", "mnt": "80", "del": "no", "msg": ""},
      "carla": {"cPrs": ["", "9c", "8c"], "cG": ""}
    },
    "ptCum": {"anna": {"ptg": "0"}, "bruno": {"ptg": -6}, "carla": {"ptg": 6}}
  })");
  RecordStanza r = parseRecordStanza(j);
  EXPECT_EQ(r.stato, "stPt");
  EXPECT_EQ(r.id, 417);
  EXPECT_EQ(r.max, 6);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(r.ord, (Nomi{"anna", "bruno", "carla"}));
  EXPECT_EQ(r.sqB, (Nomi{"bruno", "carla"}));  // an object keyed "0", "1" reads as an array
  EXPECT_EQ(r.semeBriscola(), 's');
  EXPECT_EQ(r.monte.size(), 4u);
  EXPECT_EQ(r.pls["anna"].cPrs, (std::vector<std::string>{""}));  // the placeholder is kept
  EXPECT_TRUE(r.pls["bruno"].cMan.empty());  // "" in a fresh entry
  EXPECT_TRUE(r.pls["bruno"].cPrs.empty());
  EXPECT_EQ(r.pls["bruno"].mnt, 80);
  // A missing mnt stays distinct from 0, because its absence marks a failed entry.
  EXPECT_FALSE(r.pls["carla"].mnt.has_value());
  EXPECT_EQ(r.ptCum["anna"], 0);  // the string "0"
  EXPECT_EQ(r.ptCum["bruno"], -6);
  EXPECT_EQ(r.carteATerra()["anna"], "3c");
  // The leading "" counts as an element, so two taken cards give size 3.
  EXPECT_EQ(r.prese()["carla"].size(), 3u);
  // Only anna (120) and bruno (80) appear; carla has no mnt and is left out instead of being
  // listed with 0.
  EXPECT_EQ(r.monete().size(), 2u);
}

TEST(RoomRecord, AbsentArraysAreEmpty) {
  RecordStanza r = parseRecordStanza(json::parse(R"({"stato": "call", "pls": {"a": {}}})"));
  EXPECT_TRUE(r.sqA.empty());
  EXPECT_TRUE(r.sqB.empty());
  EXPECT_TRUE(r.monte.empty());
  EXPECT_TRUE(r.ord.empty());
  EXPECT_FALSE(r.id.has_value());
  EXPECT_FALSE(r.max.has_value());
  EXPECT_FALSE(r.haTrf());
  // A default json is null; the array on the next line is the other case, a value that is not an
  // object.
  EXPECT_TRUE(parseRecordStanza(json()).pls.empty());  // a removed record
  EXPECT_TRUE(parseRecordStanza(json::array()).stato.empty());
}

TEST(RoomRecord, SparseAndOddValues) {
  // Keys are ordered as numbers: text order would put "10" before "2" and give a, d, c. The gap at
  // "1" is closed up and the non-numeric key is dropped, while a null inside a real array, in the
  // next check, keeps its place as "".
  EXPECT_EQ(leggiArray(json::parse(R"({"2": "c", "0": "a", "10": "d", "x": "skip"})")), (Nomi{"a", "c", "d"}));
  EXPECT_EQ(leggiArray(json::parse(R"(["a", null, "b"])")), (Nomi{"a", "", "b"}));
  EXPECT_TRUE(leggiArray(json("")).empty());
  EXPECT_EQ(intero(json("12")), 12);
  EXPECT_EQ(intero(json(" -3")), -3);
  EXPECT_EQ(intero(json("x")), 0);
  // A fraction is cut off, not rounded, and a boolean does not count as a number, so true gives 0
  // and not 1.
  EXPECT_EQ(intero(json(7.9)), 7);
  EXPECT_EQ(intero(json(true)), 0);
}

TEST(RoomRecord, DealWrite) {
  rules::Giocatori g = {"anna", "bruno", "carla"};
  // The deck is not shuffled, so the whole deal can be worked out by hand: three players get 12
  // cards each, 36 in all, and the last four of the deck, 7d 8d 9d 0d, are left for the monte. The
  // trump card is the last of them, 0d.
  auto d = rules::distribuisci(rules::mazzo(), g, false, "anna");
  ASSERT_TRUE(d);
  Aggiornamento u = mandaCarte(*d, g, "anna");
  EXPECT_EQ(u["/stato"], "call");
  EXPECT_EQ(u["/trf"], "0d");
  EXPECT_EQ(u["/monte"], json({"7d", "8d", "9d", "0d"}));
  EXPECT_TRUE(u["/sqA"].is_null());
  EXPECT_TRUE(u["/sqB"].is_null());
  EXPECT_EQ(u["/pls/anna/pnt"], "si");
  EXPECT_EQ(u["/pls/bruno/pnt"], "no");
  EXPECT_EQ(u["/pls/carla/cPrs"], json({""}));
  // Hands are written in hand order: trump suit (d) first.
  EXPECT_EQ(u["/pls/carla/cMan"], json({"6d", "5d", "4d", "3d", "2d", "1d", "9s", "8s", "7s", "6s", "5s", "0s"}));
  // Only the presence of these paths matters here; the streamed key tells which one failed.
  for (const char* k : {"/tPt", "/cmp", "/cmpC", "/Ch", "/pov"}) EXPECT_TRUE(u.count(k)) << k;
  EXPECT_FALSE(u.count("/dM"));  // the deal does not touch PrP, Pr, dM
}

TEST(RoomRecord, RoundTripOfTheDealThroughParse) {
  rules::Giocatori g = {"a", "b", "c", "d", "e"};
  std::mt19937 e(5);
  // Five players share the 40 cards evenly, 8 each, so nothing remains for the monte.
  auto d = rules::iniziaPartita(g, true, "c", rules::casualeDa(e));
  Aggiornamento u = mandaCarte(*d, g, "a");
  json rec = json::object();
  for (auto& [path, v] : u) {
    // Skipping nulls imitates the database, where null removes a key. The JSON pointer creates the
    // missing parents, so "/pls/a/cMan" builds pls and a on the way.
    if (!v.is_null()) rec[json::json_pointer(path)] = v;
  }
  RecordStanza r = parseRecordStanza(rec);
  EXPECT_EQ(r.trf, d->briscola);
  EXPECT_TRUE(r.monte.empty());
  int nelleMani = 0;
  for (auto& [n, p] : r.pls) nelleMani += std::count(p.cMan.begin(), p.cMan.end(), d->briscola);
  EXPECT_EQ(nelleMani, 1);  // companion game: the trump card stays in a hand (precedente(c) = b)
  // Together with the total of 1 above, this shows that b holds the trump card and that no other
  // hand has a copy.
  EXPECT_EQ(std::count(r.pls["b"].cMan.begin(), r.pls["b"].cMan.end(), d->briscola), 1);
}

TEST(RoomRecord, BiddingAndPlayUpdates) {
  Nomi g = {"a", "b", "c", "d"};
  // With four players the declarer c stands alone in sqA and the other three follow in seat order.
  auto s = aggiornamentoSolaColonna("sl", "c", g, "a");
  EXPECT_EQ(s["/Pr"], "c");
  EXPECT_EQ(s["/sqA"], json({"c"}));
  EXPECT_EQ(s["/sqB"], json({"a", "b", "d"}));
  auto s3 = aggiornamentoSolaColonna("sl", "c", {"a", "b", "c"}, "a");
  EXPECT_EQ(s3["/dM"], "a");  // 3 players: the first bidder leads
  auto cv = aggiornamentoChiVuole("b", g);
  EXPECT_EQ(cv["/dM"], "");
  EXPECT_EQ(cv["/tPt"], "css");
  auto lis = aggiornamentoInizioLiscio("a");
  // The sides are written as the placeholder [""], which keeps the key in the record; the game
  // start below writes null, which removes it.
  EXPECT_EQ(lis["/sqA"], json({""}));
  // d plays the called card for the caller b. The first side is therefore player then caller, not
  // seat order, while the others, a and c, keep seat order.
  auto gc = aggiornamentoGioca("d", "9c", "a", true, "b", g);
  EXPECT_EQ(gc["/pls/d/cG"], "9c");
  EXPECT_EQ(gc["/cmp"], "d");
  EXPECT_EQ(gc["/sqA"], json({"d", "b"}));
  EXPECT_EQ(gc["/sqB"], json({"a", "c"}));
  EXPECT_EQ(aggiornamentoGioca("d", "9c", "a").count("/cmp"), 0u);
  // b has taken nothing, yet its pile must be written as [""]: an empty array would go out as null
  // and remove cPrs.
  auto fp = aggiornamentoFinePresa({{"a", {"", "1c", "2c"}}, {"b", {}}}, "a", true);
  EXPECT_EQ(fp["/stato"], "chEnd");
  EXPECT_EQ(fp["/pls/b/cPrs"], json({""}));
  EXPECT_EQ(fp["/Pr"], "a");
  // With no cards left nobody leads another trick, so the turn is not written at all.
  EXPECT_EQ(aggiornamentoFinePresa({}, "a", false).count("/dM"), 0u);
  auto rm = rimozioniPrimoTurno("b");
  EXPECT_TRUE(rm["/pls/b/cMan"].is_null());
  EXPECT_TRUE(rm.count("/trf"));
  auto st = aggiornamentoStart(12, g, "b", "no");
  EXPECT_EQ(st["/PrP"], "b");
  EXPECT_EQ(st["/ord"], json(g));
  EXPECT_TRUE(st["/sqA"].is_null());
}

TEST(RoomRecord, EndOfGameWrite) {
  Nomi g = {"a", "b"};
  auto u = aggiornamentoFinePartita(g, "a", {{"a", 3}, {"b", -3}}, {{"a", 130}, {"b", 70}}, true);
  EXPECT_EQ(u["/ptCum/a/ptg"], 3);
  EXPECT_EQ(u["/pls/b/mnt"], 70);
  EXPECT_EQ(u["/pls/a/pnt"], "si");
  EXPECT_EQ(u["/pls/b/del"], "no");
  EXPECT_EQ(u["/pub"], 2);
  // Table cards are cleared only in the abandon form, checked below with the last argument true.
  EXPECT_EQ(u.count("/pls/a/cG"), 0u);
  auto ab = aggiornamentoFinePartita(g, "a", {}, {}, false, true);
  EXPECT_EQ(ab["/pls/b/cG"], "");
  // The room was not public, so pub is left alone instead of being set to 1.
  EXPECT_EQ(ab.count("/pub"), 0u);
  EXPECT_EQ(aggiornamentoAbbandono("b", "")["/stato"], "abb");
}

TEST(RoomRecord, LobbyWrites) {
  // Creation: the host's fresh entry ready, its points the string "0", a public room marked 2.
  Aggiornamento crea = aggiornamentoCreaStanza("anna", true, 120);
  EXPECT_EQ(crea["/pub"], 2);
  EXPECT_EQ(crea["/stato"], "attesa");
  // Objects compare by content, so key order is irrelevant. The arrays of a fresh entry are the
  // string "", which the parser reads as empty.
  EXPECT_EQ(crea["/pls/anna"], (json{{"cMan", ""}, {"del", "no"}, {"cPrs", ""}, {"cG", ""}, {"msg", ""},
                                    {"pnt", "si"}, {"mnt", 120}}));
  EXPECT_EQ(crea["/ptCum/anna"], (json{{"ptg", "0"}}));
  EXPECT_EQ(aggiornamentoCreaStanza("anna", false, 0)["/pub"], 1);
  // Joining keeps the points carried in as they came.
  Aggiornamento entra = aggiornamentoIngresso("bruno", "no", 40, 7);
  EXPECT_EQ(entra["/pls/bruno"]["pnt"], "no");
  // The points go in as the JSON value given, here the integer 7, while a new room starts from the
  // string "0"; the parser accepts both.
  EXPECT_EQ(entra["/ptCum/bruno"], (json{{"ptg", 7}}));
  // Settings: with the reset, the host "si" and everybody else "no"; without, no flag at all.
  Aggiornamento imp = aggiornamentoImpostazioni(5, 2, 1, 6, {"anna", "bruno"}, "anna");
  EXPECT_EQ(imp["/pst"], 5);
  EXPECT_EQ(imp["/pls/anna/pnt"], "si");
  EXPECT_EQ(imp["/pls/bruno/pnt"], "no");
  // An empty list leaves just the four settings, pst, pub, mod and max.
  EXPECT_EQ(aggiornamentoImpostazioni(5, 2, 1, 6, {}, "anna").size(), 4u);
  // Comparing whole maps also proves that no other path is written.
  EXPECT_EQ(aggiornamentoPronto("bruno", true), (Aggiornamento{{"/stato", "pronto"}, {"/pls/bruno/pnt", "si"}}));
  EXPECT_EQ(aggiornamentoAnnuncioInizio(), (Aggiornamento{{"/init", "w"}, {"/pub", 1}}));
  // After "ripr" the start marker goes: the room is a lobby invitations may enter again.
  EXPECT_EQ(aggiornamentoRipresa(), (Aggiornamento{{"/stato", "ripr"}, {"/init", nullptr}}));
  // A null init reads the same as a removed one, so the old "w" cannot survive the parse.
  RecordStanza r = parseRecordStanza(json{{"stato", "ripr"}, {"init", nullptr}});
  EXPECT_EQ(r.init, "");
  EXPECT_EQ(aggiornamentoLocale(10, 2, 7, 4), (Aggiornamento{{"/pst", 10}, {"/mod", 2}, {"/max", 7}, {"/g", 4}}));
}

}  // namespace
}  // namespace tarvola::game
