#include "support/host.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/abi.h"

namespace testing_support {

namespace {

std::mutex g_mutex;
std::map<int, FakeHost*>& Hosty() {
  static std::map<int, FakeHost*> h;
  return h;
}
int g_next = 1000;

FakeHost& Host(int ctx) {
  FakeHost* h = FakeHost::Znajdz(ctx);
  if (!h) std::abort();  // a callback with a context nobody registered
  return *h;
}

void Kopiuj(char* bufor, std::size_t rozmiar, const std::string& s) {
  std::size_t n = s.size() < rozmiar - 1 ? s.size() : rozmiar - 1;
  std::memcpy(bufor, s.data(), n);
  bufor[n] = 0;
}

int HVX_STDCALL Cb5(int ctx, int) {
  FakeHost& h = Host(ctx);
  ++h.Wywolania[5];
  return h.Stop;
}

void HVX_STDCALL Cb6(int ctx, int, const char* klucz, char* wartosc) {
  FakeHost& h = Host(ctx);
  ++h.Wywolania[6];
  h.Klucze.push_back(klucz);
  if (h.Wypelnij6) {
    h.Wypelnij6(wartosc);
    return;
  }
  auto it = h.Parametry.find(klucz);
  Kopiuj(wartosc, 301, it == h.Parametry.end() ? "" : it->second);
}

void HVX_STDCALL Cb11(int ctx, int dev, int* a, int* b, char* s1, char* s2, char* s3) {
  FakeHost& h = Host(ctx);
  ++h.Wywolania[11];
  h.Urzadzenia.push_back(dev);
  *a = h.Info1;
  *b = h.Info2;
  if (h.Wypelnij11) {
    h.Wypelnij11(s1, s2, s3);
    return;
  }
  Kopiuj(s1, 301, h.InfoTekst1);
  Kopiuj(s2, 301, h.InfoTekst2);
  Kopiuj(s3, 261, h.Katalog);
}

void HVX_STDCALL Cb12(int ctx, int, int rodzaj, const char* linia) {
  FakeHost& h = Host(ctx);
  ++h.Wywolania[12];
  h.Linie.push_back({12, rodzaj, linia});
}

void HVX_STDCALL Cb13(int ctx, int, int rodzaj, const char* linia) {
  FakeHost& h = Host(ctx);
  ++h.Wywolania[13];
  h.Linie.push_back({13, rodzaj, linia});
}

int HVX_STDCALL Cb14(int ctx, int, int indeks, char* tekst) {
  FakeHost& h = Host(ctx);
  ++h.Wywolania[14];
  if (indeks < 0 || indeks >= static_cast<int>(h.Formaty.size())) return 0;
  Kopiuj(tekst, 301, h.Formaty[static_cast<std::size_t>(indeks)]);
  return 1;
}

int HVX_STDCALL Cb16(int ctx, int) {
  FakeHost& h = Host(ctx);
  ++h.Wywolania[16];
  if (h.PrzyZapisie) h.PrzyZapisie();
  return h.Zapis;
}

int HVX_STDCALL CbInny(int ctx, int) {
  ++Host(ctx).Wywolania[-1];
  return 0;
}

}  // namespace

FakeHost::FakeHost() {
  std::lock_guard<std::mutex> lock(g_mutex);
  kontekst_ = g_next++;
  Hosty()[kontekst_] = this;
}

FakeHost::~FakeHost() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Hosty().erase(kontekst_);
}

FakeHost* FakeHost::Znajdz(int kontekst) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Hosty().find(kontekst);
  return it == Hosty().end() ? nullptr : it->second;
}

void* FakeHost::Funkcja(int numer) {
  switch (numer) {
    case 5: return reinterpret_cast<void*>(&Cb5);
    case 6: return reinterpret_cast<void*>(&Cb6);
    case 11: return reinterpret_cast<void*>(&Cb11);
    case 12: return reinterpret_cast<void*>(&Cb12);
    case 13: return reinterpret_cast<void*>(&Cb13);
    case 14: return reinterpret_cast<void*>(&Cb14);
    case 16: return reinterpret_cast<void*>(&Cb16);
    default: return reinterpret_cast<void*>(&CbInny);
  }
}

const std::vector<int>& FakeHost::Numery() {
  static const std::vector<int> n = {5, 6, 11, 12, 13, 14, 16};
  return n;
}

std::vector<HostLine> FakeHost::Okno() const {
  std::vector<HostLine> okno;
  for (const HostLine& l : Linie) {
    if (l.numer == 13 && !okno.empty()) okno.back() = l;
    else okno.push_back(l);
  }
  return okno;
}

std::vector<std::string> FakeHost::TekstyOkna() const {
  std::vector<std::string> t;
  for (const HostLine& l : Okno()) t.push_back(l.tekst);
  return t;
}

}  // namespace testing_support
