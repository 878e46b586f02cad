/*
 * Reaches the host through function pointers that it registers by number. RejestrujCallback keeps
 * a pointer in a slot of Callbacki; a wrapper later finds it by the same number, casts it to the
 * signature of that callback and calls it with Kontekst first. Texts come back in stack buffers,
 * emptied before the call and cut at their last index after it. A wrapper used before its callback
 * is registered makes no call and gives its fallback answer.
 */
#include "framework/kslib.h"

#include <cstring>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

void KopiujDoBufora(char* bufor, const std::string& text, std::size_t rozmiar) {
  if (!bufor || rozmiar == 0) return;
  // With 301 bytes, a text of 400 characters is cut to 300 and both zeros fall on index 300; a
  // text of 5 gets them at 5 and 300. The check for 0 above keeps rozmiar - 1 from wrapping.
  std::size_t n = text.size() < rozmiar - 1 ? text.size() : rozmiar - 1;
  std::memcpy(bufor, text.data(), n);
  bufor[n] = 0;
  bufor[rozmiar - 1] = 0;
}

namespace {

// The text of a library buffer after a callback: cut at its last index.
std::string TekstBufora(char* bufor, std::size_t rozmiar) {
  // A callback may fill the buffer to its end; without this zero the string constructor would read
  // past it.
  bufor[rozmiar - 1] = 0;
  return std::string(bufor);
}

}  // namespace

int TKSLibrary::IndeksSlotu(int numer) {
  // The numbers are not sorted (32 has slot 7, 16 has slot 8), so the search is linear.
  for (int i = 0; i < kLiczbaSlotow; ++i)
    if (kNumerySlotow[i] == numer) return i;
  return -1;
}

TKSLibrary::TKSLibrary(int kontekst) : Kontekst(kontekst) {
  for (void*& c : Callbacki) c = nullptr;
}

TKSLibrary::~TKSLibrary() = default;

int TKSLibrary::PokazOkno(TKSActionBase&, int, bool, int*, char*) { return 0; }

void TKSLibrary::SprawdzTypSesji(int typ, const std::string&) {
  if (typ != 0) throw rtl::Exception("Niezgodny typ sesji w sterowniku");
}

void TKSLibrary::PodtrzymajSesje(int*, std::string&, int, bool) {}

void TKSLibrary::RejestrujCallback(int numer, void* funkcja) {
  int i = IndeksSlotu(numer);
  if (i >= 0) Callbacki[i] = funkcja;
}

void* TKSLibrary::Callback(int numer) const {
  int i = IndeksSlotu(numer);
  return i >= 0 ? Callbacki[i] : nullptr;
}

bool TKSLibrary::Przerwij(int urzadzenie) const {
  auto f = Slot<TKSCallbackPrzerwij>(cbPrzerwij);
  if (!f) return true;
  return f(Kontekst, urzadzenie) != 0;
}

std::string TKSLibrary::Parametr(int urzadzenie, const std::string& klucz) const {
  auto f = Slot<TKSCallbackParametr>(cbParametr);
  if (!f) return std::string();
  std::string k = rtl::Trim(klucz);
  char wartosc[kHostBufferSize];
  // Gives an empty value when the callback writes nothing.
  wartosc[0] = 0;
  f(Kontekst, urzadzenie, k.c_str(), wartosc);
  return TekstBufora(wartosc, sizeof wartosc);
}

void TKSLibrary::OpisUrzadzenia(int urzadzenie, int& liczba1, int& liczba2, std::string& tekst1,
                                std::string& tekst2, std::string& katalog) const {
  tekst1.clear();
  tekst2.clear();
  katalog.clear();
  auto f = Slot<TKSCallbackInfo>(cbOpisUrzadzenia);
  if (!f) return;
  char s1[kHostBufferSize], s2[kHostBufferSize], s3[kHostDirBufferSize];
  s1[0] = s2[0] = s3[0] = 0;
  f(Kontekst, urzadzenie, &liczba1, &liczba2, s1, s2, s3);
  tekst1 = TekstBufora(s1, sizeof s1);
  tekst2 = TekstBufora(s2, sizeof s2);
  katalog = TekstBufora(s3, sizeof s3);
}

void TKSLibrary::NowaLinia(int urzadzenie, int rodzaj, const std::string& linia) const {
  if (auto f = Slot<TKSCallbackLinia>(cbNowaLinia))
    f(Kontekst, urzadzenie, rodzaj, linia.c_str());
}

void TKSLibrary::ZmienLinie(int urzadzenie, int rodzaj, const std::string& linia) const {
  if (auto f = Slot<TKSCallbackLinia>(cbZmienLinie))
    f(Kontekst, urzadzenie, rodzaj, linia.c_str());
}

void TKSLibrary::FormatyKodow(int urzadzenie, rtl::TStringList& lista) const {
  lista.Clear();
  auto f = Slot<TKSCallbackFormat>(cbFormatKodu);
  if (!f) return;
  char tekst[kHostBufferSize];
  for (int indeks = 0;; ++indeks) {
    tekst[0] = 0;
    // The loop has no limit of its own: this answer or a blank text ends it.
    if (f(Kontekst, urzadzenie, indeks, tekst) == 0) return;
    std::string s = rtl::Trim(TekstBufora(tekst, sizeof tekst));
    if (s.empty()) return;
    lista.Add(s);
  }
}

bool TKSLibrary::ZapiszWynik(int urzadzenie) const {
  auto f = Slot<TKSCallbackZapisz>(cbZapiszWynik);
  return f && f(Kontekst, urzadzenie) != 0;
}
