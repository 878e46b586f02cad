#include "scale/dbszablony.h"

#include <cstring>

#include "baselib/keltools.h"

namespace dibal {

namespace {

constexpr std::size_t kL2 = 132, kL3 = 69, kL4 = 132;  // with an address of two

// v in the `w` digits at p, zeros in front; false when it has more or a sign.
bool Cyfry(char* p, long long v, int w) {
  if (v < 0) return false;
  for (int i = w - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return v == 0;
}

// `s` right-aligned in `w` places at p, filled with `fill` on the left.
bool WPrawo(char* p, const std::string& s, std::size_t w, char fill) {
  if (s.size() > w) return false;
  std::memset(p, fill, w - s.size());
  std::memcpy(p + (w - s.size()), s.data(), s.size());
  return true;
}

// `s` over the blanks of a field of `w` at p: a shorter one keeps the
// blanks after it, as the writers pad it.
bool WLewo(char* p, const std::string& s, std::size_t w) {
  if (s.size() > w) return false;
  std::memcpy(p, s.data(), s.size());
  return true;
}

}  // namespace

void SzablonRekordowL::Przygotuj(const std::string& adres) {
  // The writers themselves lay out the templates: a goods of zeros, blank
  // texts and a blank name, whose fields are all overwritten later.
  PolaRekordu f;
  f.adres = adres;
  f.kod = "000000";
  TekstyL4 teksty;
  for (std::string& t : teksty) t.assign(48, ' ');
  szablon_.clear();
  DopiszL2(szablon_, f);
  DopiszL3(szablon_, f);
  DopiszL4(szablon_, adres, f.kod, teksty);
  a_ = adres.size() > 2 ? adres.size() : 2;
  b_ = a_;
  adres_ = adres;
  gotowy_ = true;
}

bool SzablonRekordowL::Cena(char* p, long double v) {
  // The usual price is a whole number; any other is printed as the writer
  // prints it and must come out as wide as the field.
  if (v >= 0 && v < 1e8L) {
    const long long whole = static_cast<long long>(v);
    if (static_cast<long double>(whole) == v) return Cyfry(p, whole, 8);
  }
  cena_.clear();
  numtext::AppendWhole(cena_, v, 8);
  if (cena_.size() != 8) return false;
  std::memcpy(p, cena_.data(), 8);
  return true;
}

bool SzablonRekordowL::Wypelnij(char* p, const PolaRekordu& f, const TekstyL4& teksty) {
  // L2: address, "L200", action, code, N1, name, 48 blanks, three prices.
  char* l2 = p + a_ - 2;
  l2[6] = f.akcja;
  if (!WPrawo(l2 + 7, f.kod, 6, '0') || !Cyfry(l2 + 13, f.n1, 3) || !WLewo(l2 + 16, f.nazwa, 24) ||
      !Cena(l2 + 88, f.cena) || !Cena(l2 + 96, f.cenaHurt) || !Cena(l2 + 104, f.cenaNoc))
    return false;
  // L3: address, "L300", code, decimal flag, shelf life, N2, N3.
  char* l3 = l2 + kL2 + a_ - 2;
  if (!WPrawo(l3 + 6, f.kod, 6, '0') || !Cyfry(l3 + 12, f.flagaDziesietna, 1) ||
      !Cyfry(l3 + 13, f.terminW, 6) || !Cyfry(l3 + 38, f.n2, 2) || !Cyfry(l3 + 57, f.n3, 2))
    return false;
  // L4: address, "L400", then twice the code, the text's number and the text.
  char* l4 = l3 + kL3 + b_ - 2;
  for (int k = 0; k < 5; ++k, l4 += kL4 + b_ - 2) {
    if (!WPrawo(l4 + 6, f.kod, 6, '0') || !WLewo(l4 + 13, teksty[2 * k], 48) ||
        !WPrawo(l4 + 61, f.kod, 6, '0') || !WLewo(l4 + 68, teksty[2 * k + 1], 48))
      return false;
    l4[12] = static_cast<char>('0' + 2 * k);
    l4[67] = static_cast<char>('0' + 2 * k + 1);
  }
  return true;
}

void SzablonRekordowL::Dopisz(std::string& out, const PolaRekordu& f, const TekstyL4& teksty) {
  if (!gotowy_ || f.adres != adres_) Przygotuj(f.adres);
  const std::size_t od = out.size();
  out += szablon_;
  if (Wypelnij(out.data() + od, f, teksty)) return;
  // A value wider than its field moves the columns after it.
  out.resize(od);
  DopiszL2(out, f);
  DopiszL3(out, f);
  DopiszL4(out, f.adres, f.kod, teksty);
}

}  // namespace dibal
