// The seven record lines of a goods of series L and H (L2, L3 and five L4)
// copied from templates with every fixed character in place, the goods'
// values written over them: the same bytes as the line writers of
// dbrecords.h, without building each line from its pieces.
#pragma once

#include <string>

#include "scale/dbrecords.h"

namespace dibal {

class SzablonRekordowL {
 public:
  // Appends the lines of `f` with the L4 texts `teksty` to `out`, as
  // DopiszL2, DopiszL3 and DopiszL4 (with f.adres and f.kod) append them.
  void Dopisz(std::string& out, const PolaRekordu& f, const TekstyL4& teksty);

 private:
  // The templates for `adres`.
  void Przygotuj(const std::string& adres);
  // Writes the values over the copied templates at `p`; false when one of
  // them is not as wide as its field (the line writers then write it).
  bool Wypelnij(char* p, const PolaRekordu& f, const TekstyL4& teksty);
  bool Cena(char* p, long double v);

  bool gotowy_ = false;
  std::string adres_;
  std::string szablon_;   // L2, L3 and the five L4 lines
  std::size_t a_ = 0;     // width of the address in L2 and L3
  std::size_t b_ = 0;     // in L4
  std::string cena_;      // a price that is no whole number, printed
};

}  // namespace dibal
