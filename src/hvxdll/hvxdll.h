// The 14 functions through which the host drives the driver.
#pragma once

#include <cstdint>

#include "platform/abi.h"

using HVXHandle = void*;
using HVXCallback = void*;

HVX_EXPORT int HVX_STDCALL HVXDLLTypBiblioteki();
HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosci(char* tekst, int nr);
HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosciUrzadzenia(HVXHandle lib, int urzadzenie, char* tekst,
                                                         int nr);
HVX_EXPORT HVXHandle HVX_STDCALL HVXDLLRejestrujBiblioteke(int kontekst, int, int,
                                                           std::uintptr_t oknoGlowne);
HVX_EXPORT void HVX_STDCALL HVXDLLRejestrujCallback(HVXHandle lib, HVXCallback funkcja, int numer);
HVX_EXPORT void HVX_STDCALL HVXDLLZwolnijBiblioteke(HVXHandle lib);
HVX_EXPORT int HVX_STDCALL HVXDLLParametr(int grupa, int nr, char* klucz, char* etykieta,
                                          char* domyslna, char* tekst4, char* tekst5, int* liczba);
HVX_EXPORT int HVX_STDCALL HVXDLLTekstListyParametru(const char* klucz, int nr, char* tekst);
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasJakSzukacParagonu(HVXHandle lib, int urzadzenie, int a,
                                                         int b, int c);
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOpisOkna(char* tekst, int nrOkna);
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasPokazOkno(HVXHandle lib, int urzadzenie, int nrOkna,
                                                 int flaga, int* wynik, char* tekst);
HVX_EXPORT void HVX_STDCALL HVXDLLSerKasNazwaZasobuDzielonego(HVXHandle lib, int urzadzenie,
                                                              char* tekst);
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOperacja(HVXHandle lib, int urzadzenie, int* typSesji,
                                                char* tekst, int kod, int param);
HVX_EXPORT void HVX_STDCALL HVXDLLSerKasPodtrzymajSesje(HVXHandle lib, int* typSesji, char* tekst,
                                                        int, int flaga);
