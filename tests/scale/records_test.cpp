// The scale record lines, compared byte for byte with lines worked out by hand.
#include <gtest/gtest.h>

#include <functional>

#include "scale/dbrecords.h"

namespace {

using dibal::TekstyL4;
using dibal::PolaRekordu;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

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
         f.adres = "4";
         f.akcja = 'B';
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
         f.adres = "";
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
    PolaRekordu f = Fields();
    c.change(f);
    std::string line;
    c.build(line, f);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(line.size(), c.length + 2);
  }
}

// Money rounds as the exchange files round it: a tie away from zero, and
// what rounds to zero prints without a sign. Every price field of every
// record kind.
TEST(ScaleRecords, PricesRoundToWholeUnitsATieAwayFromZero) {
  const struct {
    long double price;
    const char* printed;
  } cases[] = {{1299.4L, "01299"}, {1299.6L, "01300"}, {1298.5L, "01299"}, {1299.5L, "01300"},
               {2.5L, "00003"},    {0, "00000"},       {-12, "-0012"},     {-0.4L, "00000"},
               {-2.5L, "-0003"},   {1e20L, "100000000000000000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.price));
    PolaRekordu f = Fields();
    f.kod = "00001";
    f.cena = c.price;
    std::string line;
    dibal::Dopisz22(line, f);
    EXPECT_EQ(line.substr(28, line.size() - 30), c.printed);
  }
  PolaRekordu f = Fields();
  f.cena = 1298.5L;
  f.cenaHurt = 0.5L;
  f.cenaNoc = 10.5L;
  std::string x1, l2;
  dibal::DopiszX1(x1, f);
  dibal::DopiszL2(l2, f);
  EXPECT_EQ(x1.substr(64, 18), "001299" "000001" "000011");
  EXPECT_EQ(l2.substr(88, 24), "00001299" "00000001" "00000011");
}

TekstyL4 BlankTexts() {
  TekstyL4 t;
  t.fill(Blanks(48));
  return t;
}

TEST(ScaleRecords, L4LinesCarryTwoTextsEach) {
  TekstyL4 texts = BlankTexts();
  for (int i = 0; i < 10; ++i) texts[i] = std::string(48, static_cast<char>('a' + i));
  for (const char* adres : {"06", "6", ""}) {
    SCOPED_TRACE(adres);
    std::string padded = std::string(adres).size() == 2 ? adres
                         : std::string(adres).size() == 1 ? std::string("0") + adres
                                                          : "00";
    std::string lines;
    dibal::DopiszL4(lines, adres, "000123", texts);
    std::string expected;
    for (int k = 0; k < 5; ++k) {
      expected += padded + "L400" "000123" + std::to_string(2 * k) + texts[2 * k] + "000123" +
                  std::to_string(2 * k + 1) + texts[2 * k + 1] + Blanks(14) + "\r\n";
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(lines.size(), 5u * 132u);
  }
}

TEST(ScaleRecords, TekstyL4ZLiczb) {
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
    SCOPED_TRACE(c.items.empty() ? "(none)" : c.items[0]);
    TekstyL4 texts = BlankTexts();
    ASSERT_EQ(dibal::TekstyL4ZLiczb(c.items, texts), c.isList);
    if (!c.isList) continue;
    EXPECT_EQ(texts[0], c.text0);
    EXPECT_EQ(texts[1], c.text1);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(texts[i], Blanks(48));
  }
}

TEST(ScaleRecords, L4NumbersStopAfterEighty) {
  std::vector<std::string> items;
  for (int i = 0; i < 90; ++i) items.push_back(std::to_string(i));
  TekstyL4 texts;
  ASSERT_TRUE(dibal::TekstyL4ZLiczb(items, texts));
  EXPECT_EQ(texts[9], "A0072,A0073,A0074,A0075,A0076,A0077,A0078,A0079,");
  for (const std::string& t : texts) EXPECT_EQ(t.size(), 48u);
}

TEST(ScaleRecords, TekstyL4ZTekstu) {
  std::string a24 = "abcdefghijklmnopqrstuvwx";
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
    EXPECT_EQ(texts[c.filled], c.last);
    for (int i = c.filled + 1; i < 10; ++i) EXPECT_EQ(texts[i], Blanks(48)) << i;
  }
}

TEST(ScaleRecords, LiniaOdrzucenia) {
  EXPECT_EQ(dibal::LiniaOdrzucenia(17, "2812345000001", " (powód)"),
            "PLU: 17; KOD: 2812345000001 (powód)");
}

}  // namespace
