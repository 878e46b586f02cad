#include "plugin/parametry.h"

#include <iterator>
#include <vector>

#include "rtl/sysutils.h"
#include "scale/dblisty.h"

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
  for (const dibal::ListaParametru& l : dibal::ListyParametrow()) {
    if (!rtl::AnsiSameText(rtl::Trim(l.klucz), k)) continue;
    if (nr < 0 || nr >= l.Ilosc()) return false;
    tekst = rtl::Trim(l.teksty[static_cast<std::size_t>(nr)]);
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
