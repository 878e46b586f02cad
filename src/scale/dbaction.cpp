/*
 * Creates the operation object for a device and sends each host operation code to its handler,
 * leaving unknown codes to the base class.
 */
#include "scale/dbaction.h"

#include "baselib/ucstfile.h"

#include <cstring>

const char* const kTytulOknaDibalCom = "Zapisz konfigurację DibalCom";

std::unique_ptr<TKSActionBase> TMorvaneLibrary::UtworzAkcje(int urzadzenie) {
  return std::make_unique<MorvaneAction>(*this, urzadzenie);
}

int TMorvaneLibrary::PokazOkno(TKSActionBase&, int nrOkna, bool, int* wynik, char* tekst) {
  if (nrOkna != 0) return 0;
  // The host guarantees room for the title only, not for a full buffer.
  if (tekst) std::strcpy(tekst, kTytulOknaDibalCom);
  if (wynik) *wynik = 0;
  return 1;
}

MorvaneAction::MorvaneAction(TKSLibrary& biblioteka, int urzadzenie)
    : KSAction(biblioteka, urzadzenie) {}

// Lets go of the process handle a started DibalCom may have left, also when an export ended by an
// exception.
MorvaneAction::~MorvaneAction() { ZwolnijDibalCom(); }

std::string MorvaneAction::NazwaZasobu() { return CzytajParametrStr("DibalKatalogDrv"); }

void MorvaneAction::WykonajOperacje(HHVXDLLSRODOWISKO& srodowisko, int kod, int param) {
  switch (kod) {
    case -1:
      TestPolaczenia();
      break;
    case -2:
      EksportTowarow();
      break;
    case -5:
      // Must be set before the export starts; it is all that distinguishes -5 from -2.
      Automatyczny = true;
      EksportTowarow();
      break;
    case -8:
      FunkcjaDodatkowa(param);
      break;
    default:
      KSAction::WykonajOperacje(srodowisko, kod, param);
      return;
  }
  // Reached only when a handler returned normally; the default branch returns earlier, so the
  // base's own result stands.
  srodowisko.Wynik = 0;
}

void MorvaneAction::TestPolaczenia() {
  RozpocznijEtap("Waga nie obsługuje testu połączenia!", etOK, 100);
}
