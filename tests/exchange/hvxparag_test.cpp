// The receipt records' text forms: position and payment lines (LF-ended),
// the receipt block with its 255-character header, other operations, and
// the completion of a receipt from a device reading.
#include "exchange/hvxparag.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "baselib/keltools.h"
#include "rtl/exception.h"

namespace {

// 2024-03-01 12:30:00.000 and 2024-03-01 08:05:09.123.
double At(int h, int n, int s, int ms) {
  double v = 0;
  // A date that fails to encode marks the test as failed but doesn't stop it, and the caller goes
  // on with whatever is in v.
  EXPECT_TRUE(TdtTools::TryEncodeDateTime(2024, 3, 1, h, n, s, ms, v));
  return v;
}

// Owning records cannot be copied into a second owner of their lines.
static_assert(!std::is_copy_constructible_v<HVXParagon>);
static_assert(!std::is_copy_assignable_v<HVXParagon>);
static_assert(!std::is_copy_constructible_v<HVXOther>);
// Holds so that deleting a receipt through a pointer to its base class also runs the derived
// destructor.
static_assert(std::has_virtual_destructor_v<HVXParagon>);

// A Plu of -1 leaves the second field empty and the goods are then named by Kod; with Plu 17 and
// an empty Kod it is the third field that stays empty. The time is printed as 17 digits, each part
// padded with zeros: 8:05:09.123 becomes 080509123 after the date.
TEST(HVXPosition, LineByPluOrBarcode) {
  HVXPosition p;
  p.Plu = -1;
  p.Kod = "5901234123457";
  p.Ilosc = 2;
  p.Wartosc = 598;
  p.Liczba1 = 1;
  p.Liczba2 = 0;
  p.Czas = At(12, 30, 0, 0);
  EXPECT_EQ(p.ToString(), "ZAW;;5901234123457;2;598;1;0;20240301123000000\n");

  // A 64-bit value that a double cannot hold is printed to the last digit.
  p.Plu = 17;
  p.Kod = "";
  p.Ilosc = -3;
  p.Wartosc = 9007199254740993LL;
  p.Liczba1 = -1;
  p.Czas = At(8, 5, 9, 123);
  EXPECT_EQ(p.ToString(), "ZAW;17;;-3;9007199254740993;-1;0;20240301080509123\n");
}

TEST(HVXPayment, FieldsWithAndWithoutTheSecondPart) {
  HVXPayment m;
  m.Rodzaj = 3;
  // Like the amount in the position test, this needs more than the 53 bits a double holds exactly,
  // so any detour through floating point would change its last digits.
  m.Kwota = -4611686018427387903LL;
  m.Przelicznik = 100;
  m.Liczba1 = 4;
  m.Liczba2 = 5;
  m.Liczba3 = -128;  // a signed byte prints as a number
  m.Znacznik = true;
  m.Opis = "Karta";
  m.Czas = At(12, 30, 0, 0);
  // The 0 and 1 before "Karta" are Ostatnia and Znacznik, in that order; Ostatnia was not set
  // here.
  const std::string first = "PMT;3;-4611686018427387903;100;4;5;-128;0;1;Karta;20240301123000000";
  EXPECT_EQ(m.ToString(), first + "\n");

  // Dodatkowe alone switches the second part on; the four values then follow the time, before the
  // line end.
  m.Dodatkowe = 7;
  m.Tekst2 = "autoryzacja 12";
  m.Liczba4 = 8;
  m.Liczba5 = -9;
  EXPECT_EQ(m.ToString(), first + ";7;autoryzacja 12;8;-9\n");

  m.Dodatkowe = 0;  // only -1 means there is no second part
  m.Tekst2 = "";
  EXPECT_EQ(m.ToString(), first + ";0;;8;-9\n");
}

// Fills the caller's receipt and returns the same object, so calls can be chained. p and m are
// changed and added again, which works because the receipt keeps its own copy of each record.
// Distinct amounts and times show in the expected text which record a line came from.
HVXParagon& Filled(HVXParagon& r) {
  r.Liczba1 = 1;
  r.Numer = 12;
  r.Liczba2 = -1;
  r.Liczba3 = 3;
  r.Tekst = "Jan";
  r.Liczba4 = 4;
  r.Data = At(12, 30, 0, 0);
  r.Rabat = -15;
  r.Liczba5 = 5;
  HVXPosition p;
  p.Plu = 7;
  p.Ilosc = 1;
  p.Wartosc = 250;
  p.Czas = At(12, 29, 0, 0);
  r.DodajPozycje(p);
  p.Plu = -1;
  p.Kod = "200";
  p.Wartosc = 100;
  r.DodajPozycje(p);
  HVXPayment m;
  m.Czas = At(12, 30, 0, 0);
  for (int kind : {1, 3, 4}) {
    m.Rodzaj = kind;
    m.Kwota = 100 * kind;
    m.Ostatnia = kind == 1;  // the writer decides which one is last
    r.DodajPlatnosc(m);
  }
  return r;
}

// After the receipt number the header carries the number of positions (2) and of payments (3).
// Liczba2 is -1 and leaves its field empty, while the -15 of Rabat is printed as it is.
TEST(HVXParagon, TrnBlockWritesPositionsAndMarksOnlyTheLastPayment) {
  HVXParagon r;
  EXPECT_EQ(Filled(r).ToString(),
            "\r\n[Paragon nr 12]\r\n"
            "TRN;1;12;2;3;;3;Jan;4;20240301123000000;-15;5\r\n"
            "ZAW;7;;1;250;0;0;20240301122900000\n"
            "ZAW;;200;1;100;0;0;20240301122900000\n"
            "PMT;1;100;100;0;0;0;0;0;;20240301123000000\n"
            "PMT;3;300;100;0;0;0;0;0;;20240301123000000\n"
            "PMT;4;400;100;0;0;0;1;0;;20240301123000000\n");
  // ToString writes the flag back into the stored payments: the first was added with Ostatnia set
  // and has lost it, the third has gained it.
  EXPECT_FALSE(r.Platnosc(0).Ostatnia);
  EXPECT_TRUE(r.Platnosc(2).Ostatnia);
}

// The header still says 2 positions although no ZAW line follows. Here Liczba3 and Liczba4 are the
// ones left empty by -1.
TEST(HVXParagon, KskBlockCountsButOmitsPositions) {
  HVXParagon r;
  Filled(r).RodzajKSK = true;
  r.Liczba2 = 2;
  r.Liczba3 = -1;
  r.Liczba4 = -1;
  EXPECT_EQ(r.ToString(),
            "\r\n[Paragon nr 12]\r\n"
            "KSK;1;12;2;3;2;;Jan;;20240301123000000;-15;5\r\n"
            "PMT;1;100;100;0;0;0;0;0;;20240301123000000\n"
            "PMT;3;300;100;0;0;0;0;0;;20240301123000000\n"
            "PMT;4;400;100;0;0;0;1;0;;20240301123000000\n");
}

TEST(HVXParagon, LongHeaderLosesOnlyFreeText) {
  HVXParagon r;
  r.Numer = 12;
  r.Liczba1 = 1;
  r.Data = At(12, 30, 0, 0);
  // The fixed part of this header is 59 characters, leaving 196 for the text.
  struct Case {
    std::size_t length;
    std::size_t kept;
  } cases[] = {{0, 0}, {196, 196}, {197, 196}, {300, 196}};
  // The limit of 255 counts the line ends and the bracketed title too: 59 + 196 = 255, so a text
  // of 197 loses one character, and the fields after the text stay whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    r.Tekst = std::string(c.length, 'x');
    const std::string head = r.Naglowek();
    EXPECT_EQ(head, "\r\n[Paragon nr 12]\r\nTRN;1;12;0;0;;;" + std::string(c.kept, 'x') +
                        ";;20240301123000000;0;0\r\n");
    EXPECT_LE(head.size(), 255u);
  }
}

