// The barcode of a loyalty customer's discount card, built from the
// contractor's data by a short format text, so that a device that only knows
// goods finds a goods row when the card is scanned.
#pragma once

#include <string>

#include "baselib/keltools.h"

// Each character of a format stands for characters of the code:
//   "0".."9"  that digit
//   "s"       prefix, "k" card code, "r" discount level
//   "y"/"Y", "m"/"M", "d"/"D"  year, month, day of the expiry date
//   "x"       the EAN-13 check digit, only as the 13th character
// A run of one letter is a field as wide as the run; the first run of a
// letter sets the width and a later run repeats the field at that width.
// Values shorter than their field get "0" on the left; longer ones keep
// their first characters, except a date under a lower-case letter, which
// keeps its last ones (2024 in "yy" gives "24", in "YY" "20").
class TKartaRab {
 public:
  // The expiry date starts as the current date and time.
  TKartaRab();

  // Prefix and discount level to 0, card code to ""; the date stays.
  void Clear();

  // Raises the first fault of the format, in this order: empty; both cases
  // of a date letter; from the first character on, an "x" that is not 13th
  // or a character no field stands for; no card code field.
  void SprawdzFormat(const std::string& format) const;

  // The code the format makes of the members (the format checked first).
  std::string UtworzKod(const std::string& format) const;

  int Przedrostek;
  TdtTools TerminWaznosci;
  int PoziomRabatu;
  std::string KodKarty;
};
