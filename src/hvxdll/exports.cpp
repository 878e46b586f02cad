// The 14 functions through which the host drives a driver. Each hands the
// call to the framework with the driver's own description, Sterownik; the
// same file builds every driver of the framework (morvane_add_driver), so
// it holds no text of its own and needs no code-page option.
#include "framework/ksaction.h"
#include "framework/kssterownik.h"
#include "hvxdll/hvxdll.h"

HVX_EXPORT int HVX_STDCALL HVXDLLTypBiblioteki() { return hvx::TypBiblioteki(Sterownik); }

HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosci(char* tekst, int nr) {
  hvx::Wlasciwosci(Sterownik, tekst, nr);
}

HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosciUrzadzenia(HVXHandle lib, int urzadzenie, char* tekst,
                                                         int nr) {
  hvx::WlasciwosciUrzadzenia(lib, urzadzenie, tekst, nr);
}

HVX_EXPORT HVXHandle HVX_STDCALL HVXDLLRejestrujBiblioteke(int kontekst, int, int,
                                                           std::uintptr_t oknoGlowne) {
  return hvx::RejestrujBiblioteke(Sterownik, kontekst, oknoGlowne);
}

HVX_EXPORT void HVX_STDCALL HVXDLLRejestrujCallback(HVXHandle lib, HVXCallback funkcja,
                                                    int numer) {
  hvx::RejestrujCallback(lib, funkcja, numer);
}

HVX_EXPORT void HVX_STDCALL HVXDLLZwolnijBiblioteke(HVXHandle lib) { hvx::ZwolnijBiblioteke(lib); }

HVX_EXPORT int HVX_STDCALL HVXDLLParametr(int grupa, int nr, char* klucz, char* etykieta,
                                          char* domyslna, char* tekst4, char* tekst5,
                                          int* liczba) {
  return hvx::Parametr(Sterownik, grupa, nr, klucz, etykieta, domyslna, tekst4, tekst5, liczba);
}

HVX_EXPORT int HVX_STDCALL HVXDLLTekstListyParametru(const char* klucz, int nr, char* tekst) {
  return hvx::TekstListyParametru(Sterownik, klucz, nr, tekst);
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasJakSzukacParagonu(HVXHandle lib, int urzadzenie, int a,
                                                         int b, int c) {
  return hvx::SerKasJakSzukacParagonu(lib, urzadzenie, a, b, c);
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOpisOkna(char* tekst, int nrOkna) {
  return hvx::SerKasOpisOkna(Sterownik, tekst, nrOkna);
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasPokazOkno(HVXHandle lib, int urzadzenie, int nrOkna,
                                                 int flaga, int* wynik, char* tekst) {
  return hvx::SerKasPokazOkno(lib, urzadzenie, nrOkna, flaga, wynik, tekst);
}

HVX_EXPORT void HVX_STDCALL HVXDLLSerKasNazwaZasobuDzielonego(HVXHandle lib, int urzadzenie,
                                                              char* tekst) {
  hvx::SerKasNazwaZasobuDzielonego(lib, urzadzenie, tekst);
}

HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOperacja(HVXHandle lib, int urzadzenie, int* typSesji,
                                                char* tekst, int kod, int param) {
  return SerKasOperacja(static_cast<TKSLibrary*>(lib), urzadzenie, typSesji, tekst, kod, param);
}

HVX_EXPORT void HVX_STDCALL HVXDLLSerKasPodtrzymajSesje(HVXHandle lib, int* typSesji, char* tekst,
                                                        int liczba, int flaga) {
  hvx::SerKasPodtrzymajSesje(lib, typSesji, tekst, liczba, flaga);
}
