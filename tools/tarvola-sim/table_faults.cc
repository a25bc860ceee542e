#include "tools/tarvola-sim/table_faults.h"

#include "game/table/seat.h"

namespace tarvola::sim {

namespace {
constexpr int64_t kVistoMs = 1000;

std::string carta(const Json& record, const std::string& nome) {
  if (!record.is_object() || !record.contains("pls") || !record["pls"].is_object()) return "";
  const Json& pls = record["pls"];
  if (!pls.contains(nome) || !pls[nome].is_object()) return "";
  const Json& cG = pls[nome].value("cG", Json(""));
  return cG.is_string() ? cG.get<std::string>() : "";
}
}  // namespace

void TableFaults::record(const Json& v, int64_t nowMs) {
  if (v.is_object() && v.contains("pls") && v["pls"].is_object()) {
    for (const auto& [nome, p] : v["pls"].items()) {
      const std::string c = carta(v, nome);
      if (!c.empty() && c != carta(last_, nome)) ++cards_;
    }
  }
  const std::string turno = v.is_object() && v.contains("dM") && v["dM"].is_string() ? v["dM"].get<std::string>() : "";
  if (turno != turnOf_) {
    turnOf_ = turno;
    turnSince_ = nowMs;
  }
  last_ = v;
}

void TableFaults::newHand() {
  cards_ = 0;
  dropped_.clear();
}

bool TableFaults::strike(const FaultEvent& f, SimClient& c, std::string& error) {
  const std::string nome = c.name();
  if (f.kind == FaultEvent::Kind::Drop) {
    dropped_.insert(nome);
    return world_.dropConnection(c, error);
  }
  if (f.kind == FaultEvent::Kind::Restart) return world_.restartService(error);
  gone_.insert(nome);
  return world_.kill(c, error);
}

void TableFaults::abandonIfDue(SimClient& host, int64_t nowMs) {
  if (!isGone(turnOf_) || turnSince_ < 0 || nowMs - turnSince_ < table::kTurnoMs + kVistoMs) return;
  if (last_.is_object() && last_.value("stato", Json("")) == "abb") return;
  // The dialog's confirmation, else its way in from the settings panel, else the panel itself.
  for (const char* passo : {"cmdAbbandonaTavolo", "cmdAbbandona", "cmdImpostazioniTavolo"}) {
    if (host.shows(passo)) {
      host.tap(passo);
      return;
    }
  }
}

}  // namespace tarvola::sim
