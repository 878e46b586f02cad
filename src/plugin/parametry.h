// The driver's parameter catalogue: every parameter the host stores for the
// driver, with its caption, default, kind and list texts.
#pragma once

#include <string>
#include <utility>
#include <vector>

// How a parameter's value is entered and what the driver reads in it.
enum TParametrRodzaj : int {
  pkBrak = 0,          // no such parameter
  pkTekst = 1,         // free text
  pkListaOtwarta = 2,  // text; the list texts are suggestions
  pkLiczba = 4,        // a decimal whole number
  pkKatalog = 6,       // a directory path
  pkLista = 7,         // the zero-based position of the chosen list text
};

struct TParametrOpis {
  const char* Klucz;
  const char* Etykieta;
  const char* Domyslna;
  TParametrRodzaj Rodzaj;
  const char* Tekst4;
};

// The parameter at index `nr` of group `grupa`; null when there is none.
const TParametrOpis* ZnajdzParametr(int grupa, int nr);
// List text `nr` of the parameter `klucz` (trimmed, case-insensitive; the
// first list whose key matches decides); false when there is none.
bool TekstListyParametru(const std::string& klucz, int nr, std::string& tekst);
// Every parameter's key with its default, group 101 then 102 in catalogue
// order: the values a host holds before the user sets any.
std::vector<std::pair<std::string, std::string>> DomyslneParametry();
