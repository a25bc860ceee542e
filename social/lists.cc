#include "social/lists.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

namespace tarvola::social {

std::vector<std::string> dividi(std::string_view lista) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = lista.find(',', start);
    out.emplace_back(lista.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::vector<std::string> normalizza(std::string_view lista) {
  std::vector<std::string> nomi = dividi(lista);
  std::sort(nomi.begin(), nomi.end());
  nomi.erase(std::unique(nomi.begin(), nomi.end()), nomi.end());
  return nomi;
}

bool contiene(std::string_view lista, std::string_view nome) {
  if (nome.empty()) return false;
  for (const std::string& n : dividi(lista)) {
    if (n == nome) return true;
  }
  return false;
}

std::string senza(std::string_view lista, std::string_view nome) {
  std::string out;
  bool primo = true;
  for (const std::string& n : dividi(lista)) {
    if (n == nome || n.empty()) continue;
    if (!primo) out += ',';
    out += n;
    primo = false;
  }
  return out;
}

std::string con(std::string_view lista, std::string_view nome) {
  if (lista.empty()) return std::string(nome);
  return std::string(lista) + "," + std::string(nome);
}

namespace {

std::optional<std::string> testo(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return std::nullopt;
  return v.dump();  // a damaged list (not a string) is taken as its text, and so repaired
}

struct Cambio {
  Database& db;
  std::string base, chiave;
  Modifica modifica;
  std::function<void(EsitoLista)> done;
  int tentativi;
};

void prova(const std::shared_ptr<Cambio>& c, const std::optional<std::string>& attuale, const Json& visto) {
  std::optional<std::string> nuovo = c->modifica(attuale);
  if (!nuovo || (attuale && *nuovo == *attuale)) {
    c->done({false, attuale});
    return;
  }
  c->db.updateIf(c->base, {{c->chiave, visto}}, {{c->chiave, *nuovo}},
                 [c, attuale](bool applied, const PathValues& found) {
                   if (applied) {
                     c->done({true, attuale});
                     return;
                   }
                   if (--c->tentativi <= 0) {
                     c->done({false, attuale});  // too many writers: nothing written
                     return;
                   }
                   auto it = found.find(c->chiave);
                   if (it != found.end()) {
                     prova(c, testo(it->second), it->second);
                     return;
                   }
                   // Refused outright. The access rules judge the change against the list as it
                   // is now, so a change built on a list another writer has just replaced can be
                   // refused as well: it is built again on the list as it reads now, and only a
                   // refusal of the list unchanged is final.
                   c->db.get(c->base + c->chiave, [c, attuale](const Snapshot& s) {
                     const Json v = s.exists() ? s.toJson() : Json();
                     if (testo(v) == attuale) {
                       c->done({false, attuale});
                       return;
                     }
                     prova(c, testo(v), v);
                   });
                 });
}

}  // namespace

void cambiaLista(Database& db, const std::string& path, Modifica modifica, std::function<void(EsitoLista)> done,
                 int tentativi) {
  const size_t slash = path.rfind('/');
  auto c = std::make_shared<Cambio>(Cambio{db, path.substr(0, slash), "/" + path.substr(slash + 1),
                                           std::move(modifica), std::move(done), tentativi});
  if (!c->done) c->done = [](EsitoLista) {};
  db.get(path, [c](const Snapshot& s) {
    const Json v = s.exists() ? s.toJson() : Json();
    prova(c, testo(v), v);
  });
}

}  // namespace tarvola::social
