/*
 * Each callback first counts itself in Wywolania under its number, then records what the driver
 * passed or fills the driver's buffers from the host's fields. Lines from callbacks 12 and 13 go
 * raw into Linie, and the window is worked out from them only when a test asks for it.
 */
#include "support/host.h"

#include "framework/ksaction.h"
#include "framework/kslib.h"

namespace testing_support {

int FakeHost::OnStop(int) {
  ++Wywolania[5];
  return Stop;
}

void FakeHost::OnParameter(int, const char* klucz, char* wartosc) {
  ++Wywolania[6];
  Klucze.push_back(klucz);
  // The hook takes the buffer over completely: neither the table nor the bounded copy below runs
  // after it.
  if (Wypelnij6) {
    Wypelnij6(wartosc);
    return;
  }
  auto it = Parametry.find(klucz);
  KopiujDoBufora(wartosc, it == Parametry.end() ? "" : it->second);
}

void FakeHost::OnDevice(int dev, int* a, int* b, char* s1, char* s2, char* s3) {
  ++Wywolania[11];
  Urzadzenia.push_back(dev);
  *a = Info1;
  *b = Info2;
  if (Wypelnij11) {
    Wypelnij11(s1, s2, s3);
    return;
  }
  KopiujDoBufora(s1, InfoTekst1);
  KopiujDoBufora(s2, InfoTekst2);
  KopiujDoBufora(s3, Katalog, kHostDirBufferSize);
}

void FakeHost::OnNewLine(int, int rodzaj, const char* linia) {
  ++Wywolania[12];
  Linie.push_back({12, rodzaj, linia});
}

void FakeHost::OnChangeLine(int, int rodzaj, const char* linia) {
  ++Wywolania[13];
  Linie.push_back({13, rodzaj, linia});
}

int FakeHost::OnBarcode(int, int indeks, char* tekst) {
  ++Wywolania[14];
  // Index 2 with two formats answers 0 and leaves the driver's buffer as it was; a negative index
  // does the same.
  if (indeks < 0 || indeks >= static_cast<int>(Formaty.size())) return 0;
  KopiujDoBufora(tekst, Formaty[static_cast<std::size_t>(indeks)]);
  return 1;
}

int FakeHost::OnStore(int) {
  ++Wywolania[16];
  // Runs before Zapis is read, so the hook can still change the answer.
  if (PrzyZapisie) PrzyZapisie();
  return Zapis;
}

FakeHost* FakeHost::Znajdz(int kontekst) {
  // The cast gives null when the context belongs to an Answers object that is not a FakeHost.
  return dynamic_cast<FakeHost*>(hostcore::Answers::Find(kontekst));
}

void* FakeHost::Funkcja(int numer) {
  void* f = Function(numer);
  return f ? f : Unanswered();
}

const std::vector<int>& FakeHost::Numery() {
  static const std::vector<int> n(std::begin(kNumbers), std::end(kNumbers));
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

std::vector<std::string> FakeHost::BledyOkna() const {
  std::vector<std::string> t;
  for (const HostLine& l : Okno())
    if (l.rodzaj == rkBlad) t.push_back(l.tekst);
  return t;
}

}  // namespace testing_support
