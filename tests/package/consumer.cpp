// A driver of its own on the installed package: a library object that makes
// its operation objects, the export-file reader of the exchange layer, and
// the host boundary's headers.
#include "baselib/kelerror.h"  // std::span: C++20 comes with the targets
#include "exchange/ksexpbuf.h"
#include "framework/ksaction.h"
#include "framework/kshost.h"
#include "framework/kslib.h"
#include "hvxdll/hostapi.h"
struct Akcja : KSAction {
  using KSAction::KSAction;
  std::string NazwaZasobu() override { return "COM1"; }
};
struct Biblioteka : TKSLibrary {
  using TKSLibrary::TKSLibrary;
  std::unique_ptr<TKSActionBase> UtworzAkcje(int u) override { return std::make_unique<Akcja>(*this, u); }
};
static_assert(kHostBufferSize == 301 && kHostDirBufferSize == 261 && cbZapiszWynik == 16);
// No code-page option reaches a target that did not ask for one.
static_assert(sizeof("ł") == 3, "the package set a code-page option on a program of its consumer");
int main() {
  Biblioteka b(7);
  std::unique_ptr<TKSActionBase> akcja = b.UtworzAkcje(1);
  KSExpBuf bufor(static_cast<KSAction*>(akcja.get()));
  HostApi api;
  return akcja->NazwaZasobu() == "COM1" && b.Kontekst == 7 && bufor.IloscTowarow == 0 &&
                 !api.TypBiblioteki
             ? 0
             : 1;
}
