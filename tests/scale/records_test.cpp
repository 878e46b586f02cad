// The scale record lines, compared byte for byte with lines worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "exchange/words.h"
#include "scale/dbrecords.h"
#include "scale/dbszablony.h"

namespace {

using dibal::TekstyL4;
using dibal::PolaRekordu;

// Fixed columns are spelled out as text plus padding, so "Ser" + Blanks(11) is a 14-character name
// and "Ser" + Blanks(21) a 24-character one.
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// One goods whose values fit the X1, L2 and L3 lines. The code has six digits, one more than the
// "22" line takes, so tests of that line shorten it first. The three prices differ, so a price
// printed in another's column shows up.
PolaRekordu Fields() {
  PolaRekordu f;
  f.adres = "02";
  f.grupa = 3;
  f.akcja = 'M';
  f.kod = "000123";
  f.nazwa = "Ser";
  f.n1 = 7;
  f.n2 = 12;
  f.n3 = 4;
  f.terminW = 15;
  f.cena = 1299;
  f.cenaHurt = 1100;
  f.cenaNoc = 1250;
  f.flagaDziesietna = 1;
  return f;
}

// `change` is applied to a fresh Fields() and `build` writes the line. `expected` ends with CR LF
// but `length` leaves it out. The separate count catches a miscounted blank in an expected line,
// or a value that widens the line unnoticed.
struct LineCase {
  const char* name;
  std::function<void(PolaRekordu&)> change;
  void (*build)(std::string&, const PolaRekordu&);
  std::string expected;
  std::size_t length;  // without CR LF
};

TEST(ScaleRecords, EachKindByteForByte) {
  const LineCase cases[] = {
      {"22", [](PolaRekordu& f) { f.kod = "00123"; }, dibal::Dopisz22,
       "0222" "03" "M" "00123" "07" "Ser" + Blanks(11) + "01299\r\n", 33},
      {"22 delete, short address, long price, negative N1",
       [](PolaRekordu& f) {
         f.kod = "00123";
         // A one-character address gets a blank in front, giving " 422". The L4 lines differ here:
         // they pad the address with "0".
         f.adres = "4";
         f.akcja = 'B';
         // The sign takes one of the two places, so -3 prints as "-3" and the line keeps its
         // width.
         f.n1 = -3;
         f.cena = 1234567;
       },
       dibal::Dopisz22, " 422" "03" "B" "00123" "-3" "Ser" + Blanks(11) + "1234567\r\n", 35},
      {"22 name fills its field", [](PolaRekordu& f) { f.kod = "99999"; f.nazwa = "Kiełbasa śląsk"; },
       dibal::Dopisz22, "0222" "03" "M" "99999" "07" "Kiełbasa śląsk" "01299\r\n", 33},
      {"X1", [](PolaRekordu&) {}, dibal::DopiszX1,
       "02X1" "00" "M" "000123" "007" "Ser" + Blanks(21) + Blanks(24) +
           "001299" "001100" "001250" "1" "000015" "000000" "00000" "12"
           "00" "0000" "0000" "00" "0" "0" "0" "00" "00000" "000000\r\n",
       130},
      {"X1 prices of seven digits and a short address",
       [](PolaRekordu& f) {
         // An empty address still takes its two columns, as two blanks.
         f.adres = "";
         // Seven digits in a six-digit column push everything after them one place right. The
         // shelf life below does the same, which makes 130 + 2 = 132 characters.
         f.cenaHurt = 1000000;
         f.flagaDziesietna = 0;
         f.terminW = 1234567;
       },
       dibal::DopiszX1,
       "  X1" "00" "M" "000123" "007" "Ser" + Blanks(21) + Blanks(24) +
           "001299" "1000000" "001250" "0" "1234567" "000000" "00000" "12"
           "00" "0000" "0000" "00" "0" "0" "0" "00" "00000" "000000\r\n",
       132},
      {"L2", [](PolaRekordu& f) { f.akcja = 'B'; }, dibal::DopiszL2,
       "02L2" "00" "B" "000123" "007" "Ser" + Blanks(21) + Blanks(48) +
           "00001299" "00001100" "00001250" + Blanks(18) + "\r\n",
       130},
      {"L2 price above eight digits", [](PolaRekordu& f) { f.cenaNoc = 123456789; },
       dibal::DopiszL2,
       "02L2" "00" "M" "000123" "007" "Ser" + Blanks(21) + Blanks(48) +
           "00001299" "00001100" "123456789" + Blanks(18) + "\r\n",
       131},
      {"L3", [](PolaRekordu&) {}, dibal::DopiszL3,
       "02L3" "00" "000123" "1" "000015" "000000" "000000" "00000" "00" "12" "00" "00"
       "0000" "00" "0" "00" "00" "00" "04" "0000" "0" "   \r\n",
       67},
      {"L3 short address", [](PolaRekordu& f) { f.adres = "8"; f.flagaDziesietna = 0; },
       dibal::DopiszL3,
       " 8L3" "00" "000123" "0" "000015" "000000" "000000" "00000" "00" "12" "00" "00"
       "0000" "00" "0" "00" "00" "00" "04" "0000" "0" "   \r\n",
       67},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a change made for one line does not reach the next.
    PolaRekordu f = Fields();
    c.change(f);
    std::string line;
    c.build(line, f);
    EXPECT_EQ(line, c.expected);
    // The 2 is the CR LF that `length` does not count.
    EXPECT_EQ(line.size(), c.length + 2);
  }
}

// Money rounds as the exchange files round it: a tie away from zero, and
// what rounds to zero prints without a sign. Every price field of every
// record kind.
TEST(ScaleRecords, PricesRoundToWholeUnitsATieAwayFromZero) {
  // 1298.5 and 2.5 tell a tie away from zero from rounding to even, which would give 1298 and 2. A
  // minus sign counts in the five places, so -12 is "-0012". 1e20 is beyond a 64-bit integer and
  // must still print all 21 digits.
  const struct {
    long double price;
    const char* printed;
  } cases[] = {{1299.4L, "01299"}, {1299.6L, "01300"}, {1298.5L, "01299"}, {1299.5L, "01300"},
               {2.5L, "00003"},    {0, "00000"},       {-12, "-0012"},     {-0.4L, "00000"},
               {-2.5L, "-0003"},   {1e20L, "100000000000000000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.price));
    PolaRekordu f = Fields();
    // Five digits, because the price is read from a fixed position below and a longer code would
    // move it.
    f.kod = "00001";
    f.cena = c.price;
    std::string line;
    dibal::Dopisz22(line, f);
    // The price starts at 4 + 2 + 1 + 5 + 2 + 14 = 28. Taking 28 and the two characters of CR LF
    // off the size leaves its whole width, even when it is wider than five digits.
    EXPECT_EQ(line.substr(28, line.size() - 30), c.printed);
  }
  PolaRekordu f = Fields();
  // Three ties whose results differ: 1299, 1 and 11. Rounding to even would give 1298, 0 and 10.
  f.cena = 1298.5L;
  f.cenaHurt = 0.5L;
  f.cenaNoc = 10.5L;
  std::string x1, l2;
  dibal::DopiszX1(x1, f);
  dibal::DopiszL2(l2, f);
  // The X1 prices start after 4 + 2 + 1 + 6 + 3 + 24 + 24 = 64 characters, and three columns of
  // six digits make 18.
  EXPECT_EQ(x1.substr(64, 18), "001299" "000001" "000011");
  // In L2 the blank stretch after the name is 48 characters instead of 24, so the prices start at
  // 88. Three columns of eight digits make 24.
  EXPECT_EQ(l2.substr(88, 24), "00001299" "00000001" "00000011");
}

TekstyL4 BlankTexts() {
  TekstyL4 t;
  t.fill(Blanks(48));
  return t;
}

TEST(ScaleRecords, L4LinesCarryTwoTextsEach) {
  TekstyL4 texts = BlankTexts();
  // A letter of its own for each text, so a text that is swapped, repeated or skipped changes the
  // lines.
  for (int i = 0; i < 10; ++i) texts[i] = std::string(48, static_cast<char>('a' + i));
  for (const char* adres : {"06", "6", ""}) {
    SCOPED_TRACE(adres);
    // The address is filled with zeros to two characters here: "6" becomes "06" and an empty one
    // "00".
    std::string padded = std::string(adres).size() == 2 ? adres
                         : std::string(adres).size() == 1 ? std::string("0") + adres
                                                          : "00";
    std::string lines;
    dibal::DopiszL4(lines, adres, "000123", texts);
    std::string expected;
    for (int k = 0; k < 5; ++k) {
      // Line k carries texts 2k and 2k + 1, each after the code and its own number; k = 3 gives
      // texts 6 and 7. The code therefore stands twice in a line.
      expected += padded + "L400" "000123" + std::to_string(2 * k) + texts[2 * k] + "000123" +
                  std::to_string(2 * k + 1) + texts[2 * k + 1] + Blanks(14) + "\r\n";
    }
    EXPECT_EQ(lines, expected);
    // 4 + 2 + (6 + 1 + 48) * 2 + 14 + 2 for CR LF = 132 bytes a line.
    EXPECT_EQ(lines.size(), 5u * 132u);
  }
}

TEST(ScaleRecords, TekstyL4ZLiczb) {
  // An item prints as "A", four digits and a comma, six characters, so eight fill a text of 48 and
  // the ninth opens the next. One item that is empty, negative, above 9999 or not a number makes
  // the whole description no list, as does having no items.
  const struct {
    std::vector<std::string> items;
    bool isList;
    std::string text0;
    std::string text1;
  } cases[] = {
      {{"12", "0", "9999"}, true, "A0012,A0000,A9999," + Blanks(30), Blanks(48)},
      {{" 7 ", "8"}, true, "A0000,A0008," + Blanks(36), Blanks(48)},  // checked trimmed, read as given
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, true,
       "A0001,A0002,A0003,A0004,A0005,A0006,A0007,A0008,", "A0009," + Blanks(42)},
      {{"12", "abc"}, false, "", ""},
      {{"12", "", "13"}, false, "", ""},
      {{"10000"}, false, "", ""},
      {{"-1"}, false, "", ""},
      {{}, false, "", ""},
  };
  for (const auto& c : cases) {
    // The case without items has no first element to name it by.
    SCOPED_TRACE(c.items.empty() ? "(none)" : c.items[0]);
    TekstyL4 texts = BlankTexts();
    ASSERT_EQ(dibal::TekstyL4ZLiczb(c.items, texts), c.isList);
    // When the items are no list, the test asks nothing of the texts; a caller fills them another
    // way, as TekstyOgolne does.
    if (!c.isList) continue;
    EXPECT_EQ(texts[0], c.text0);
    EXPECT_EQ(texts[1], c.text1);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(texts[i], Blanks(48));
  }
}

TEST(ScaleRecords, L4NumbersStopAfterEighty) {
  std::vector<std::string> items;
  // Ten texts of eight items hold 80, so 0 to 79 are printed and 80 to 89 dropped. The call still
  // reports a list, and the last text starts at 72.
  for (int i = 0; i < 90; ++i) items.push_back(std::to_string(i));
  TekstyL4 texts;
  ASSERT_TRUE(dibal::TekstyL4ZLiczb(items, texts));
  EXPECT_EQ(texts[9], "A0072,A0073,A0074,A0075,A0076,A0077,A0078,A0079,");
  for (const std::string& t : texts) EXPECT_EQ(t.size(), 48u);
}

TEST(ScaleRecords, TekstyL4ZTekstu) {
  std::string a24 = "abcdefghijklmnopqrstuvwx";
  // A blank goes before every character, so 24 characters of a description fill one text of 48 and
  // ten texts take 240.
  std::string spaced24 = " a b c d e f g h i j k l m n o p q r s t u v w x";
  const struct {
    const char* name;
    std::string opis;
    int filled;  // texts holding spaced24 before the last filled one
    std::string last;
  } cases[] = {
      {"empty", "", 0, Blanks(48)},
      {"short", "12,abc", 0, " 1 2 , a b c" + Blanks(36)},
      {"thirty characters", a24 + "123456", 1, " 1 2 3 4 5 6" + Blanks(36)},
      {"exactly 240", std::string() + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24,
       9, spaced24},
      {"beyond 240", std::string() + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 +
                         "rest",
       9, spaced24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TekstyL4 texts;
    dibal::TekstyL4ZTekstu(c.opis, texts);
    for (int i = 0; i < c.filled; ++i) EXPECT_EQ(texts[i], spaced24) << i;
    // Thirty characters, for example, fill text 0 with the first 24 and leave six for text 1,
    // padded with blanks. The texts after that must be blank, not empty.
    EXPECT_EQ(texts[c.filled], c.last);
    for (int i = c.filled + 1; i < 10; ++i) EXPECT_EQ(texts[i], Blanks(48)) << i;
  }
}

TEST(ScaleRecords, LiniaOdrzucenia) {
  const std::string dlugi(300, '7');
  const struct {
    int plu;
    std::string kod, powod, linia;
  } cases[] = {
      {17, "2812345000001", " (powód)", "PLU: 17; KOD: 2812345000001 (powód)"},
      {-2147483647 - 1, "", "", "PLU: -2147483648; KOD: "},
      {0, "1", std::string(dibal::kPowodKonfliktFormatow),
       std::string("PLU: 0; KOD: 1") + dibal::kPowodKonfliktFormatow},
      // Longer than a line is put together in.
      {5, dlugi, " (x)", "PLU: 5; KOD: " + dlugi + " (x)"},
      {6, "1", dlugi, "PLU: 6; KOD: 1" + dlugi},
  };
  for (const auto& c : cases) {
    // Text already in `out` must stay, since refusal lines are added to what is there.
    std::string out = "before";
    dibal::DopiszLinieOdrzucenia(out, c.plu, c.kod, c.powod);
    EXPECT_EQ(out, "before" + c.linia);
    // The length function is not given the PLU and counts four characters for it. The line is
    // therefore shorter by three for PLU 0 and longer by seven for the lowest int, whose sign
    // counts as a character.
    EXPECT_EQ(c.linia.size(), dibal::DlugoscLiniiOdrzucenia(c.kod, c.powod) +
                                  std::to_string(c.plu).size() - 4);
  }
}

// The L and H lines from templates are the bytes the line writers write,
// for values that fit their fields and for those that do not.
TekstyL4 Teksty() {
  TekstyL4 t;
  // Full width and a different letter each, so the usual case needs no padding and shows any
  // mix-up of texts.
  for (int i = 0; i < 10; ++i) t[i] = std::string(48, static_cast<char>('a' + i));
  return t;
}

// The reference the templates are held to: one L2 line, one L3 line and five L4 lines, in that
// order, from the writers tested byte for byte above.
std::string Pisarze(const PolaRekordu& f, const TekstyL4& t) {
  std::string out;
  dibal::DopiszL2(out, f);
  dibal::DopiszL3(out, f);
  dibal::DopiszL4(out, f.adres, f.kod, t);
  return out;
}

// `zmien` is a plain function pointer, so a case's lambda cannot capture anything. Both tests of
// whole L records run through the same table.
struct Przypadek {
  const char* opis;
  void (*zmien)(PolaRekordu&, TekstyL4&);
};

const Przypadek kPrzypadki[] = {
    {"the usual goods", [](PolaRekordu&, TekstyL4&) {}},
    {"deletion", [](PolaRekordu& f, TekstyL4&) { f.akcja = 'B'; }},
    {"widest values", [](PolaRekordu& f, TekstyL4&) {
       // The largest values the L2 and L3 columns hold: three digits for N1, two for N2 and N3,
       // six for the shelf life, eight for a price. Later cases go one past several of these, such
       // as N1 of 1000 and N3 of 100.
       f.n1 = 999, f.n2 = 99, f.n3 = 99, f.terminW = 999999;
       f.cena = f.cenaHurt = f.cenaNoc = 99999999;
       f.nazwa = std::string(24, 'N');
       f.flagaDziesietna = 0;
     }},
    {"prices to round", [](PolaRekordu& f, TekstyL4&) {
       // These print as 200, 0 and 13: a tie, a value below one half and one just above a tie.
       f.cena = 199.5L, f.cenaHurt = 0.4L, f.cenaNoc = 12.5000001L;
     }},
    {"negative zero", [](PolaRekordu& f, TekstyL4&) { f.cena = -0.0L; }},
    {"price that rounds past its field", [](PolaRekordu& f, TekstyL4&) { f.cena = 99999999.5L; }},
    {"price too wide", [](PolaRekordu& f, TekstyL4&) { f.cenaHurt = 100000000; }},
    {"negative price", [](PolaRekordu& f, TekstyL4&) { f.cenaNoc = -1; }},
    {"NaN price", [](PolaRekordu& f, TekstyL4&) { f.cena = std::numeric_limits<long double>::quiet_NaN(); }},
    {"N1 too wide", [](PolaRekordu& f, TekstyL4&) { f.n1 = 1000; }},
    {"negative N2", [](PolaRekordu& f, TekstyL4&) { f.n2 = -1; }},
    {"N3 too wide", [](PolaRekordu& f, TekstyL4&) { f.n3 = 100; }},
    {"shelf life too wide", [](PolaRekordu& f, TekstyL4&) { f.terminW = 1000000; }},
    {"flag too wide", [](PolaRekordu& f, TekstyL4&) { f.flagaDziesietna = 10; }},
    {"short code", [](PolaRekordu& f, TekstyL4&) { f.kod = "42"; }},
    {"long code", [](PolaRekordu& f, TekstyL4&) { f.kod = "1234567"; }},
    {"empty name", [](PolaRekordu& f, TekstyL4&) { f.nazwa.clear(); }},
    {"long name", [](PolaRekordu& f, TekstyL4&) { f.nazwa = std::string(25, 'x'); }},
    {"short and empty texts", [](PolaRekordu&, TekstyL4& t) { t[0] = "A0001,"; t[9].clear(); }},
    {"long text", [](PolaRekordu&, TekstyL4& t) { t[5] = std::string(49, 'z'); }},
    {"one-digit address", [](PolaRekordu& f, TekstyL4&) { f.adres = "7"; }},
    {"empty address", [](PolaRekordu& f, TekstyL4&) { f.adres.clear(); }},
    {"long address", [](PolaRekordu& f, TekstyL4&) { f.adres = "1234"; }},
};

TEST(SzablonRekordowL, WritesWhatTheWritersWrite) {
  for (const Przypadek& c : kPrzypadki) {
    PolaRekordu f = Fields();
    TekstyL4 t = Teksty();
    c.zmien(f, t);
    dibal::SzablonRekordowL szablon;
    // After other goods in the same text, and a second time from the same
    // templates.
    std::string out = "before\r\n";
    szablon.Dopisz(out, f, t);
    EXPECT_EQ(out, "before\r\n" + Pisarze(f, t)) << c.opis;
    // The second call must give the same bytes, so the first may not leave the templates changed
    // in a way that shows.
    szablon.Dopisz(out, f, t);
    EXPECT_EQ(out, "before\r\n" + Pisarze(f, t) + Pisarze(f, t)) << c.opis;
  }
}

TEST(SzablonRekordowL, NothingOfOneGoodsIsLeftInTheNext) {
  // Each goods' values over the last one's, the address changed between.
  dibal::SzablonRekordowL szablon;
  std::string out, oczekiwane;
  for (const Przypadek& c : kPrzypadki) {
    PolaRekordu f = Fields();
    TekstyL4 t = Teksty();
    c.zmien(f, t);
    szablon.Dopisz(out, f, t);
    oczekiwane += Pisarze(f, t);
    // After every case comes a goods with a two-letter name, a one-digit code and the address "02"
    // again. Columns not filled afresh would still show the longer values before it.
    PolaRekordu g = Fields();
    g.nazwa = "ab";
    g.kod = "7";
    // Ten empty strings: whatever texts the last goods had must be wiped, not just partly
    // overwritten.
    TekstyL4 u;
    szablon.Dopisz(out, g, u);
    oczekiwane += Pisarze(g, u);
  }
  // Compared once after all cases, so a failure here does not name the case; the test above does
  // that for a single goods.
  EXPECT_EQ(out, oczekiwane);
}

// The texts a description gives as the general reading makes them: its
// items split at the commas, a list of numbers where they are one, else the
// plain text.
TekstyL4 TekstyOgolne(const std::string& opis) {
  TLJWords slowa(",");
  const int n = slowa.SetText(opis);
  // The items are views, not copies, so the text they point into has to stay unchanged until the
  // texts are built.
  std::vector<std::string_view> pozycje;
  for (int i = 0; i < n; ++i) pozycje.push_back(slowa.View(i));
  TekstyL4 t;
  // The list is tried first. "12,0,9999" becomes numbers, while "12,abc" is refused and spaced out
  // as text, commas included.
  if (!dibal::TekstyL4ZLiczb(pozycje, t)) dibal::TekstyL4ZTekstu(opis, t);
  return t;
}

std::string Liczby(int od, int ile) {
  std::string s;
  // The remainder keeps items at 9999 or less, the most a list takes, and to_string gives no
  // leading zeros, which would send the description to the general reading. Liczby(3, 8) starts
  // "3,40,77".
  for (int i = 0; i < ile; ++i) s += (i ? "," : "") + std::to_string((od + 37 * i) % 10000);
  return s;
}

// The texts written straight into their fields are those of the general
// reading; a description only that reading can tell is left to it.
TEST(SzablonRekordowL, TextsOfTheDescriptionInTheirFields) {
  // One text's worth of characters. The cases use it, with 23 and 25 letters, to fill a text
  // exactly, stop one short and go one over, and ten of them plus "rest" to pass the 240 limit.
  const std::string a24 = "abcdefghijklmnopqrstuvwx";
  const struct {
    std::string opis;
    bool wprost;  // written in the fields, not left to the general reading
  } cases[] = {
      {"", true},
      {"12,0,9999", true},
      {"7", true},
      {"1,2,", true},  // a comma at the end starts no item
      {Liczby(3, 8), true},
      {Liczby(5, 9), true},
      {Liczby(11, 80), true},
      {Liczby(13, 95), true},  // past eighty: not printed
      {"Skład: mleko, sól, kultury bakterii. Przechowywać w temperaturze 0-6°C.", true},
      {"12,abc", false},  // letters of hexadecimal digits alone: the general reading decides
      {"12,7g", true},
      {"1,2,3 szt", true},
      {"0x1G", true},
      {a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 + a24 + "rest", true},
      {std::string(23, 'q'), true},
      {std::string(25, 'q'), true},
      {"12, 7,9999", false},
      {" 7", false},
      {"7 ", false},
      {"010000", false},
      {"00042", false},
      {"+5", false},
      {"-1", false},
      {"$1F", false},
      {"0x10", false},
      {"1,,2", false},
      {",", false},
      {",,", false},
      {"12,ab,x5", false},
      {"12,abc,xyz", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opis);
    const PolaRekordu f = Fields();
    dibal::SzablonRekordowL szablon;
    std::string out = "before\r\n";
    // The answer is part of the contract: true means the records were added, false that the caller
    // must build them the general way. A wrong answer ends the test, since the comparisons below
    // depend on it.
    ASSERT_EQ(szablon.DopiszZOpisem(out, f, c.opis), c.wprost);
    if (!c.wprost) {
      // A refusal must leave no partial record behind, or the general way would add its lines
      // after a fragment.
      EXPECT_EQ(out, "before\r\n");
      continue;
    }
    EXPECT_EQ(out, "before\r\n" + Pisarze(f, TekstyOgolne(c.opis)));
    // Each goods from fresh templates: nothing of the last texts is left.
    PolaRekordu g = Fields();
    g.akcja = 'B';
    // The same object goes straight from the case's description to a single item, so as many as
    // eighty numbers, or ten full texts, must give way to "A0001," and blanks.
    ASSERT_TRUE(szablon.DopiszZOpisem(out, g, "1"));
    EXPECT_EQ(out, "before\r\n" + Pisarze(f, TekstyOgolne(c.opis)) + Pisarze(g, TekstyOgolne("1")));
  }
  // A value wider than its field leaves the goods to the line writers.
  PolaRekordu f = Fields();
  // One above the 999 the column holds. The description alone would have been accepted, so the
  // refusal comes from the value.
  f.n1 = 1000;
  dibal::SzablonRekordowL szablon;
  std::string out = "before";
  EXPECT_FALSE(szablon.DopiszZOpisem(out, f, "12"));
  EXPECT_EQ(out, "before");
}

// The "22" line from its template is the bytes Dopisz22 writes, for values
// that fit their fields and for those that do not.
TEST(SzablonRekordu22, WritesWhatTheWriterWrites) {
  const struct {
    const char* opis;
    void (*zmien)(PolaRekordu&);
  } cases[] = {
      {"the usual goods", [](PolaRekordu&) {}},
      {"deletion", [](PolaRekordu& f) { f.akcja = 'B'; }},
      {"widest values", [](PolaRekordu& f) {
         // The limits of the "22" line: two digits for the group and N1, five for the price and
         // the code, 14 characters for the name. With the address, kind and action letter that
         // makes 33 characters.
         f.grupa = 99, f.n1 = 99, f.cena = 99999, f.kod = "99999";
         f.nazwa = std::string(14, 'N');
       }},
      {"price to round", [](PolaRekordu& f) { f.cena = 199.5L; }},
      {"price rounding down", [](PolaRekordu& f) { f.cena = 0.4L; }},
      {"negative zero", [](PolaRekordu& f) { f.cena = -0.0L; }},
      {"price that rounds past its field", [](PolaRekordu& f) { f.cena = 99999.5L; }},
      {"price too wide", [](PolaRekordu& f) { f.cena = 1234567; }},
      {"negative price", [](PolaRekordu& f) { f.cena = -1; }},
      {"NaN price", [](PolaRekordu& f) { f.cena = std::numeric_limits<long double>::quiet_NaN(); }},
      {"group too wide", [](PolaRekordu& f) { f.grupa = 100; }},
      {"negative group", [](PolaRekordu& f) { f.grupa = -1; }},
      {"negative N1", [](PolaRekordu& f) { f.n1 = -3; }},
      {"N1 too wide", [](PolaRekordu& f) { f.n1 = 100; }},
      {"short code", [](PolaRekordu& f) { f.kod = "42"; }},
      {"long code", [](PolaRekordu& f) { f.kod = "123456"; }},
      {"empty name", [](PolaRekordu& f) { f.nazwa.clear(); }},
      {"long name", [](PolaRekordu& f) { f.nazwa = std::string(15, 'x'); }},
      {"one-digit address", [](PolaRekordu& f) { f.adres = "7"; }},
      {"empty address", [](PolaRekordu& f) { f.adres.clear(); }},
      {"long address", [](PolaRekordu& f) { f.adres = "1234"; }},
  };
  // Kept for the whole loop to show leftovers between goods, while `szablon` below is new for each
  // case and shows the case by itself.
  dibal::SzablonRekordu22 jeden;  // every goods after the last one
  std::string wszystkie, oczekiwane;
  for (const auto& c : cases) {
    PolaRekordu f = Fields();
    // With the six-digit code of Fields() every case would carry a code too wide for this line,
    // and goods that fit would go untested.
    f.kod = "00123";
    c.zmien(f);
    std::string pisarz;
    dibal::Dopisz22(pisarz, f);
    dibal::SzablonRekordu22 szablon;
    std::string out = "before\r\n";
    szablon.Dopisz(out, f);
    szablon.Dopisz(out, f);
    EXPECT_EQ(out, "before\r\n" + pisarz + pisarz) << c.opis;
    jeden.Dopisz(wszystkie, f);
    oczekiwane += pisarz;
    // A short code and name after each case, among them the over-wide ones, so anything left in
    // the code or name column would appear in `wszystkie`.
    PolaRekordu g = Fields();
    g.kod = "7";
    g.nazwa = "ab";
    jeden.Dopisz(wszystkie, g);
    dibal::Dopisz22(oczekiwane, g);
  }
  EXPECT_EQ(wszystkie, oczekiwane);
}

}  // namespace