// CR, LF and NUL each become one space, so "\r\n" leaves two. Left in, a line break inside a text
// would start a new line, and "[FLAGI]" would stand there like a block title.
TEST(HVXParagon, TextsStayOnTheirLine) {
  HVXParagon r;
  r.Numer = 1;
  r.Tekst = "a\r\n[FLAGI]";
  // The NUL is added as a counted string, since appending a plain literal would stop at it.
  r.Tekst += std::string(1, '\0') + "c";
  HVXPosition p;
  p.Kod = "12\n3";
  r.DodajPozycje(p);
  HVXPayment m;
  m.Opis = "x\ry";
  m.Dodatkowe = 1;
  m.Tekst2 = "\n";
  r.DodajPlatnosc(m);
  const std::string text = r.ToString();
  EXPECT_NE(text.find(";a  [FLAGI] c;"), std::string::npos) << text;
  EXPECT_NE(text.find("ZAW;;12 3;"), std::string::npos) << text;
  EXPECT_NE(text.find(";x y;"), std::string::npos) << text;
  EXPECT_NE(text.find(";1; ;0;0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\0'), std::string::npos);
}

// Number and date are judged separately: -1 stands for a missing number and 0 for a missing date.
// The four cases cover each combination, so a value the receipt already has is never replaced by
// the reading's 44 or 9:00.
TEST(HVXParagon, UzupelnijFillsOnlyWhatIsMissing) {
  const double reading = At(9, 0, 0, 0), own = At(10, 0, 0, 0);
  struct Case {
    int numer;
    double data;
    int numerAfter;
    double dataAfter;
  } cases[] = {{-1, 0, 44, reading}, {5, 0, 5, reading}, {-1, own, 44, own}, {5, own, 5, own}};
  for (const Case& c : cases) {
    HVXParagon r;
    r.Numer = c.numer;
    r.Data = c.data;
    r.Uzupelnij(HVXOdczyt{44, reading});
    EXPECT_EQ(r.Numer, c.numerAfter);
    EXPECT_EQ(r.Data, c.dataAfter);
  }
}

// With one position stored, 0 is the only valid index; the payments have a list of their own,
// which is still empty, so even 0 raises there.
TEST(HVXParagon, RecordAccessOutsideTheListRaises) {
  HVXParagon r;
  r.DodajPozycje(HVXPosition{});
  EXPECT_NO_THROW(r.Pozycja(0));
  EXPECT_THROW(r.Pozycja(1), rtl::EListError);
  EXPECT_THROW(r.Pozycja(-1), rtl::EListError);
  EXPECT_THROW(r.Platnosc(0), rtl::EListError);
}

// TypOperacji counts from 0 in the order of this table, so moving a keyword changes which
// operation a number stands for. Without records both counts are 0 and the block is the header
// line alone.
TEST(HVXOther, EveryOperationKind) {
  const char* const keywords[] = {"OP_WPL", "OP_WYPL", "OP_STORNO", "OP_ANUL", "OP_OTW_ZW",
                                  "OP_ZAMK_ZM"};
  for (int t = 0; t < 6; ++t) {
    HVXOther o;
    o.TypOperacji = static_cast<std::int8_t>(t);
    o.Liczba1 = 5;
    o.Czas = At(12, 30, 0, 0);
    EXPECT_EQ(o.ToString(), "\n[INNA_OPER]\n" + std::string(keywords[t]) +
                                ";;;0;0;5;0;;0;20240301123000000;;\r\n");
  }
}

TEST(HVXOther, BlockWithTextsPositionsAndPayments) {
  HVXOther o;
  o.TypOperacji = 2;
  o.Tekst1 = "storno";
  o.Tekst2 = "kasjer 3";
  o.Tekst3 = "uwagi";
  // Unlike some receipt header fields, -1 is printed here as a number and doesn't empty the field.
  o.Liczba1 = -1;
  o.Liczba2 = 9;
  o.Czas = At(8, 5, 9, 123);
  HVXPosition p;
  p.Plu = 3;
  p.Ilosc = -1;
  p.Wartosc = -250;
  p.Czas = o.Czas;
  o.DodajPozycje(p);
  HVXPayment m;
  m.Rodzaj = 1;
  m.Kwota = -250;
  m.Czas = o.Czas;
  o.DodajPlatnosc(m);
  EXPECT_EQ(o.ToString(),
            "\n[INNA_OPER]\n"
            "OP_STORNO;storno;kasjer 3;1;1;-1;9;;0;20240301080509123;;uwagi\r\n"
            "ZAW;3;;-1;-250;0;0;20240301080509123\n"
            "PMT;1;-250;100;0;0;0;0;0;;20240301080509123\n");
  // Other operations never mark a last payment.
  EXPECT_FALSE(o.Platnosc(0).Ostatnia);
}

// The values lie just below the range 0 to 5, just above it, and at the top of the signed byte
// that holds the kind.
TEST(HVXOther, UnknownKindIsRefused) {
  for (int t : {-1, 6, 127}) {
    HVXOther o;
    o.TypOperacji = static_cast<std::int8_t>(t);
    try {
      o.ToString();
      // Reached only if ToString returns normally; without it a kind that was accepted would pass
      // the test unnoticed.
      ADD_FAILURE() << t;
    } catch (const rtl::Exception& e) {
      // The message is compared whole, so its spelling has to match the raised text byte for byte.
      EXPECT_EQ(e.Message, "HVXOther::ToString() - nieobsługiwany tyoOperacji");
    }
  }
}

}  // namespace
