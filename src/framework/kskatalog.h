// A driver's parameter catalogue: every parameter the host stores for the
// driver, by group and index, with its key, caption, default, kind and list
// texts; and the two questions the host asks about it.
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
  const char* Tekst4 = "";              // the fourth text the host shows
  std::vector<const char*> Lista = {};  // list texts by position; none: no list
};

// The parameters of one group, contiguous from index 0.
struct TGrupaParametrow {
  int Grupa;
  std::vector<TParametrOpis> Parametry;
};

class KSKatalog {
 public:
  explicit KSKatalog(std::vector<TGrupaParametrow> grupy) : Grupy(std::move(grupy)) {}

  // The parameter at index `nr` of group `grupa`; null when there is none.
  const TParametrOpis* Znajdz(int grupa, int nr) const;
  // The parameter `klucz`: keys are compared trimmed and without regard to
  // case, an empty key matching none; the first parameter whose key matches
  // decides. Null when there is none.
  const TParametrOpis* Znajdz(const std::string& klucz) const;
  // List text `nr` of the parameter `klucz` (found as Znajdz finds it),
  // trimmed. False when it has no such text, `tekst` then empty.
  bool TekstListy(const std::string& klucz, int nr, std::string& tekst) const;
  // Every parameter's key with its default, in catalogue order: the values
  // a host holds before the user sets any.
  std::vector<std::pair<std::string, std::string>> Domyslne() const;

  // The host's questions with its buffers (301 bytes each): HVXDLLParametr
  // writes key, caption, default and the fourth text (all empty for no
  // parameter), an empty fifth text and 0 into `liczba` when given, and
  // answers the kind; HVXDLLTekstListyParametru answers 1 with the list
  // text, else 0 with an empty text.
  int Parametr(int grupa, int nr, char* klucz, char* etykieta, char* domyslna, char* tekst4,
               char* tekst5, int* liczba) const;
  int TekstListyParametru(const char* klucz, int nr, char* tekst) const;

  std::vector<TGrupaParametrow> Grupy;
};
