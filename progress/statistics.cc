// The statistics panel and the objectives panel, filled from the season's counters each time they
// are shown. Only the local user's own counters are ever shown.
#include <algorithm>

#include "platform/display/clip.h"
#include "platform/display/text.h"
#include "progress/progress.h"

namespace tarvola::progress {

namespace {

struct Gruppo {
  const char* totale;   // the total field
  const char* campi[3]; // the fields of gain, loss and draw, each named txt + its record key
  int rules::Statistiche::*valori[3];
};

using S = rules::Statistiche;
const Gruppo kGruppi[] = {
    {"txttot", {"txtw", "txtl", "txtp"}, {&S::pVinte, &S::pPerse, &S::pPareggiate}},
    {"txtltot", {"txtlw", "txtll", "txtlp"}, {&S::lw, &S::ll, &S::lp}},
    {"txtstot", {"txtsw", "txtsl", "txtsp"}, {&S::sw, &S::sl, &S::sp}},
    {"txtsctot", {"txtscw", "txtscl", "txtscp"}, {&S::scw, &S::scl, &S::scp}},
    {"txtcltot", {"txtclw", "txtcll", "txtclp"}, {&S::clw, &S::cll, &S::clp}},
    {"txtclctot", {"txtclcw", "txtclcl", "txtclcp"}, {&S::clcw, &S::clcl, &S::clcp}},
    {"txtcstot", {"txtcsw", "txtcsl", "txtcsp"}, {&S::csw, &S::csl, &S::csp}},
    {"txtcsctot", {"txtcscw", "txtcscl", "txtcscp"}, {&S::cscw, &S::cscl, &S::cscp}},
    {"txtctot", {"txtcw", "txtcl", "txtcp"}, {&S::cw, &S::cl, &S::cp}},
};

void scrivi(ProgressHost& host, std::string_view name, int value) {
  if (auto* field = dynamic_cast<TextField*>(host.control(name))) field->setText(std::to_string(value));
}

}  // namespace

void Progress::mostraStatistiche() {
  const S& s = host_.statistiche();
  for (const Gruppo& g : kGruppi) {
    int totale = 0;
    for (int i = 0; i < 3; ++i) {
      scrivi(host_, g.campi[i], s.*g.valori[i]);
      totale += s.*g.valori[i];
    }
    // The first group's total is pTot, which the profile keeps as the same sum.
    scrivi(host_, g.totale, totale);
  }
  scrivi(host_, "txtnb", s.nb);
  scrivi(host_, "txtcapp", s.capp);
}

void Progress::mostraObiettivi() {
  const S& s = host_.statistiche();
  for (const rules::Obiettivo& o : rules::obiettivi()) {
    const int valore = rules::valoreObiettivo(s, o);
    const rules::LivelloObiettivo l = rules::livelloObiettivo(valore, o.soglie);
    const std::string riga = o.riga;
    if (auto* txt = dynamic_cast<TextField*>(host_.control(riga + "/txt"))) txt->setText(l.testo);
    for (const char* nome : {"ico", "colore"}) {
      auto* clip = dynamic_cast<Clip*>(host_.control(riga + "/" + nome));
      if (!clip) continue;
      clip->visible = l.livello > 0;
      if (l.livello > 0) clip->gotoAndStop(l.livello);
    }
    // The bar fills towards the target of the progress text.
    if (DisplayObject* barra = host_.control(riga + "/barra")) {
      const double parte = l.obiettivo > 0 ? double(std::max(valore, 0)) / l.obiettivo : 0;
      barra->scaleX = std::clamp(parte, 0.0, 1.0);
    }
  }
}

}  // namespace tarvola::progress
