// The 14 exported functions as a host sees them after loading the library by
// path: hostsim and the tests drive the built library through this table.
#pragma once

#include <string>
#include <type_traits>

#include "platform/platform.h"
#include "hvxdll/hvxdll.h"

struct HostApi {
  decltype(&HVXDLLTypBiblioteki) TypBiblioteki = nullptr;
  decltype(&HVXDLLWlasciwosci) Wlasciwosci = nullptr;
  decltype(&HVXDLLWlasciwosciUrzadzenia) WlasciwosciUrzadzenia = nullptr;
  decltype(&HVXDLLRejestrujBiblioteke) RejestrujBiblioteke = nullptr;
  decltype(&HVXDLLRejestrujCallback) RejestrujCallback = nullptr;
  decltype(&HVXDLLZwolnijBiblioteke) ZwolnijBiblioteke = nullptr;
  decltype(&HVXDLLParametr) Parametr = nullptr;
  decltype(&HVXDLLTekstListyParametru) TekstListyParametru = nullptr;
  decltype(&HVXDLLSerKasJakSzukacParagonu) SerKasJakSzukacParagonu = nullptr;
  decltype(&HVXDLLSerKasOpisOkna) SerKasOpisOkna = nullptr;
  decltype(&HVXDLLSerKasPokazOkno) SerKasPokazOkno = nullptr;
  decltype(&HVXDLLSerKasNazwaZasobuDzielonego) SerKasNazwaZasobuDzielonego = nullptr;
  decltype(&HVXDLLSerKasOperacja) SerKasOperacja = nullptr;
  decltype(&HVXDLLSerKasPodtrzymajSesje) SerKasPodtrzymajSesje = nullptr;

  // Resolves every function of a loaded library; false with the first
  // missing name in `missing` when one is absent.
  bool Resolve(platform::LibraryHandle library, std::string* missing = nullptr) {
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
          platform::DynamicLibrarySymbol(library, name));
      if (!fn && ok) {
        ok = false;
        if (missing) *missing = name;
      }
    };
    get(TypBiblioteki, "HVXDLLTypBiblioteki");
    get(Wlasciwosci, "HVXDLLWlasciwosci");
    get(WlasciwosciUrzadzenia, "HVXDLLWlasciwosciUrzadzenia");
    get(RejestrujBiblioteke, "HVXDLLRejestrujBiblioteke");
    get(RejestrujCallback, "HVXDLLRejestrujCallback");
    get(ZwolnijBiblioteke, "HVXDLLZwolnijBiblioteke");
    get(Parametr, "HVXDLLParametr");
    get(TekstListyParametru, "HVXDLLTekstListyParametru");
    get(SerKasJakSzukacParagonu, "HVXDLLSerKasJakSzukacParagonu");
    get(SerKasOpisOkna, "HVXDLLSerKasOpisOkna");
    get(SerKasPokazOkno, "HVXDLLSerKasPokazOkno");
    get(SerKasNazwaZasobuDzielonego, "HVXDLLSerKasNazwaZasobuDzielonego");
    get(SerKasOperacja, "HVXDLLSerKasOperacja");
    get(SerKasPodtrzymajSesje, "HVXDLLSerKasPodtrzymajSesje");
    return ok;
  }
};
