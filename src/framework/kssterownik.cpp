/*
 * Answers the host's plain C calls either from the driver's description, fetched anew through `s`
 * in each call, or from the library object behind the `lib` handle. Queries about one device
 * create an action for that call alone and run it through Zapytanie, so a failure inside is
 * reported before the neutral answer goes back. RejestrujBiblioteke makes the handle and
 * ZwolnijBiblioteke ends it; no call may use it afterwards. The dry run's description travels as
 * numbered text properties: WlasciwoscProby writes them and OdczytajProbe reads them back, both by
 * the same PoleProby order.
 */
#include "framework/kssterownik.h"

#include <cstring>

#include "framework/ksaction.h"
#include "framework/kslib.h"
#include "rtl/exception.h"
#include "rtl/msgbox.h"
#include "rtl/sysutils.h"

namespace {

// A null handle becomes an exception here, so the trap of the calling function turns it into the
// neutral answer.
TKSLibrary& Biblioteka(void* lib) {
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
    // If the report itself throws, the exception leaves Zapytanie and the caller's own trap still
    // gives the neutral answer.
    akcja.ZglosBlad(nazwa, &e);
  } catch (...) {
    akcja.ZglosBlad(nazwa, nullptr);
  }
  return zamiast;
}

}  // namespace

std::string KSSterownik::Wlasciwosc(int nr) const {
  for (const auto& [numer, tekst] : Wlasciwosci)
    if (numer == nr) return tekst;
  // Reached only when the driver's own list lacks the number, so an entry there hides a dry run
  // field of the same number.
  return WlasciwoscProby(Proba, nr);
}

namespace {

// The fields of a dry run's description in the order of their properties.
enum PoleProby {
  // A field's position is its property number less 9001: ppFunkcjaPodgladu, at position 9, is
  // property 9010. Inserting or reordering names renumbers the fields for both writer and reader.
  ppUstawienia, ppKluczBezWysylki, ppWartoscBezWysylki, ppSkutekBezWysylki, ppKatalogProgramu,
  ppProgram, ppBlokada, ppPlikRekordow, ppKluczStronyKodowej, ppFunkcjaPodgladu,
  ppPlikPodgladu, ppZrodlaWierszy
};

// Nothing is escaped, so a key must hold neither ";" nor "=" and a value no ";" if Rozdziel is to
// give the same pairs back.
std::string Polacz(const std::vector<std::pair<std::string, std::string>>& pary) {
  std::string s;
  for (const auto& [klucz, wartosc] : pary) s += (s.empty() ? "" : ";") + klucz + "=" + wartosc;
  return s;
}

std::vector<std::pair<std::string, std::string>> Rozdziel(const std::string& s) {
  std::vector<std::pair<std::string, std::string>> pary;
  std::size_t a = 0;
  while (a < s.size()) {
    std::size_t c = s.find(';', a);
    if (c == std::string::npos) c = s.size();
    const std::string para = s.substr(a, c - a);
    // The first "=" parts key from value, so "a=1=2" gives "a" and "1=2"; a piece without "=" is
    // dropped.
    const std::size_t r = para.find('=');
    if (r != std::string::npos) pary.push_back({para.substr(0, r), para.substr(r + 1)});
    // For "a=1;b=2" the start goes 0, 4, 8, and 8 lies past the 7 characters, which ends the loop.
    a = c + 1;
  }
  return pary;
}

}  // namespace

std::string WlasciwoscProby(const KSProbaEksportu& p, int nr) {
  switch (nr - kPierwszaWlasciwoscProby) {
    case ppUstawienia: return Polacz(p.Ustawienia);
    case ppKluczBezWysylki: return p.KluczBezWysylki;
    case ppWartoscBezWysylki: return p.WartoscBezWysylki;
    case ppSkutekBezWysylki: return p.SkutekBezWysylki;
    case ppKatalogProgramu: return p.KatalogProgramu;
    case ppProgram: return p.Program;
    case ppBlokada: return p.Blokada;
    case ppPlikRekordow: return p.PlikRekordow;
    case ppKluczStronyKodowej: return p.KluczStronyKodowej;
    // A negative number means no such function and goes out as empty text, which OdczytajProbe
    // turns back into -1; function 0 stays a real one.
    case ppFunkcjaPodgladu: return p.FunkcjaPodgladu < 0 ? std::string() : std::to_string(p.FunkcjaPodgladu);
    case ppPlikPodgladu: return p.PlikPodgladu;
    case ppZrodlaWierszy: return Polacz(p.ZrodlaWierszy);
    default: return std::string();
  }
}

KSProbaEksportu OdczytajProbe(const std::function<std::string(int nr)>& wlasciwosc) {
  auto pole = [&](PoleProby p) { return wlasciwosc(kPierwszaWlasciwoscProby + p); };
  KSProbaEksportu p;
  p.Ustawienia = Rozdziel(pole(ppUstawienia));
  p.KluczBezWysylki = pole(ppKluczBezWysylki);
  p.WartoscBezWysylki = pole(ppWartoscBezWysylki);
  p.SkutekBezWysylki = pole(ppSkutekBezWysylki);
  p.KatalogProgramu = pole(ppKatalogProgramu);
  p.Program = pole(ppProgram);
  p.Blokada = pole(ppBlokada);
  p.PlikRekordow = pole(ppPlikRekordow);
  p.KluczStronyKodowej = pole(ppKluczStronyKodowej);
  p.FunkcjaPodgladu = rtl::StrToIntDef(pole(ppFunkcjaPodgladu), -1);
  p.PlikPodgladu = pole(ppPlikPodgladu);
  p.ZrodlaWierszy = Rozdziel(pole(ppZrodlaWierszy));
  return p;
}

