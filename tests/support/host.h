// A recording host: answers the driver's callbacks from its fields and keeps
// every message line it receives. Its callbacks find the host by the context
// value (hostcore), so several hosts can live side by side.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "hostcore/hostcore.h"

namespace testing_support {

struct HostLine {
  int numer;  // 12 new line, 13 replaces the last line
  int rodzaj;
  std::string tekst;
  bool operator==(const HostLine&) const = default;
};

inline void PrintTo(const HostLine& l, std::ostream* os) {
  *os << "{" << l.numer << ", " << l.rodzaj << ", \"";
  for (char c : l.tekst) {
    if (c == '\x01') *os << "<01>";
    else *os << c;
  }
  *os << "\"}";
}

class FakeHost : public hostcore::Answers {
 public:
  int Kontekst() const { return Context(); }

  // The callback for a registration number: 5, 6, 11, 12, 13, 14 and 16 do
  // what the fields below say; any other number gets one that only counts.
  static void* Funkcja(int numer);
  // The numbers this host answers.
  static const std::vector<int>& Numery();

  // Callback 6: the value of a key ("" when missing); Wypelnij6, when set,
  // writes the buffer instead.
  std::map<std::string, std::string> Parametry;
  std::function<void(char* wartosc)> Wypelnij6;
  // Callback 11.
  int Info1 = 7, Info2 = 8;
  std::string InfoTekst1, InfoTekst2, Katalog;
  std::function<void(char* s1, char* s2, char* s3)> Wypelnij11;
  // Callback 14: entry i while i < size (answer 1), then answer 0.
  std::vector<std::string> Formaty;
  // Callbacks 5 and 16; PrzyZapisie, when set, runs as the host takes the
  // result over.
  int Stop = 0;
  int Zapis = 1;
  std::function<void()> PrzyZapisie;

  // What the driver did.
  std::vector<HostLine> Linie;
  std::vector<std::string> Klucze;  // keys asked for through callback 6
  std::map<int, int> Wywolania;     // calls per callback number
  std::vector<int> Urzadzenia;      // device numbers seen by callback 11

  // The window as the host shows it: callback 13 replaces the last line.
  std::vector<HostLine> Okno() const;
  // Texts of Okno(), one per line.
  std::vector<std::string> TekstyOkna() const;
  // Texts of the error lines of Okno().
  std::vector<std::string> BledyOkna() const;

  static FakeHost* Znajdz(int kontekst);

 private:
  int OnStop(int) override;
  void OnParameter(int, const char* klucz, char* wartosc) override;
  void OnDevice(int dev, int* a, int* b, char* s1, char* s2, char* s3) override;
  void OnNewLine(int, int rodzaj, const char* linia) override;
  void OnChangeLine(int, int rodzaj, const char* linia) override;
  int OnBarcode(int, int indeks, char* tekst) override;
  int OnStore(int) override;
  void OnOther() override { ++Wywolania[-1]; }
};

}  // namespace testing_support
