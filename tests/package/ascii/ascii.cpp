// A driver whose Polish letters are CP1250 escapes, so any compiler stores
// them as the host reads them.
#include <memory>
#include <string>

#include "framework/ksaction.h"
#include "framework/kssterownik.h"

namespace {

struct Akcja : KSAction {
  using KSAction::KSAction;
  std::string NazwaZasobu() override { return ""; }
};

}  // namespace

const KSSterownik& Sterownik() {
  static const KSSterownik sterownik{
      .TypBiblioteki = 2,
      .Wlasciwosci = {{1, "Pr\xF3" "ba"}},  // "Proba" with o-acute
      .Okna = {},
      .Katalog = KSKatalog({}),
      .UtworzBiblioteke = KSNowaBiblioteka<TKSBibliotekaAkcji<Akcja>>,
  };
  return sterownik;
}
