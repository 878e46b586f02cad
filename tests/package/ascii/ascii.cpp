// A driver whose Polish letters are CP1250 escapes, so any compiler stores
// them as the host reads them.
#include <memory>
#include <string>

#include "framework/ksaction.h"
#include "framework/kslib.h"
#include "framework/kssterownik.h"

namespace {

struct Akcja : KSAction {
  using KSAction::KSAction;
  std::string NazwaZasobu() override { return ""; }
};

struct Biblioteka : TKSLibrary {
  using TKSLibrary::TKSLibrary;
  std::unique_ptr<TKSActionBase> UtworzAkcje(int urzadzenie) override {
    return std::make_unique<Akcja>(*this, urzadzenie);
  }
};

}  // namespace

const KSSterownik& Sterownik() {
  static const KSSterownik sterownik{
      .TypBiblioteki = 2,
      .Wlasciwosci = {{1, "Pr\xF3" "ba"}},  // "Proba" with o-acute
      .Okna = {},
      .Katalog = KSKatalog({}),
      .UtworzBiblioteke = [](int kontekst) -> std::unique_ptr<TKSLibrary> {
        return std::make_unique<Biblioteka>(kontekst);
      },
  };
  return sterownik;
}
