#include "plugin/parametry.h"

#include <iterator>
#include <vector>

#include "rtl/sysutils.h"

namespace {

const TParametrOpis kGrupa101[] = {
    {"DibalPodgrupaPLU", "Skojarzona podgrupa PLU", "", pkTekst, ""},
    {"DibalSeria", "Seria", "A", pkLista, ""},
    {"DibalAdres", "Adres (numer) wagi", "00", pkListaOtwarta, ""},
    {"DibalGrupa", "Grupa", "0", pkLiczba, "0"},
    {"DibalPort", "Złącze", "0", pkLista, ""},
    {"DibalBaudRate", "Prędkość transmisji", "0", pkLista, ""},
    {"DibalDataBits", "Ilość bitów danych", "1", pkLista, ""},
    {"DibalIPAddress", "Adres IP (TCP/IP i UDP)", "192.168.0.12", pkTekst, ""},
    {"Pojemnosc", "Pojemność wagi", "20479", pkLiczba, ""},
    {"PoziomCen", "Poziom cen", "0", pkLista, ""},
    {"DibalPluExact", "Wysyłaj tylko ze skojarzonej podgrupy", "1", pkLista, ""},
    {"DibalAddTextsFrom", "Opisy wysyłaj z pola karty towaru (tylko Dibal-L i \"500 Series\")",
     "0", pkLista, ""},
};

const TParametrOpis kGrupa102[] = {
    {"DibalKatalogDrv", "DIBAL - Katalog sterownika \"Dibalcom\"", "C:\\Program Files\\Dibalcom",
     pkKatalog, ""},
    {"DibalKodyKD", "DIBAL - Jako kody ważone", "1", pkLista, ""},
    {"DibalKodPocz", "DIBAL - Kod początkowy zakresu kodów krótkich", "0", pkLiczba, ""},
    {"DibalKodKonc", "DIBAL - Kod końcowy zakresu kodów krótkich", "0", pkLiczba, ""},
    {"DibalPlZnaki", "DIBAL - Strona kodowa polskich znaków", "0", pkLista, ""},
};

struct TListaParametru {
  const char* Klucz;
  std::vector<const char*> Teksty;
};

// In the order in which keys are compared.
const std::vector<TListaParametru>& Listy() {
  static const std::vector<TListaParametru> listy = {
      {"DibalSeria", {"A", "K", "M", "L", "H (500 Series)"}},
      {"DibalAdres",
       {"00", "02", "04", "06", "08", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28",
        "30"}},
      {"DibalPort",
       {"PLIK", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "UDP", "TCP/IP"}},
      {"DibalBaudRate", {"300", "600", "1200", "2400", "4800", "9600", "19200"}},
      {"DibalDataBits", {"7 bitów", "8 bitów"}},
      {"PoziomCen", {"Detaliczna", "Hurtowa", "Nocna", "Dodatkowa"}},
      {"DibalKodyKD",
       {"Krótkie z zadanego zakresu(np 123)", "Długie z prefixem 21 (np.210123\?\?\?\?\?\?\?)",
        "Długie z prefixem 22 (np.220123\?\?\?\?\?\?\?)", "Długie z prefixem 23 (np.230123\?\?\?\?\?\?\?)",
        "Długie z prefixem 24 (np.240123\?\?\?\?\?\?\?)", "Długie z prefixem 25 (np.250123\?\?\?\?\?\?\?)",
        "Długie z prefixem 26 (np.260123\?\?\?\?\?\?\?)", "Długie z prefixem 27 (np.270123\?\?\?\?\?\?\?)",
        "Długie z prefixem 28 (np.280123\?\?\?\?\?\?\?)", "Długie z prefixem 29 (np.290123\?\?\?\?\?\?\?)",
        "Długie w zależności od podgrupy"}},
      {"DibalPluExact", {"Nie", "Tak"}},
      {"DibalPlZnaki", {"Windows", "Latin II", "ASCII"}},
      {"DibalAddTextsFrom", {"(nie wysyłaj opisów)", "Opis 1", "Opis 3", "Opis 4"}},
  };
  return listy;
}

}  // namespace

const TParametrOpis* ZnajdzParametr(int grupa, int nr) {
  auto w = [nr](const TParametrOpis* tab, int n) -> const TParametrOpis* {
    return nr >= 0 && nr < n ? &tab[nr] : nullptr;
  };
  switch (grupa) {
    case 101: return w(kGrupa101, static_cast<int>(std::size(kGrupa101)));
    case 102: return w(kGrupa102, static_cast<int>(std::size(kGrupa102)));
    default: return nullptr;
  }
}

bool TekstListyParametru(const std::string& klucz, int nr, std::string& tekst) {
  tekst.clear();
  std::string k = rtl::Trim(klucz);
  if (k.empty()) return false;
  for (const TListaParametru& l : Listy()) {
    if (!rtl::AnsiSameText(rtl::Trim(l.Klucz), k)) continue;
    if (nr < 0 || nr >= static_cast<int>(l.Teksty.size())) return false;
    tekst = rtl::Trim(l.Teksty[static_cast<std::size_t>(nr)]);
    return true;
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> DomyslneParametry() {
  std::vector<std::pair<std::string, std::string>> domyslne;
  for (int grupa : {101, 102})
    for (int nr = 0; const TParametrOpis* p = ZnajdzParametr(grupa, nr); ++nr)
      domyslne.emplace_back(p->Klucz, p->Domyslna);
  return domyslne;
}
