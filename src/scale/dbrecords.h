// The fixed-column text records that DibalCom sends to a DIBAL scale, and
// the weighed-barcode and description rules that feed them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/stringlist.h"

namespace dibal {

// Width of the scale code and of the record name for a series: series "M"
// has 5-digit codes and 14-character names, every other series 6 and 24.
int SzerokoscKodu(const std::string& seria);
int SzerokoscNazwy(const std::string& seria);

// The records a series takes.
enum TRodzajSerii : std::uint8_t {
  rsBrak = 0,  // none: a letter the driver has no records for
  rsM,         // "22"
  rsAK,        // "X1", series A and K
  rsLH,        // "L2", "L3" and five "L4", series L and H
};
TRodzajSerii RodzajSerii(const std::string& seria);

// The values of one goods as they go into its records. Every number is
// printed as the C formats of the records print it: a value wider than its
// field makes the line longer, nothing is cut (SprawdzPola finds such a
// value first).
struct PolaRekordu {
  std::string adres;        // scale address
  int grupa = 0;            // scale group ("22" only)
  char akcja = 'M';         // 'M' add or change, 'B' delete
  std::string kod;          // scale code, already at full width
  std::string nazwa;        // cut and converted name
  int n1 = 0, n2 = 0, n3 = 0;
  int terminW = 0;          // shelf-life term
  long double cena = 0;     // price at the chosen level
  long double cenaHurt = 0;
  long double cenaNoc = 0;
  int flagaDziesietna = 0;  // 1 for goods without decimal quantity
};

// The fields of PolaRekordu that carry a number into fixed columns.
enum TPoleRekordu : std::uint8_t {
  prBrak = 0,       // none: every value fits
  prCena,           // the price at the chosen level
  prCenaHurt,
  prCenaNoc,
  prTerminW,
  prOpis2Pozycja1,  // N1, N2, N3: items 1 to 3 of opis2
  prOpis2Pozycja2,
  prOpis2Pozycja3,
  prGrupa,          // the setting DibalGrupa
};

// A value that the records of a series cannot hold in its fixed columns:
// printed, it would push every later column of the line aside.
struct WartoscPozaPolem {
  TPoleRekordu pole = prBrak;
  long double wartosc = 0;  // as the record would print it: a price in whole units
  long long najwiecej = 0;  // the largest value the field holds; none is below 0
};

// The first value of `f` that does not fit its field in the records of
// `seria` ("22" for M, "X1" for A and K, "L2" and "L3" for L and H): too many
// digits, or a sign in a field of digits. prBrak when all fit, and for a
// series without records.
WartoscPozaPolem SprawdzPola(const std::string& seria, const PolaRekordu& f);
WartoscPozaPolem SprawdzPola(TRodzajSerii seria, const PolaRekordu& f);
// The goods table's column of the price at price level `poziomCen`.
const char* KolumnaCeny(int poziomCen);
// The reason of a goods refused for `w`, naming the field (the price by
// `kolumnaCeny`), the value and what the field holds.
std::string PowodPozaPolem(const WartoscPozaPolem& w, const std::string& seria,
                           const char* kolumnaCeny);

// Appends v as "%0*d" prints it: the sign, zeros up to the width, digits.
void DopiszZZerami(std::string& tekst, long long v, std::size_t width);

// One "22" line (series M), 33 characters and CR LF.
void Dopisz22(std::string& tekst, const PolaRekordu& f);
// One "X1" line (series A and K), 130 characters and CR LF.
void DopiszX1(std::string& tekst, const PolaRekordu& f);
// One "L2" line (series L and H), 130 characters and CR LF.
void DopiszL2(std::string& tekst, const PolaRekordu& f);
// One "L3" line (series L and H), 67 characters and CR LF.
void DopiszL3(std::string& tekst, const PolaRekordu& f);

// The ten description texts of the five "L4" lines; each is 48 characters.
using TekstyL4 = std::array<std::string, 10>;
// Five "L4" lines carrying texts 2k and 2k+1 on line k.
void DopiszL4(std::string& tekst, const std::string& adres, const std::string& kod,
              const TekstyL4& teksty);

// The texts built from a list of numbers 0 to 9999 ("A%04d," each, eight to a
// text, at most 80); false when the items are no such list.
bool TekstyL4ZLiczb(const std::vector<std::string>& pozycje, TekstyL4& teksty);
bool TekstyL4ZLiczb(const std::vector<std::string_view>& pozycje, TekstyL4& teksty);
// The texts built from plain text: 24 characters a text, each preceded by a
// blank, at most ten texts.
void TekstyL4ZTekstu(const std::string& opis, TekstyL4& teksty);

// How the L4 texts come from a description, its items being what lies
// between its commas: from the numbers it lists (TekstyL4ZLiczb), from its
// plain text (TekstyL4ZTekstu), or as only the general reading of its
// items can tell (an item that is neither one to four digits nor surely
// no number, such as " 7" or "010000").
enum TRodzajOpisu : std::uint8_t { roLiczby, roTekst, roOgolny };
// For roLiczby, `ile` is how many numbers the description lists and the
// first 80 of them are in `liczby`.
TRodzajOpisu RodzajOpisuL4(std::string_view opis, std::uint16_t (&liczby)[80], int& ile);

// Item n (1 ..) of opis2 between its commas as an integer, 0 when missing or
// no number.
int PozycjaOpisu2(std::string_view opis2, int n);
// Items 1, 2 and 3 at once.
void PozycjeOpisu2(std::string_view opis2, int (&pozycje)[3]);

// What the weighed-barcode rules need of the settings.
struct RegulyKodu {
  int kodyKD = 0;        // 0 short codes, 1..9 long with prefix 20+n, 10 any prefix
  int kodPocz = 0;       // short-code range
  int kodKonc = 0;
  int podgrupaPLU = -1;  // associated subgroup, -1 for none
  bool pluExact = false; // only goods of the associated subgroup
  int szerokoscKodu = 6; // 5 for series M, 6 for the others
  const rtl::TStringList* formaty = nullptr;  // the host's weighed-barcode formats
  int iloscFormatow = 0;
};

// The outcome of the barcode rules for one goods: accepted with its scale
// code, or refused; a refusal with a reason gets a line in the refused list.
struct DecyzjaKodu {
  bool przyjety = false;
  std::string kod;     // scale code when accepted
  std::uint32_t numer = 0;  // the same as a number
  std::string powod;   // reason text of the refusal line, "" for a silent refusal
};

DecyzjaKodu RozstrzygnijKod(const RegulyKodu& reguly, const std::string& kod);

// The same rules made ready once for all the goods of an export: the
// formats' prefixes and digit counts taken in advance, a goods decided
// without allocating.
class RegulyKodow {
 public:
  // The rules of `reguly`, whose formats are read now.
  void Przygotuj(const RegulyKodu& reguly);
  // The scale code of barcode `kod`: true with its number, false when the
  // rules refuse it, `powod` then holding the reason of its refusal line
  // ("" for a goods left to another scale without one), valid while these
  // rules are.
  bool Rozstrzygnij(std::string_view kod, std::uint32_t& numer, std::string_view& powod) const;
  // The scale code `numer` as its records print it: zeros in front up to
  // the series' width.
  void Tekst(std::uint32_t numer, std::string& kod) const;

