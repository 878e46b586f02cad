#include "plugin/parametry.h"

const KSKatalog& KatalogMorvane() {
  static const KSKatalog katalog({
      {101,
       {
           {"DibalPodgrupaPLU", "Skojarzona podgrupa PLU", "", pkTekst},
           {"DibalSeria", "Seria", "A", pkLista, "", {"A", "K", "M", "L", "H (500 Series)"}},
           {"DibalAdres", "Adres (numer) wagi", "00", pkListaOtwarta, "",
            {"00", "02", "04", "06", "08", "10", "12", "14", "16", "18", "20", "22", "24", "26",
             "28", "30"}},
           {"DibalGrupa", "Grupa", "0", pkLiczba, "0"},
           {"DibalPort", "Złącze", "0", pkLista, "",
            {"PLIK", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "UDP",
             "TCP/IP"}},
           {"DibalBaudRate", "Prędkość transmisji", "0", pkLista, "",
            {"300", "600", "1200", "2400", "4800", "9600", "19200"}},
           {"DibalDataBits", "Ilość bitów danych", "1", pkLista, "", {"7 bitów", "8 bitów"}},
           {"DibalIPAddress", "Adres IP (TCP/IP i UDP)", "192.168.0.12", pkTekst},
           {"Pojemnosc", "Pojemność wagi", "20479", pkLiczba},
           {"PoziomCen", "Poziom cen", "0", pkLista, "",
            {"Detaliczna", "Hurtowa", "Nocna", "Dodatkowa"}},
           {"DibalPluExact", "Wysyłaj tylko ze skojarzonej podgrupy", "1", pkLista, "",
            {"Nie", "Tak"}},
           {"DibalAddTextsFrom",
            "Opisy wysyłaj z pola karty towaru (tylko Dibal-L i \"500 Series\")", "0", pkLista, "",
            {"(nie wysyłaj opisów)", "Opis 1", "Opis 3", "Opis 4"}},
       }},
      {102,
       {
           {"DibalKatalogDrv", "DIBAL - Katalog sterownika \"Dibalcom\"",
            "C:\\Program Files\\Dibalcom", pkKatalog},
           {"DibalKodyKD", "DIBAL - Jako kody ważone", "1", pkLista, "",
            {"Krótkie z zadanego zakresu(np 123)", "Długie z prefixem 21 (np.210123\?\?\?\?\?\?\?)",
             "Długie z prefixem 22 (np.220123\?\?\?\?\?\?\?)",
             "Długie z prefixem 23 (np.230123\?\?\?\?\?\?\?)",
             "Długie z prefixem 24 (np.240123\?\?\?\?\?\?\?)",
             "Długie z prefixem 25 (np.250123\?\?\?\?\?\?\?)",
             "Długie z prefixem 26 (np.260123\?\?\?\?\?\?\?)",
             "Długie z prefixem 27 (np.270123\?\?\?\?\?\?\?)",
             "Długie z prefixem 28 (np.280123\?\?\?\?\?\?\?)",
             "Długie z prefixem 29 (np.290123\?\?\?\?\?\?\?)", "Długie w zależności od podgrupy"}},
           {"DibalKodPocz", "DIBAL - Kod początkowy zakresu kodów krótkich", "0", pkLiczba},
           {"DibalKodKonc", "DIBAL - Kod końcowy zakresu kodów krótkich", "0", pkLiczba},
           {"DibalPlZnaki", "DIBAL - Strona kodowa polskich znaków", "0", pkLista, "",
            {"Windows", "Latin II", "ASCII"}},
       }},
  });
  return katalog;
}

const TParametrOpis* ZnajdzParametr(int grupa, int nr) { return KatalogMorvane().Znajdz(grupa, nr); }

bool TekstListyParametru(const std::string& klucz, int nr, std::string& tekst) {
  return KatalogMorvane().TekstListy(klucz, nr, tekst);
}

std::vector<std::pair<std::string, std::string>> DomyslneParametry() {
  return KatalogMorvane().Domyslne();
}
