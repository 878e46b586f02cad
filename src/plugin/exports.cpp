// The exported functions. Placeholder answers until the library object exists.
#include "plugin/hvxdll.h"

HVX_EXPORT int HVX_STDCALL HVXDLLTypBiblioteki() { return 2; }
HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosci(char* tekst, int) { if (tekst) tekst[0] = 0; }
HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosciUrzadzenia(HVXHandle, int, char* tekst, int) {
  if (tekst) tekst[0] = 0;
}
HVX_EXPORT HVXHandle HVX_STDCALL HVXDLLRejestrujBiblioteke(int, int, int, std::uintptr_t) {
  return nullptr;
}
HVX_EXPORT void HVX_STDCALL HVXDLLRejestrujCallback(HVXHandle, HVXCallback, int) {}
HVX_EXPORT void HVX_STDCALL HVXDLLZwolnijBiblioteke(HVXHandle) {}
HVX_EXPORT int HVX_STDCALL HVXDLLParametr(int, int, char*, char*, char*, char*, char*, int*) {
  return 0;
}
HVX_EXPORT int HVX_STDCALL HVXDLLTekstListyParametru(const char*, int, char*) { return 0; }
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasJakSzukacParagonu(HVXHandle, int, int, int, int) {
  return 0;
}
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOpisOkna(char*, int) { return 0; }
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasPokazOkno(HVXHandle, int, int, int, int*, char*) {
  return 0;
}
HVX_EXPORT void HVX_STDCALL HVXDLLSerKasNazwaZasobuDzielonego(HVXHandle, int, char*) {}
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOperacja(HVXHandle, int, int*, char*, int, int) {
  return 0;
}
HVX_EXPORT void HVX_STDCALL HVXDLLSerKasPodtrzymajSesje(HVXHandle, int*, char*, int, int) {}
