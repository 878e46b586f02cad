// An example driver on the Morvane framework: it writes the goods of the
// host's export into towary.csv and tells the host that they were sent.
#include <cstdio>
#include <memory>
#include <string>

#include "exchange/ksexpbuf.h"
#include "framework/ksaction.h"
#include "framework/kssterownik.h"
#include "rtl/sysutils.h"

namespace {

// The separators of the catalogue's list CsvSeparator, by position.
constexpr char kSeparatory[] = {';', ',', '\t'};

class CsvAkcja : public KSAction {
 public:
  using KSAction::KSAction;

  std::string NazwaZasobu() override { return Folder() + "towary.csv"; }

  void WykonajOperacje(HHVXDLLSRODOWISKO& srodowisko, int kod, int param) override {
    if (kod != -2 && kod != -5) return KSAction::WykonajOperacje(srodowisko, kod, param);
    // A position of the catalogue's list, checked there.
    const int s = CzytajPozycjeListy("CsvSeparator");
    KSExpBuf bufor(this);  // shows its progress in our window
    bufor.ReadFromFile(PlikEksportu(), false, -1);
    RozpocznijEtap("Zapis pliku towary.csv", etLicznik, bufor.IloscTowarow);
    std::string csv;
    KSTowRec t;
    for (int i = 0; i < bufor.IloscTowarow; ++i) {
      SprawdzPrzerwanie();
      bufor.CzytajRec(i, &t);
      if (rtl::Trim(t.nazwa).empty()) {  // refused: stays unsent for the host
        DodajOdrzucony(t.kod, "towar bez nazwy, PLU " + std::to_string(t.plu), t.status);
        continue;
      }
      if (t.status != stUsu) csv += Linia(t, kSeparatory[s]);  // deleted: not in the file
      bufor.SetTrOk(i, true);
      UstawPozycje(i + 1);
    }
    Narzedzia.BufToFileEx(csv, NazwaZasobu(), Folder() + "towary.tmp", false);
    UstawTrybEtapu(etOK);
    PodsumowanieOdrzuconych();
    bufor.ZapiszWynikEksp(PlikWyniku());
    ZapiszWynikDoBazy();
  }

 private:
  // CsvKatalog with a path delimiter at its end, or the exchange directory.
  std::string Folder() { return CzytajKatalog("CsvKatalog"); }

  // PLU, barcode, name and retail price (the export file's grosze as zloty).
  static std::string Linia(const KSTowRec& t, char sep) {
    auto pole = [sep](const std::string& v) {
      if (v.find_first_of(std::string(1, sep) + "\"\r\n") == std::string::npos) return v;
      std::string q = "\"";
      for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      return q + "\"";
    };
    char cena[64];
    std::snprintf(cena, sizeof cena, "%.2Lf", t.cena / 100);
    return std::to_string(t.plu) + sep + pole(t.kod) + sep + pole(t.nazwa) + sep + cena + "\r\n";
  }
};

}  // namespace

const KSSterownik& Sterownik() {
  static const KSSterownik sterownik{
      .TypBiblioteki = 2,
      .Wlasciwosci = {{1, "CSV"}, {2, "TowaryCsv"}, {3, "Towary do pliku towary.csv"}},
      .Okna = {},
      .Katalog = KSKatalog({{101,
                             {{"CsvKatalog", "Katalog pliku towary.csv", "", pkKatalog},
                              {"CsvSeparator", "Separator pól", "0", pkLista, "",
                               {"Średnik", "Przecinek", "Tabulator"}}}}}),
      .UtworzBiblioteke = KSNowaBiblioteka<TKSBibliotekaAkcji<CsvAkcja>>,
  };
  return sterownik;
}
