#include "plugin/parametry.h"

#include "scale/dblisty.h"

const KSKatalog& KatalogMorvane() {
  // The list texts are the scale driver's own table, by which it also reads
  // and checks the values.
  auto lista = [](const char* klucz) { return dibal::Lista(klucz).Lista; };
  static const KSKatalog katalog({
      {101,
       {
           {"DibalPodgrupaPLU", "Skojarzona podgrupa PLU", "", pkTekst},
           {"DibalSeria", "Seria", "A", pkLista, "", lista("DibalSeria")},
           {"DibalAdres", "Adres (numer) wagi", "00", pkListaOtwarta, "", lista("DibalAdres")},
           {"DibalGrupa", "Grupa", "0", pkLiczba, "0"},
           {"DibalPort", "Złącze", "0", pkLista, "", lista("DibalPort")},
           {"DibalBaudRate", "Prędkość transmisji", "0", pkLista, "", lista("DibalBaudRate")},
           {"DibalDataBits", "Ilość bitów danych", "1", pkLista, "", lista("DibalDataBits")},
           {"DibalIPAddress", "Adres IP (TCP/IP i UDP)", "192.168.0.12", pkTekst},
           {"Pojemnosc", "Pojemność wagi", "20479", pkLiczba},
           {"PoziomCen", "Poziom cen", "0", pkLista, "", lista("PoziomCen")},
           {"DibalPluExact", "Wysyłaj tylko ze skojarzonej podgrupy", "1", pkLista, "",
            lista("DibalPluExact")},
           {"DibalAddTextsFrom",
            "Opisy wysyłaj z pola karty towaru (tylko Dibal-L i \"500 Series\")", "0", pkLista, "",
            lista("DibalAddTextsFrom")},
       }},
      {102,
       {
           {"DibalKatalogDrv", "DIBAL - Katalog sterownika \"Dibalcom\"",
            "C:\\Program Files\\Dibalcom", pkKatalog},
           {"DibalKodyKD", "DIBAL - Jako kody ważone", "1", pkLista, "", lista("DibalKodyKD")},
           {"DibalKodPocz", "DIBAL - Kod początkowy zakresu kodów krótkich", "0", pkLiczba},
           {"DibalKodKonc", "DIBAL - Kod końcowy zakresu kodów krótkich", "0", pkLiczba},
           {"DibalPlZnaki", "DIBAL - Strona kodowa polskich znaków", "0", pkLista, "",
            lista("DibalPlZnaki")},
       }},
  });
  return katalog;
}

std::vector<std::pair<std::string, std::string>> DomyslneParametry() {
  return KatalogMorvane().Domyslne();
}