namespace hvx {

int TypBiblioteki(KSOpisSterownika s) noexcept {
  try {
    return s().TypBiblioteki;
  } catch (...) {
    return 1;
  }
}

void Wlasciwosci(KSOpisSterownika s, char* tekst, int nr) noexcept {
  try {
    KopiujDoBufora(tekst, rtl::Trim(s().Wlasciwosc(nr)));
  } catch (...) {
    if (tekst) tekst[0] = 0;
  }
}

void WlasciwosciUrzadzenia(void* lib, int urzadzenie, char* tekst, int nr) noexcept {
  try {
    std::string wynik;
    {
      // The inner block destroys the action before the host's buffer is filled; only the text
      // outlives it.
      std::unique_ptr<TKSActionBase> akcja = Biblioteka(lib).UtworzAkcje(urzadzenie);
      wynik = Zapytanie(*akcja, "właściwości urządzenia", std::string(),
                        [&] { return rtl::Trim(akcja->WlasciwoscUrzadzenia(nr)); });
    }
    KopiujDoBufora(tekst, wynik);
  } catch (...) {
    if (tekst) tekst[0] = 0;
  }
}

void* RejestrujBiblioteke(KSOpisSterownika s, int kontekst, std::uintptr_t oknoGlowne) noexcept {
  try {
    std::unique_ptr<TKSLibrary> lib = s().UtworzBiblioteke(kontekst);
    // The library keeps a pointer, not a copy, so the description must outlive it. A catalogue the
    // library has already set for itself stays.
    if (lib && !lib->KatalogParametrow) lib->KatalogParametrow = &s().Katalog;
    // Trapped apart, so that a failure over the window does not cost the host its library.
    try {
      rtl::SetApplicationWindow(oknoGlowne);
    } catch (...) {
    }
    // Ownership passes to the host as a TKSLibrary pointer, the very type ZwolnijBiblioteke casts
    // back to before deleting.
    return lib.release();
  } catch (...) {
    return nullptr;
  }
}

void RejestrujCallback(void* lib, void* funkcja, int numer) noexcept {
  try {
    Biblioteka(lib).RejestrujCallback(numer, funkcja);
  } catch (...) {
  }
}

void ZwolnijBiblioteke(void* lib) noexcept {
  try {
    // A null handle is simply a delete of null, which does nothing, so Biblioteka's check is not
    // needed.
    delete static_cast<TKSLibrary*>(lib);
  } catch (...) {
  }
}

int Parametr(KSOpisSterownika s, int grupa, int nr, char* klucz, char* etykieta,
             char* domyslna, char* tekst4, char* tekst5, int* liczba) noexcept {
  try {
    return s().Katalog.Parametr(grupa, nr, klucz, etykieta, domyslna, tekst4, tekst5, liczba);
  } catch (...) {
    return 0;
  }
}

int TekstListyParametru(KSOpisSterownika s, const char* klucz, int nr, char* tekst) noexcept {
  try {
    return s().Katalog.TekstListyParametru(klucz, nr, tekst);
  } catch (...) {
    return 0;
  }
}

int SerKasJakSzukacParagonu(void* lib, int urzadzenie, int a, int b, int c) noexcept {
  try {
    std::unique_ptr<TKSActionBase> akcja = Biblioteka(lib).UtworzAkcje(urzadzenie);
    // Failures from here on are reported through the action; one while creating it has no action
    // to report to and just answers 0.
    return Zapytanie(*akcja, "jak szukać paragonu", 0,
                     [&] { return akcja->JakSzukacParagonu(a, b, c) ? 1 : 0; });
  } catch (...) {
    return 0;
  }
}

int SerKasOpisOkna(KSOpisSterownika s, char* tekst, int nrOkna) noexcept {
  try {
    const std::vector<std::string>& okna = s().Okna;
    bool jest = nrOkna >= 0 && nrOkna < static_cast<int>(okna.size());
    // A window number out of range still writes an empty title, so the host does not read an
    // earlier one.
    KopiujDoBufora(tekst,
                   jest ? rtl::Trim(okna[static_cast<std::size_t>(nrOkna)]) : std::string());
    return jest ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int SerKasPokazOkno(void* lib, int urzadzenie, int nrOkna, int flaga, int* wynik,
                    char* tekst) noexcept {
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

void SerKasNazwaZasobuDzielonego(void* lib, int urzadzenie, char* tekst) noexcept {
  try {
    // Emptied first, so the host finds no old name if the handle is null or the action cannot be
    // made.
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

void SerKasPodtrzymajSesje(void* lib, int* typSesji, char* tekst, int liczba, int flaga) noexcept {
  try {
    TKSLibrary& biblioteka = Biblioteka(lib);
    // The length is bounded by kHostTextMax, so a text without a terminator is not read beyond
    // that; a null one counts as empty.
    std::string t = tekst ? std::string(tekst, strnlen(tekst, kHostTextMax)) : std::string();
    // Must come before the session is kept up: if it throws, PodtrzymajSesje is not called and the
    // host's text stays as it was.
    biblioteka.SprawdzTypSesji(typSesji ? *typSesji : 0, t);
    biblioteka.PodtrzymajSesje(typSesji, t, liczba, flaga != 0);
    KopiujDoBufora(tekst, t);
  } catch (...) {
  }
}

}  // namespace hvx
