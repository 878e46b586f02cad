// The 14 functions through which the host drives the driver. Each one traps
// every failure and gives the host its neutral answer instead.
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "framework/ksaction.h"
#include "plugin/hvxdll.h"
#include "framework/kslib.h"
#include "plugin/parametry.h"
#include "rtl/exception.h"
#include "rtl/msgbox.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"

namespace {

TKSLibrary& Biblioteka(HVXHandle lib) {
  if (!lib) throw rtl::Exception("Brak obiektu biblioteki");
  return *static_cast<TKSLibrary*>(lib);
}

// Runs one query of a device function; a failure is reported to the host
// under `nazwa` and the query answers `zamiast`.
template <class T, class F>
T Zapytanie(TKSActionBase& akcja, const char* nazwa, T zamiast, F zapytanie) {
  try {
    return zapytanie();
  } catch (const rtl::Exception& e) {
    akcja.ZglosBlad(nazwa, &e);
  } catch (...) {
    akcja.ZglosBlad(nazwa, nullptr);
  }
  return zamiast;
}

std::string WlasciwoscBiblioteki(int nr) {
  switch (nr) {
    case 1: return "Dibal";
    case 2: return "Morvane";
    case 3:
      return "Sterownik: DibalCom 1.25I\r\n"
             "Testowano na: Dibal L-865, Dibal K-265, Dibal 500 Series";
    case 105: return "1";
    default: return "";
  }
}

}  // namespace

// A scale driver; nothing here can fail.
HVX_EXPORT int HVX_STDCALL HVXDLLTypBiblioteki() { return 2; }

HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosci(char* tekst, int nr) {
  try {
    KopiujDoBufora(tekst, rtl::Trim(WlasciwoscBiblioteki(nr)));
  } catch (...) {
    if (tekst) tekst[0] = 0;
  }
}

HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosciUrzadzenia(HVXHandle lib, int urzadzenie, char* tekst,
                                                         int nr) {
  try {
    std::string wynik;
    {
      std::unique_ptr<TKSActionBase> akcja = Biblioteka(lib).UtworzAkcje(urzadzenie);
      wynik = Zapytanie(*akcja, "właściwości urządzenia", std::string(),
                        [&] { return rtl::Trim(akcja->WlasciwoscUrzadzenia(nr)); });
    }
    KopiujDoBufora(tekst, wynik);
  } catch (...) {
    if (tekst) tekst[0] = 0;
  }
}

HVX_EXPORT HVXHandle HVX_STDCALL HVXDLLRejestrujBiblioteke(int kontekst, int, int,
                                                           std::uintptr_t oknoGlowne) {
  try {
    std::unique_ptr<TKSLibrary> lib = std::make_unique<TMorvaneLibrary>(kontekst);
    try {
      rtl::SetApplicationWindow(oknoGlowne);
    } catch (...) {
    }
    return lib.release();
  } catch (...) {
    return nullptr;
  }
}

HVX_EXPORT void HVX_STDCALL HVXDLLRejestrujCallback(HVXHandle lib, HVXCallback funkcja,
                                                    int numer) {
  try {
    Biblioteka(lib).RejestrujCallback(numer, funkcja);
  } catch (...) {
  }
}

HVX_EXPORT void HVX_STDCALL HVXDLLZwolnijBiblioteke(HVXHandle lib) {
  try {
    delete static_cast<TKSLibrary*>(lib);
  } catch (...) {
  }
}

HVX_EXPORT int HVX_STDCALL HVXDLLParametr(int grupa, int nr, char* klucz, char* etykieta,
                                          char* domyslna, char* tekst4, char* tekst5,
                                          int* liczba) {
  try {
    KopiujDoBufora(tekst4, "");
    KopiujDoBufora(tekst5, "");
    const TParametrOpis* p = ZnajdzParametr(grupa, nr);
    KopiujDoBufora(klucz, p ? p->Klucz : "");
    KopiujDoBufora(etykieta, p ? p->Etykieta : "");
    KopiujDoBufora(domyslna, p ? p->Domyslna : "");
    KopiujDoBufora(tekst4, p ? p->Tekst4 : "");
    if (liczba) *liczba = 0;
    return p ? p->Rodzaj : pkBrak;
  } catch (...) {
    return 0;
  }
}

HVX_EXPORT int HVX_STDCALL HVXDLLTekstListyParametru(const char* klucz, int nr, char* tekst) {
  try {
    std::string t;
    bool jest = TekstListyParametru(klucz ? klucz : "", nr, t);
    KopiujDoBufora(tekst, t);
    return jest ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasJakSzukacParagonu(HVXHandle lib, int urzadzenie, int a,
                                                         int b, int c) {
  try {
    std::unique_ptr<TKSActionBase> akcja = Biblioteka(lib).UtworzAkcje(urzadzenie);
    return Zapytanie(*akcja, "jak szukać paragonu", 0,
                     [&] { return akcja->JakSzukacParagonu(a, b, c) ? 1 : 0; });
  } catch (...) {
    return 0;
  }
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOpisOkna(char* tekst, int nrOkna) {
  try {
    bool jest = nrOkna == 0;
    KopiujDoBufora(tekst, jest ? rtl::Trim(kTytulOknaDibalCom) : std::string());
    return jest ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasPokazOkno(HVXHandle lib, int urzadzenie, int nrOkna,
                                                 int flaga, int* wynik, char* tekst) {
  try {
    TKSLibrary& biblioteka = Biblioteka(lib);
    std::unique_ptr<TKSActionBase> akcja = biblioteka.UtworzAkcje(urzadzenie);
    return Zapytanie(*akcja, "wyświetlanie okna", 0, [&] {
      return biblioteka.PokazOkno(*akcja, nrOkna, flaga != 0, wynik, tekst);
    });
  } catch (...) {
    return 0;
  }
}

HVX_EXPORT void HVX_STDCALL HVXDLLSerKasNazwaZasobuDzielonego(HVXHandle lib, int urzadzenie,
                                                              char* tekst) {
  try {
    KopiujDoBufora(tekst, "");
    std::string wynik;
    {
      std::unique_ptr<TKSActionBase> akcja = Biblioteka(lib).UtworzAkcje(urzadzenie);
      wynik = Zapytanie(*akcja, "identyfikacja zasobu dzielonego", std::string(),
                        [&] { return akcja->NazwaZasobu(); });
    }
    KopiujDoBufora(tekst, wynik);
  } catch (...) {
    if (tekst) tekst[0] = 0;
  }
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOperacja(HVXHandle lib, int urzadzenie, int* typSesji,
                                                char* tekst, int kod, int param) {
  // This call goes to SerKasOperacja outside the hvx namespace, which wants a typed library. The
  // static_cast from void* is not checked at run time: it is right only for a handle that was made
  // from a TKSLibrary pointer, so a library class must be converted to that base before it becomes
  // a handle.
  return SerKasOperacja(static_cast<TKSLibrary*>(lib), urzadzenie, typSesji, tekst, kod, param);
}

HVX_EXPORT void HVX_STDCALL HVXDLLSerKasPodtrzymajSesje(HVXHandle lib, int* typSesji, char* tekst,
                                                        int liczba, int flaga) {
  try {
    TKSLibrary& biblioteka = Biblioteka(lib);
    std::string t = tekst ? std::string(tekst, strnlen(tekst, kHostTextMax)) : std::string();
    biblioteka.SprawdzTypSesji(typSesji ? *typSesji : 0, t);
    biblioteka.PodtrzymajSesje(typSesji, t, liczba, flaga != 0);
    KopiujDoBufora(tekst, t);
  } catch (...) {
  }
}
