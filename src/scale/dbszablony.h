// The record lines of a goods copied from templates with every fixed
// character in place, the goods' values written over them: the same bytes
// as the line writers of dbrecords.h, without building each line from its
// pieces. Series L and H take seven lines (L2, L3 and five L4), series M
// one "22" line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scale/dbrecords.h"

namespace dibal {

class SzablonRekordowL {
 public:
  // Appends the lines of `f` with the L4 texts `teksty` to `out`, as
  // DopiszL2, DopiszL3 and DopiszL4 (with f.adres and f.kod) append them.
  void Dopisz(std::string& out, const PolaRekordu& f, const TekstyL4& teksty);
  // The same with the texts the description `opis` gives (TekstyL4ZOpisu),
  // written straight into their fields. False, with nothing appended, when
  // a value or the description needs the general writers.
  bool DopiszZOpisem(std::string& out, const PolaRekordu& f, std::string_view opis);

 private:
  // The templates for `adres`.
  void Przygotuj(const std::string& adres);
  // Copies the templates to the end of `out` and writes the values of `f`
  // over them but the texts; false, with `out` as it was, when one of them
  // is not as wide as its field (the line writers then write it).
  bool Wypelnij(std::string& out, const PolaRekordu& f);
  // Text t (0..9) of the goods whose lines start at p.
  char* TekstL4(char* p, int t) const;

  bool gotowy_ = false;
  std::string adres_;
  std::string szablon_;   // L2, L3 and the five L4 lines
  std::size_t a_ = 0;     // width of the address in L2, L3 and L4
  std::string cena_;      // a price that is no whole number, printed
  std::uint16_t liczby_[80] = {};  // the numbers of a description that lists them
};

class SzablonRekordu22 {
 public:
  // Appends the "22" line of `f` to `out`, as Dopisz22 appends it.
  void Dopisz(std::string& out, const PolaRekordu& f);

 private:
  void Przygotuj(const std::string& adres);

  bool gotowy_ = false;
  std::string adres_;
  std::string szablon_;
  std::size_t a_ = 0;  // width of the address
  std::string cena_;
};

}  // namespace dibal
