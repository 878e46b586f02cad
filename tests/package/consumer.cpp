// A driver of its own on the framework: a library object that makes its operation objects.
#include "framework/ksaction.h"
#include "framework/kslib.h"
struct Akcja : KSAction {
  using KSAction::KSAction;
  std::string NazwaZasobu() override { return "COM1"; }
};
struct Biblioteka : TKSLibrary {
  using TKSLibrary::TKSLibrary;
  std::unique_ptr<TKSActionBase> UtworzAkcje(int u) override { return std::make_unique<Akcja>(*this, u); }
};
int main() { Biblioteka b(7); return b.UtworzAkcje(1)->NazwaZasobu() == "COM1" && b.Kontekst == 7 ? 0 : 1; }