 private:
  bool Krotki(std::string_view kod, std::uint32_t& numer, std::string_view& powod) const;
  bool Dlugi(std::string_view kod, std::uint32_t& numer, std::string_view& powod) const;

  struct Format {
    char prefiks[2] = {};
    std::size_t g = 0, s = 0;          // its subgroup and goods digits
    std::size_t pierwszeG = 0;         // where its subgroup digits start
    std::string powodBezPol;           // the reason when it has neither
  };
  RegulyKodu reguly_;
  std::string prefiksKD_;       // the prefix that long codes 1..9 ask for
  std::vector<Format> formaty_;  // those of two characters or more, in order
};

// Reason texts of refused goods (their lengths known where they are used).
inline constexpr char kPowodNiezgodnyKod[] =
    " (towar opatrzony kodem kreskowym niezgodnym z konfiguracją kodów ważonych)";
inline constexpr char kPowodKonfliktFormatow[] =
    " (kody o tym formacie nie mogą być przesane do wagi - konflikt formatów)";
inline constexpr char kPowodPustyKod[] = " (towar bez kodu kreskowego)";
inline constexpr char kPowodPodgrupa[] = " (numer podgrupy w kodzie kreskowym nie jest liczbą)";
inline constexpr char kPowodPojemnosc[] = " (towar nie zmieści się w wadze)";
// The start of the warning of a deletion whose barcode gives no scale code,
// before its refusal line.
inline constexpr char kUsuniecieBezKodu[] =
    "Usunięcie zaliczone bez wysyłania: z kodu kreskowego nie powstaje kod wagi, więc w wadze "
    "nic nie usunięto; ";
// Reason naming a weighed-barcode format that has neither "G" nor "S".
std::string PowodFormatBezPol(const std::string& format);

// "PLU: <plu>; KOD: <kod><reason>", the line of one refused goods.
std::string LiniaOdrzucenia(int plu, const std::string& kod, const std::string& powod);
// The same line appended to `out`.
void DopiszLinieOdrzucenia(std::string& out, int plu, std::string_view kod, std::string_view powod);
// What such a line takes beside its plu's digits.
inline std::size_t DlugoscLiniiOdrzucenia(std::string_view kod, std::string_view powod) {
  return 16 + kod.size() + powod.size();
}

}  // namespace dibal
