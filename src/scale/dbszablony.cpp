#include "scale/dbszablony.h"

#include <algorithm>
#include <cstring>

#include "baselib/keltools.h"
#include "platform/shortcopy.h"

namespace dibal {

namespace {

constexpr std::size_t kL2 = 132, kL3 = 69, kL4 = 132;  // with an address of two

// `s` right-aligned in `w` places at p, filled with `fill` on the left.
bool WPrawo(char* p, const std::string& s, std::size_t w, char fill) {
  if (s.size() > w) return false;
  std::memset(p, fill, w - s.size());
  platform::CopyShort(p + (w - s.size()), s.data(), s.size());
  return true;
}

// The scale code, already at its full width the usual way, in its field.
bool Kod(char* p, const std::string& kod, std::size_t w, char fill) {
  if (kod.size() != w) return WPrawo(p, kod, w, fill);
  platform::CopyShort(p, kod.data(), w);
  return true;
}

// `s` over the blanks of a field of `w` at p: a shorter one keeps the
// blanks after it, as the writers pad it.
bool WLewo(char* p, const std::string& s, std::size_t w) {
  if (s.size() > w) return false;
  platform::CopyShort(p, s.data(), s.size());
  return true;
}

// A price in its `w` digits at p. The usual price is a whole number; any
// other is printed as the writer prints it and must come out as wide as
// the field.
template <int w>
bool Cena(char* p, long double v, std::string& scratch) {
  if (v >= 0 && v < 1e9L) {
    // Through a double, which holds every such whole number exactly: its
    // conversion needs no change of the x87 unit's rounding, as the long
    // double's does.
    const double d = static_cast<double>(v);
    if (static_cast<long double>(d) == v) {
      const std::uint32_t whole = static_cast<std::uint32_t>(d);
      if (static_cast<double>(whole) == d) return numtext::PutDigits<w>(p, whole);
    }
  }
  scratch.clear();
  numtext::AppendWhole(scratch, v, static_cast<std::size_t>(w));
  if (scratch.size() != static_cast<std::size_t>(w)) return false;
  std::memcpy(p, scratch.data(), scratch.size());
  return true;
}

// Whether the goods' address is the template's: two characters, asked once
// a goods, compared here rather than through the run-time library's memcmp,
// a call of its own in the 32-bit Windows build.
bool Rowne(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

// ------------------------------------------------------------ L and H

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
  a_ = std::max<std::size_t>(adres.size(), 2);
  adres_ = adres;
  gotowy_ = true;
}

char* SzablonRekordowL::TekstL4(char* p, int t) const {
  // L4: address, "L400", then twice the code, the text's number and the text.
  char* l4 = p + (kL2 + a_ - 2) + (kL3 + a_ - 2) + static_cast<std::size_t>(t / 2) * (kL4 + a_ - 2);
  return l4 + (a_ - 2) + (t % 2 == 0 ? 13 : 68);
}

bool SzablonRekordowL::Wypelnij(std::string& out, const PolaRekordu& f) {
  if (!gotowy_ || !Rowne(f.adres, adres_)) Przygotuj(f.adres);
  const std::size_t od = out.size();
  out += szablon_;
  char* const p = out.data() + od;
  // L2: address, "L200", action, code, N1, name, 48 blanks, three prices.
  char* l2 = p + a_ - 2;
  l2[6] = f.akcja;
  // L3: address, "L300", code, decimal flag, shelf life, N2, N3.
  char* l3 = l2 + kL2 + a_ - 2;
  bool ok = Kod(l2 + 7, f.kod, 6, '0') && numtext::PutDigits<3>(l2 + 13, f.n1) &&
            WLewo(l2 + 16, f.nazwa, 24) && Cena<8>(l2 + 88, f.cena, cena_) &&
            Cena<8>(l2 + 96, f.cenaHurt, cena_) && Cena<8>(l2 + 104, f.cenaNoc, cena_) &&
            Kod(l3 + 6, f.kod, 6, '0') && numtext::PutDigits<1>(l3 + 12, f.flagaDziesietna) &&
            numtext::PutDigits<6>(l3 + 13, f.terminW) && numtext::PutDigits<2>(l3 + 38, f.n2) &&
            numtext::PutDigits<2>(l3 + 57, f.n3);
  // L4: the code before each of its two texts (their numbers are the
  // templates').
  char* l4 = l3 + kL3 + a_ - 2;
  for (int k = 0; ok && k < 5; ++k, l4 += kL4 + a_ - 2)
    ok = Kod(l4 + 6, f.kod, 6, '0') && Kod(l4 + 61, f.kod, 6, '0');
  if (!ok) out.resize(od);
  return ok;
}

void SzablonRekordowL::Dopisz(std::string& out, const PolaRekordu& f, const TekstyL4& teksty) {
  const std::size_t od = out.size();
  if (Wypelnij(out, f)) {
    bool ok = true;
    for (int t = 0; ok && t < 10; ++t) ok = WLewo(TekstL4(out.data() + od, t), teksty[t], 48);
    if (ok) return;
    out.resize(od);
  }
  // A value wider than its field moves the columns after it.
  DopiszL2(out, f);
  DopiszL3(out, f);
  DopiszL4(out, f.adres, f.kod, teksty);
}

bool SzablonRekordowL::DopiszZOpisem(std::string& out, const PolaRekordu& f, std::string_view opis) {
  int ile = 0;
  const TRodzajOpisu rodzaj = RodzajOpisuL4(opis, liczby_, ile);
  if (rodzaj == roOgolny) return false;
  const std::size_t od = out.size();
  if (!Wypelnij(out, f)) return false;
  char* const p = out.data() + od;
  // The texts' fields are blank in the templates: only what is not blank
  // is written.
  if (rodzaj == roLiczby) {
    // "A%04d," each, eight to a text, at most eighty.
    const int n = std::min(ile, 80);
    for (int t = 0; 8 * t < n; ++t) {
      char* q = TekstL4(p, t);
      for (int j = 8 * t; j < n && j < 8 * t + 8; ++j, q += 6) {
        q[0] = 'A';
        numtext::PutDigits<4>(q + 1, liczby_[j]);
        q[5] = ',';
      }
    }
    return true;
  }
  // Every character of a piece of 24 in the place after its blank, at most
  // ten pieces.
  const std::size_t pieces = std::min<std::size_t>((opis.size() + 23) / 24, 10);
  for (std::size_t t = 0; t < pieces; ++t) {
    char* q = TekstL4(p, static_cast<int>(t)) + 1;
    const std::size_t n = std::min<std::size_t>(24, opis.size() - 24 * t);
    const char* s = opis.data() + 24 * t;
    for (std::size_t i = 0; i < n; ++i) q[2 * i] = s[i];
  }
  return true;
}

// ------------------------------------------------------------------- M

void SzablonRekordu22::Przygotuj(const std::string& adres) {
  PolaRekordu f;
  f.adres = adres;
  f.kod = "00000";
  szablon_.clear();
  Dopisz22(szablon_, f);
  a_ = std::max<std::size_t>(adres.size(), 2);
  adres_ = adres;
  gotowy_ = true;
}

void SzablonRekordu22::Dopisz(std::string& out, const PolaRekordu& f) {
  if (!gotowy_ || !Rowne(f.adres, adres_)) Przygotuj(f.adres);
  const std::size_t od = out.size();
  out += szablon_;
  // Address, "22", group, action, code, N1, name, price.
  char* p = out.data() + od + a_ - 2;
  p[6] = f.akcja;
  if (numtext::PutDigits<2>(p + 4, f.grupa) && Kod(p + 7, f.kod, 5, ' ') &&
      numtext::PutDigits<2>(p + 12, f.n1) && WLewo(p + 14, f.nazwa, 14) &&
      Cena<5>(p + 28, f.cena, cena_))
    return;
  // A value wider than its field moves the columns after it.
  out.resize(od);
  Dopisz22(out, f);
}

}  // namespace dibal
