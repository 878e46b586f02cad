// The 14 functions through which the host drives the driver.
//
// What holds for all of them:
// - Each is exported undecorated with the stdcall convention and runs on the
//   caller's thread; the host calls them one at a time, and a call is done
//   when it returns (the goods export blocks that thread until the device is
//   done). The driver starts no thread of its own and never calls the host
//   outside a call of the host's.
// - Every text the driver writes goes into a buffer the host owns: at most
//   300 characters and always a zero at index 300, so each `tekst` (and the
//   other text outputs) needs room for 301 bytes. Texts are code page 1250.
// - No exception leaves a function: on failure each gives the answer its
//   comment names.
// - `lib` is the handle HVXDLLRejestrujBiblioteke returned: the host owns it
//   from that call until it passes it to HVXDLLZwolnijBiblioteke, and must
//   not use it afterwards. Nothing else outlives a call: each device call
//   (those taking `urzadzenie`) makes an operation object, asks the host for
//   the device description (callback 11) and destroys it before returning.
#pragma once

#include <cstdint>

#include "platform/abi.h"

using HVXHandle = void*;
using HVXCallback = void*;

// The host's driver family (2: scales). Needs no handle. Answers 1 on failure.
HVX_EXPORT int HVX_STDCALL HVXDLLTypBiblioteki();

// Library property `nr` (1 the device name, 2 the driver's identifier, 3 its
// description...), trimmed, into `tekst` (301 bytes); "" for a number the
// driver does not have. Needs no handle. On failure `tekst` is "".
HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosci(char* tekst, int nr);

// Device property `nr` of device `urzadzenie`, trimmed, into `tekst` (301
// bytes); "" for a number the driver does not have. On failure `tekst` is ""
// (a failure of the driver's own answer is also shown as error lines).
HVX_EXPORT void HVX_STDCALL HVXDLLWlasciwosciUrzadzenia(HVXHandle lib, int urzadzenie, char* tekst,
                                                         int nr);

// Makes the library object for `kontekst`, the value the driver hands back as
// the first argument of every callback, and makes `oknoGlowne` (the host's
// main window) the owner of its message boxes. The two middle arguments are
// not read. Call once; the handle is the host's until HVXDLLZwolnijBiblioteke.
// Null when the object cannot be made.
HVX_EXPORT HVXHandle HVX_STDCALL HVXDLLRejestrujBiblioteke(int kontekst, int, int,
                                                           std::uintptr_t oknoGlowne);

// Stores the stdcall function `funkcja` as callback `numer` of `lib` (null
// empties it; a later one replaces it; a number without a slot is ignored).
// Register before the first device call. On failure the registration is lost.
HVX_EXPORT void HVX_STDCALL HVXDLLRejestrujCallback(HVXHandle lib, HVXCallback funkcja, int numer);

// Destroys the library object; the handle is invalid afterwards. Null does
// nothing. Never fails.
HVX_EXPORT void HVX_STDCALL HVXDLLZwolnijBiblioteke(HVXHandle lib);

// Parameter `nr` (from 0) of catalogue group `grupa`: its key, caption,
// default and two further texts into the five buffers (301 bytes each), its
// list's length into `liczba` (may be null); answers its kind, 0 when the
// group has no such parameter, so the host reads a group until 0. Needs no
// handle. Answers 0 on failure.
HVX_EXPORT int HVX_STDCALL HVXDLLParametr(int grupa, int nr, char* klucz, char* etykieta,
                                          char* domyslna, char* tekst4, char* tekst5, int* liczba);

// Text `nr` (from 0) of the list of parameter `klucz` (found trimmed and
// without regard to case) into `tekst` (301 bytes): answers 1, or 0 when
// there is no such text. Needs no handle. Answers 0 on failure.
HVX_EXPORT int HVX_STDCALL HVXDLLTekstListyParametru(const char* klucz, int nr, char* tekst);

// How the host should look for a receipt, from the three values: 0 or 1.
// Answers 0 on failure (shown as error lines).
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasJakSzukacParagonu(HVXHandle lib, int urzadzenie, int a,
                                                         int b, int c);

// Title of extra window `nrOkna`, trimmed, into `tekst` (301 bytes): answers
// 1 when the window exists, else 0 with `tekst` "". Needs no handle. Answers
// 0 on failure.
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOpisOkna(char* tekst, int nrOkna);

// Shows extra window `nrOkna` of device `urzadzenie`; what it writes into
// `wynik` and `tekst` and answers is the driver's own (TKSLibrary::PokazOkno,
// which answers 0 and writes nothing unless the driver replaces it); a
// driver keeps to the host's 301 bytes. Answers 0 on failure (shown as error
// lines).
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasPokazOkno(HVXHandle lib, int urzadzenie, int nrOkna,
                                                 int flaga, int* wynik, char* tekst);

// Name of the resource device `urzadzenie` shares with others (a port, a
// file...), not trimmed, into `tekst` (301 bytes). `tekst` is "" on failure
// (shown as error lines).
HVX_EXPORT void HVX_STDCALL HVXDLLSerKasNazwaZasobuDzielonego(HVXHandle lib, int urzadzenie,
                                                              char* tekst);

// Runs operation `kod` of device `urzadzenie` (-1 connection test, -2 goods
// export, -5 automatic goods export, -8 extra function `param`, ...) with
// the host's session `*typSesji` and its text `tekst` (301 bytes, in and
// out). Answers 0 when the call has ended and its outcome, success or
// failure, is in the host's message window (an operation's failure never
// changes that answer); 1 when the session type is not 0, after a waiting
// line and a pause of one second, with `tekst` left as it was. A failure
// outside the operation shows a message box and answers 0.
HVX_EXPORT int HVX_STDCALL HVXDLLSerKasOperacja(HVXHandle lib, int urzadzenie, int* typSesji,
                                                char* tekst, int kod, int param);

// Keeps the host's session `*typSesji` alive with its text `tekst` (301
// bytes, in and out); the framework's keep-alive gives the host its text
// back. On failure `tekst` is left as it was.
HVX_EXPORT void HVX_STDCALL HVXDLLSerKasPodtrzymajSesje(HVXHandle lib, int* typSesji, char* tekst,
                                                        int, int flaga);
