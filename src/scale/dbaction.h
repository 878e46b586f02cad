// The DIBAL scale driver: its library object and its operation object, which
// answers the connection test, names the device's resource and (through its
// other parts) exports the goods to the scale through DibalCom.
#pragma once

#include <memory>
#include <string>

#include "framework/ksaction.h"
#include "plugin/kslib.h"

// The title of the driver's only extra window, extra function 0.
extern const char* const kTytulOknaDibalCom;

// The scale driver's library object, created by HVXDLLRejestrujBiblioteke.
class TMorvaneLibrary : public TKSLibrary {
  RTL_CLASS(TMorvaneLibrary, TKSLibrary)
 public:
  using TKSLibrary::TKSLibrary;

  std::unique_ptr<TKSActionBase> UtworzAkcje(int urzadzenie) override;
  // Window 0: copies its title (28 characters and the zero) into `tekst`,
  // stores 0 in *wynik and answers 1. Any other window: 0, nothing written.
  int PokazOkno(TKSActionBase& akcja, int nrOkna, bool flaga, int* wynik, char* tekst) override;
};

// The scale driver's operation object for one device call.
class MorvaneAction : public KSAction {
  RTL_CLASS(MorvaneAction, KSAction)
 public:
  MorvaneAction(TKSLibrary& biblioteka, int urzadzenie);
  ~MorvaneAction() override;

  // The DibalCom directory exactly as the host gives it.
  std::string NazwaZasobu() override;
  // -1 the connection test; every other code goes to the base, which refuses it.
  void WykonajOperacje(HHVXDLLSRODOWISKO& srodowisko, int kod, int param) override;

  // Tells the host that the scale cannot be tested.
  void TestPolaczenia();
};
