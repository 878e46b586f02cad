#include "framework/kskatalog.h"

#include "framework/kslib.h"
#include "rtl/sysutils.h"

const TParametrOpis* KSKatalog::Znajdz(int grupa, int nr) const {
  for (const TGrupaParametrow& g : Grupy) {
    if (g.Grupa != grupa) continue;
    // The first group with this number decides. With three parameters, nr 0 to 2 give a pointer
    // into Grupy, valid while Grupy is unchanged; nr 3 gives null.
    return nr >= 0 && nr < static_cast<int>(g.Parametry.size())
               ? &g.Parametry[static_cast<std::size_t>(nr)]
               : nullptr;
  }
  return nullptr;
}

const TParametrOpis* KSKatalog::Znajdz(const std::string& klucz) const {
  const std::string k = rtl::Trim(klucz);
  if (k.empty()) return nullptr;
  for (const TGrupaParametrow& g : Grupy)
    for (const TParametrOpis& p : g.Parametry)
      if (rtl::AnsiSameText(rtl::Trim(p.Klucz), k)) return &p;
  return nullptr;
}

bool KSKatalog::TekstListy(const std::string& klucz, int nr, std::string& tekst) const {
  tekst.clear();
  const TParametrOpis* p = Znajdz(klucz);
  if (!p || nr < 0 || nr >= static_cast<int>(p->Lista.size())) return false;
  tekst = rtl::Trim(p->Lista[static_cast<std::size_t>(nr)]);
  return true;
}

std::vector<std::pair<std::string, std::string>> KSKatalog::Domyslne() const {
  std::vector<std::pair<std::string, std::string>> domyslne;
  for (const TGrupaParametrow& g : Grupy)
    for (const TParametrOpis& p : g.Parametry) domyslne.emplace_back(p.Klucz, p.Domyslna);
  return domyslne;
}

int KSKatalog::Parametr(int grupa, int nr, char* klucz, char* etykieta, char* domyslna,
                        char* tekst4, char* tekst5, int* liczba) const {
  KopiujDoBufora(tekst4, "");
  KopiujDoBufora(tekst5, "");
  const TParametrOpis* p = Znajdz(grupa, nr);
  // Outputs are overwritten for an unknown parameter too, so no text of an earlier call remains.
  KopiujDoBufora(klucz, p ? p->Klucz : "");
  KopiujDoBufora(etykieta, p ? p->Etykieta : "");
  KopiujDoBufora(domyslna, p ? p->Domyslna : "");
  KopiujDoBufora(tekst4, p ? p->Tekst4 : "");
  if (liczba) *liczba = 0;
  return p ? p->Rodzaj : pkBrak;
}

int KSKatalog::TekstListyParametru(const char* klucz, int nr, char* tekst) const {
  std::string t;
  bool jest = TekstListy(klucz ? klucz : "", nr, t);
  KopiujDoBufora(tekst, t);
  return jest ? 1 : 0;
}
