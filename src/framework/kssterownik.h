// What a driver tells the host about itself, and the work of the 14 exported
// HVXDLL functions for such a driver: each traps every failure and gives the
// host its neutral answer instead. A driver describes itself once by
// defining Sterownik(); its 14 exports (the framework's exports source) hand
// every call to the functions below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/kskatalog.h"
#include "framework/kslib.h"

// What a dry run of the export (hostsim check) needs of a driver beyond its
// catalogue, whose folder parameters it redirects to scratch copies by
// itself. An empty field: the driver has no such thing.
struct KSProbaEksportu {
  // Parameter values the trial export takes in place of the settings', so
  // that nothing leaves for the device.
  std::vector<std::pair<std::string, std::string>> Ustawienia = {};
  // The setting under which the real export sends nothing to the device
  // either, and what that means for the user (a warning of the dry run).
  std::string KluczBezWysylki = {}, WartoscBezWysylki = {}, SkutekBezWysylki = {};
  // The folder parameter of the device's program, the program's file there
  // (not needed when nothing is sent) and the lock file an export holds open.
  std::string KatalogProgramu = {}, Program = {}, Blokada = {};
  // The record file the export writes in that folder, and the parameter of
  // the code page of its Polish letters.
  std::string PlikRekordow = {}, KluczStronyKodowej = {};
  // The extra function that writes a file for the device's program, that
  // file in the program's folder, and the parameters each of its lines
  // comes from, by the line's first two characters.
  int FunkcjaPodgladu = -1;
  std::string PlikPodgladu = {};
  std::vector<std::pair<std::string, std::string>> ZrodlaWierszy = {};
};

// The description's way to a dry run: its fields as library properties from
// kPierwszaWlasciwoscProby on, which no host asks (lists as "klucz=wartość"
// joined by ";"), and back.
constexpr int kPierwszaWlasciwoscProby = 9001;
std::string WlasciwoscProby(const KSProbaEksportu& proba, int nr);
KSProbaEksportu OdczytajProbe(const std::function<std::string(int nr)>& wlasciwosc);

struct KSSterownik {
  int TypBiblioteki;                                // 2 for a scale, as the host numbers them
  std::vector<std::pair<int, std::string>> Wlasciwosci;  // library properties; others ""
  std::vector<std::string> Okna;                    // titles of the extra windows 0, 1, ...
  KSKatalog Katalog;                                // the parameter catalogue
  // The driver's library object for the host's context value.
  std::function<std::unique_ptr<TKSLibrary>(int kontekst)> UtworzBiblioteke;
  KSProbaEksportu Proba = {};                       // what a dry run of the export needs

  // Library property `nr`, untrimmed; "" when the driver has none. The dry
  // run's description answers from kPierwszaWlasciwoscProby on.
  std::string Wlasciwosc(int nr) const;
};

// A description's UtworzBiblioteke for a library class made from the context
// value alone: KSNowaBiblioteka<TKSBibliotekaAkcji<MojaAkcja>>.
template <class Biblioteka>
std::unique_ptr<TKSLibrary> KSNowaBiblioteka(int kontekst) {
  return std::make_unique<Biblioteka>(kontekst);
}

// The driver's description; every driver defines it once.
const KSSterownik& Sterownik();
// How the exports reach the description: called inside their traps, so even
// a description that cannot be made gives the host its neutral answers.
using KSOpisSterownika = const KSSterownik& (*)();

// The exported functions' work; `lib` is the handle HVXDLLRejestrujBiblioteke
// gave the host. SerKasOperacja (framework/ksaction.h) is the fourteenth.
namespace hvx {
int TypBiblioteki(KSOpisSterownika s) noexcept;
void Wlasciwosci(KSOpisSterownika s, char* tekst, int nr) noexcept;
void WlasciwosciUrzadzenia(void* lib, int urzadzenie, char* tekst, int nr) noexcept;
void* RejestrujBiblioteke(KSOpisSterownika s, int kontekst, std::uintptr_t oknoGlowne) noexcept;
void RejestrujCallback(void* lib, void* funkcja, int numer) noexcept;
void ZwolnijBiblioteke(void* lib) noexcept;
int Parametr(KSOpisSterownika s, int grupa, int nr, char* klucz, char* etykieta,
             char* domyslna, char* tekst4, char* tekst5, int* liczba) noexcept;
int TekstListyParametru(KSOpisSterownika s, const char* klucz, int nr, char* tekst) noexcept;
int SerKasJakSzukacParagonu(void* lib, int urzadzenie, int a, int b, int c) noexcept;
int SerKasOpisOkna(KSOpisSterownika s, char* tekst, int nrOkna) noexcept;
int SerKasPokazOkno(void* lib, int urzadzenie, int nrOkna, int flaga, int* wynik,
                    char* tekst) noexcept;
void SerKasNazwaZasobuDzielonego(void* lib, int urzadzenie, char* tekst) noexcept;
void SerKasPodtrzymajSesje(void* lib, int* typSesji, char* tekst, int liczba, int flaga) noexcept;
}  // namespace hvx
