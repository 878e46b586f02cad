// The record parsers of the host's export lines, the cashier and currency
// getters and the sort-and-search base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "exchange/ksexpbuf.h"
#include "exchange/ksexpbuf_parse.h"
#include "rtl/exception.h"

namespace {

// The shortest line the tests parse successfully: fields 0 to 19, ending with the status. Tests
// append to it, so the first separator they add opens field 20.
const std::string kChleb = "PLU;1;0;5901234123457;Chleb;250;230;260;270;8;1;F;0;F;F;F;0;;3;DOD";

TEST(KSTowRec, MandatoryFieldsAndTheDefaultsOfAShortLine) {
  KSTowRec r;
  // Set beforehand to show that FromLine resets an optional field the line doesn't carry, so a
  // reused record doesn't keep the previous item's value.
  r.PKWiU = "stale";
  r.FromLine(kChleb);
  EXPECT_EQ(r.plu, 1);
  EXPECT_EQ(r.koldod, 0);
  EXPECT_EQ(r.kod, "5901234123457");
  EXPECT_EQ(r.nazwa, "Chleb");
  EXPECT_EQ(r.cena, 250);
  EXPECT_EQ(r.cena_hurt, 230);
  EXPECT_EQ(r.cena_noc, 260);
  EXPECT_EQ(r.cena_dod, 270);
  EXPECT_EQ(r.stawka, 8);
  EXPECT_EQ(r.jedn, 1);
  EXPECT_FALSE(r.czy_wazony);
  EXPECT_FALSE(r.cena_otwarta);
  EXPECT_EQ(r.kod_opakowania, "0");
  EXPECT_EQ(r.plu_opakowania, 0);
  EXPECT_EQ(r.nr_asort, 3);
  EXPECT_EQ(r.status, stDod);
  EXPECT_EQ(r.org_status, stDod);
  EXPECT_EQ(r.org_barcode, "5901234123457");
  EXPECT_EQ(r.PKWiU, "");
  EXPECT_EQ(r.TerminW, 0);
  EXPECT_EQ(r.poziom_cen, -1);
  EXPECT_EQ(r.ile_w_kodzie, 1000);
  EXPECT_EQ(r.fd_dod_rabat_tow, 0);
  // Without field 30 the precise rate is the whole rate times 100, here 8 * 100.
  EXPECT_EQ(r.stawka_prec, 800);
  EXPECT_EQ(r.nr_buf, -1);
}

// A line with every field; word n holds a value that tells it apart.
std::vector<std::string> FullLine() {
  // The position in the vector is the field number. Flags 13 and 14 are in lower case to show that
  // both cases are accepted there. Price level 0 and quantity 1000 leave the prices as written.
  std::vector<std::string> w = {"PLU", "7", "70", "200", "Ser", "100", "90", "110", "120", "23",
                                "2", "T", "3", "t", "f", "T", "555", "8", "4", "CEN",
                                "o1", "o2", "pkwiu", "sww", "14dni", "0", "1000", "o3", "o4",
                                "2.5", "2250"};
  return w;
}

// Joins the first n fields, where n must not exceed the size of w. No separator is added at the
// end, but if field n-1 is empty the text ends in one, and the splitter then reports n-1 words.
std::string Join(const std::vector<std::string>& w, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? ";" : "") + w[i];
  return s;
}

TEST(KSTowRec, OptionalGroupsCutAtEachPoint) {
  auto full = FullLine();
  // n is a count, so field k is present when n > k. At n = 20 only the mandatory fields are there,
  // and each further step adds one optional field while the later ones must keep their defaults.
  for (size_t n = 20; n <= full.size(); ++n) {
    SCOPED_TRACE(n);
    KSTowRec r;
    r.FromLine(Join(full, n));
    EXPECT_EQ(r.opis1, n > 20 ? "o1" : "");
    EXPECT_EQ(r.opis2, n > 21 ? "o2" : "");
    EXPECT_EQ(r.PKWiU, n > 22 ? "pkwiu" : "");
    EXPECT_EQ(r.SWW, n > 23 ? "sww" : "");
    EXPECT_EQ(r.TerminW, n > 24 ? 14 : 0);
    EXPECT_EQ(r.poziom_cen, n > 25 ? 0 : -1);
    EXPECT_EQ(r.ile_w_kodzie, 1000);
    EXPECT_EQ(r.opis3, n > 27 ? "o3" : "");
    EXPECT_EQ(r.opis4, n > 28 ? "o4" : "");
    EXPECT_EQ(r.fd_dod_rabat_tow, n > 29 ? 2.5L : 0);
    // Field 30 wins when present; otherwise the rate of 23 from field 9 gives 23 * 100 = 2300.
    EXPECT_EQ(r.stawka_prec, n > 30 ? 2250 : 2300);
    EXPECT_EQ(r.plu_opakowania, 8);
    EXPECT_TRUE(r.czy_wazony && r.wagowo_ilosciowy && r.cena_otwarta);
    EXPECT_FALSE(r.opakowanie);
  }
}

TEST(KSTowRec, EmptyOptionalFieldsConvertAsTheirColumnSays) {
  KSTowRec r;
  // Fields 20 to 30 present and empty; a last field can only be empty when
  // something follows it.
  r.FromLine(kChleb + std::string(12, ';') + "x");
  EXPECT_EQ(r.TerminW, 0);
  EXPECT_EQ(r.poziom_cen, -1);
  EXPECT_EQ(r.ile_w_kodzie, 1000);
  EXPECT_EQ(r.stawka_prec, 0);  // present but empty: not stawka * 100
  KSTowRec cut;
  // The eleventh separator closes field 29, and the empty text after it isn't a word. Field 30 is
  // therefore absent, and the rate falls back to 8 * 100.
  cut.FromLine(kChleb + std::string(11, ';'));  // ends after field 29
  EXPECT_EQ(cut.stawka_prec, 800);
  KSTowRec neg;
  neg.FromLine("PLU;1;0;k;n;1;1;1;1;-1;1;F;0;F;F;F;0;;3;USU");
  // A negative rate is carried over unchanged, not multiplied into -100.
  EXPECT_EQ(neg.stawka_prec, -1);
}

// The level first replaces cena with another price, then all four prices are multiplied by the
// quantity over 1000. For level 3 and 500, cena becomes the night price 260 and then 130, and the
// others are halved too. Level 9 selects nothing, so 250 is only doubled by 2000.
TEST(KSTowRec, PriceLevelThenQuantityScaling) {
  struct Case {
    std::string tail;
    long double cena, hurt, noc, dod;
  } cases[] = {
      {"", 250, 230, 260, 270},
      {";;;;;0;1", 230, 230, 260, 270},
      {";;;;;0;2", 270, 230, 260, 270},
      {";;;;;0;3;500", 130, 115, 130, 135},
      {";;;;;0;9;2000", 500, 460, 520, 540},
      {";;;;;0;-1;1000", 250, 230, 260, 270},
  };
  for (const auto& c : cases) {
    KSTowRec r;
    r.FromLine(kChleb + c.tail);
    EXPECT_EQ(r.cena, c.cena) << c.tail;
    EXPECT_EQ(r.cena_hurt, c.hurt) << c.tail;
    EXPECT_EQ(r.cena_noc, c.noc) << c.tail;
    EXPECT_EQ(r.cena_dod, c.dod) << c.tail;
  }
  // A scaled price keeps whole thousandths, rounded half away from zero:
  // 2.9992 for 500 thousandths is 1.5, not 1.4996.
  struct Scaled {
    std::string prices;
    int ile;
    long double cena, hurt, noc, dod;
  } scaled[] = {
      {"2.9992;0.0011;0.0005;1.2345", 500, 1.5L, 0.001L, 0, 0.617L},
      {"-2.9992;-0.0011;-0.0005;-1.2345", 500, -1.5L, -0.001L, 0, -0.617L},
      {"0.3333;1.0005;0.001;7", 1500, 0.5L, 1.501L, 0.002L, 10.5L},
  };
  for (const auto& c : scaled) {
    KSTowRec s;
    // Field 25 is empty here, so no price level applies and only the scaling by field 26 changes
    // the prices.
    s.FromLine("PLU;1;0;1;Waga;" + c.prices + ";8;1;F;0;F;F;F;0;;3;DOD;;;;;0;;" +
               std::to_string(c.ile));
    EXPECT_EQ(s.cena, c.cena) << c.prices;
    EXPECT_EQ(s.cena_hurt, c.hurt) << c.prices;
    EXPECT_EQ(s.cena_noc, c.noc) << c.prices;
    EXPECT_EQ(s.cena_dod, c.dod) << c.prices;
  }
  KSTowRec r;
  r.FromLine(kChleb);
  EXPECT_EQ(r.CenaAkt(1), 230);
  // Field 25 and CenaAkt swap 2 and 3: level 2 in a line picks cena_dod, but CenaAkt(2) returns
  // cena_noc. A level taken from one can't be passed to the other unchanged.
  EXPECT_EQ(r.CenaAkt(2), 260);  // night in this numbering
  EXPECT_EQ(r.CenaAkt(3), 270);
  EXPECT_EQ(r.CenaAkt(0), 250);
}

// A price is read as far as it forms a decimal number, and the rest is ignored, so "7,5" gives 7
// and a word with no leading number gives 0. Exponents count, but hexadecimal and "inf" don't.
TEST(KSTowRec, NumbersTakeTheirLeadingDecimal) {
  struct Case {
    const char* word;
    long double value;
  } cases[] = {{"12.5zl", 12.5L}, {"", 0}, {"abc", 0}, {" -3", -3},
               {"0x10", 0},       {"inf", 0}, {"1e2", 100}, {"7,5", 7}};
  for (const auto& c : cases) {
    KSTowRec r;
    r.FromLine("PLU;1;0;k;n;" + std::string(c.word) + ";0;0;0;8;1;F;0;F;F;F;0;;3;DOD");
    EXPECT_EQ(r.cena, c.value) << c.word;
  }
}

TEST(KSTowRec, RefusedFieldsFailWithTheirMessages) {
  const std::string kFormat = "Nieprawidłowy format pliku eksportowego";
  struct Case {
    size_t field;
    const char* value;
    std::string message;  // empty: any error of the run-time library
  } cases[] = {
      {19, "dod", kFormat}, {19, "", kFormat},  {19, "DODX", kFormat}, {11, "X", kFormat},
      {13, "1", kFormat},   {14, "y", kFormat}, {15, "n", kFormat},    {1, "", ""},
      {1, "12a", ""},       {2, "", ""},        {9, "8%", ""},         {10, "", ""},
      {12, "x", ""},        {18, "", ""},       {17, "x", ""},         {11, "", ""},
  };
  // Each case starts from an accepted line and spoils one field, so the exception can only come
  // from that field. Unlike prices, the integer fields refuse trailing text such as "12a".
  for (const auto& c : cases) {
    auto w = FullLine();
    w[c.field] = c.value;
    KSTowRec r;
    try {
      // For an empty field 19 the joined text ends in a separator, so the status word is missing
      // altogether, and that must fail with the format message too.
      r.FromLine(Join(w, 20));
      ADD_FAILURE() << "accepted field " << c.field << " = '" << c.value << "'";
    } catch (const rtl::Exception& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(e.Message, c.message) << c.field;
      }
    }
  }
}

// What a field of a goods line reads as is what the general conversion of
// its kind makes of the same word, wherever the field stands: inside the
// line, or last with no separator after it. A refusal is the same refusal.
TEST(KSTowRec, EveryFieldReadsAsItsGeneralConversion) {
  const char* const words[] = {
      "", "0", "7", "-7", "+7", "-", "+", " 12", "12 ", "007", "999999999", "-999999999",
      "1000000000", "2147483647", "2147483648", "-2147483648", "-2147483649", "0000000001",
      "12a", "$1F", "0x10", "12.5", "12.", ".5", "-.5", ".", "-.", "-0", "1e2", "12,5", "0.1",
      "19.99", "-2.9992", "1.005", "123456789.123456789", "1234567890123456789",
      "12345678901234567890", "0.30000000000000000001", "9.999999999999999999", "99999999999999999999.5",
      "T", "t", "F", "f", "Tak", "x", " T"};
  // The outcome of one conversion: its value as text, or its refusal.
  auto outcome = [](auto convert) -> std::string {
    try {
      const long double v = static_cast<long double>(convert());
      char text[64];
      std::snprintf(text, sizeof text, "%s%.25Lg", std::signbit(v) ? "neg " : "", v);
      return text;
    } catch (const rtl::Exception& e) {
      return "refused: " + e.Message;
    }
  };
  struct Field {
    std::size_t at;
    std::function<long double(const KSTowRec&)> read;
    std::function<long double(std::string_view)> general;
  } fields[] = {
      {1, [](const KSTowRec& r) { return r.plu; }, [](std::string_view w) { return ksexp::Int(w); }},
      {5, [](const KSTowRec& r) { return r.cena; }, ksexp::Number},
      {11, [](const KSTowRec& r) { return r.czy_wazony; }, [](std::string_view w) { return ksexp::Flag(w); }},
      {17, [](const KSTowRec& r) { return r.plu_opakowania; },
       [](std::string_view w) { return w.empty() ? 0 : ksexp::Int(w); }},
      {24, [](const KSTowRec& r) { return r.TerminW; }, ksexp::LeadingInt},
      {25, [](const KSTowRec& r) { return r.poziom_cen; }, [](std::string_view w) { return ksexp::IntDef(w, -1); }},
      {26, [](const KSTowRec& r) { return r.ile_w_kodzie; }, [](std::string_view w) { return ksexp::IntDef(w, 1000); }},
      {29, [](const KSTowRec& r) { return r.fd_dod_rabat_tow; }, ksexp::Number},
      {30, [](const KSTowRec& r) { return r.stawka_prec; }, [](std::string_view w) { return ksexp::IntDef(w, 0); }},
  };
  // Prices of every kind of fraction, each of which must be the nearest
  // long double to its decimal.
  std::vector<std::string> all(std::begin(words), std::end(words));
  for (int i = 1; i < 100000; i += 997) {
    all.push_back(std::to_string(i / 100) + "." + std::to_string(100 + i % 100).substr(1));
    all.push_back("-" + std::to_string(i) + "." + std::to_string(10000 + i % 10000).substr(1));
    all.push_back("0.000" + std::to_string(i));
  }
  for (const auto& f : fields) {
    for (const std::string& text : all) {
      const char* const word = text.c_str();
      auto w = FullLine();
      w[f.at] = word;
      if (f.at == 26 && w[26] != "1000") w[25] = "";  // scaling alone, not a price level too
      const std::string expected = outcome([&] { return f.general(word); });
      // Inside the line; last in the line when what follows it can go.
      for (std::size_t n : {w.size(), f.at + 1}) {
        if (n == f.at + 1 && f.at < 20) continue;
        if (n == f.at + 1 && *word == '\0') continue;  // an empty last field is no field
        const std::string line = Join(w, n);
        const std::string got = outcome([&] {
          KSTowRec r;
          r.FromLine(line);
          return f.read(r);
        });
        EXPECT_EQ(got, expected) << "field " << f.at << " = '" << word << "' in " << line;
      }
    }
  }
}

// A record read line after line keeps no text of an earlier line, however
// the lengths of its texts change, and starts its marks afresh.
TEST(KSTowRec, ARecordReadAgainKeepsNothingOfTheLineBefore) {
  auto line = [](const std::string& kod, const std::string& nazwa, const std::string& opis) {
    return "PLU;1;0;" + kod + ";" + nazwa + ";1;1;1;1;8;1;F;0;F;F;F;" + kod + ";;3;DOD;" + opis +
           ";" + opis + ";" + nazwa + ";" + kod + ";;;;" + opis + ";" + nazwa;
  };
  const std::string lengths[] = {"", "a", "abc", "abcdefg", "abcdefgh", "abcdefghi", "Ser żółty 0123456789",
                                 std::string(200, 'x'), "ab", "abcdefghijklmnopq", ""};
  KSTowRec r;
  for (const std::string& a : lengths) {
    for (const std::string& b : lengths) {
      r.FromLine(line(a, b, a + b));
      ASSERT_EQ(r.kod, a);
      ASSERT_EQ(r.org_barcode, a);
      ASSERT_EQ(r.kod_opakowania, a);
      ASSERT_EQ(r.nazwa, b);
      ASSERT_EQ(r.opis1, a + b);
      ASSERT_EQ(r.opis2, a + b);
      ASSERT_EQ(r.PKWiU, b);
      ASSERT_EQ(r.SWW, a);
      ASSERT_EQ(r.opis3, a + b);
      ASSERT_EQ(r.opis4, b);
      ASSERT_EQ(r.nazwa.c_str()[b.size()], '\0');
      r.plu_rec = "record";
      r.nr_buf = 5;
      r.tr_ok = r.flag = r.add_rec = r.fd_from_ecr = r.fd_tow_z_kontr = true;
    }
  }
  r.FromLine(kChleb);
  EXPECT_EQ(r.plu_rec, "");
  EXPECT_EQ(r.nr_buf, -1);
  EXPECT_FALSE(r.tr_ok || r.flag || r.add_rec || r.fd_from_ecr || r.fd_tow_z_kontr);
  EXPECT_EQ(r.opis1 + r.opis2 + r.PKWiU + r.SWW + r.opis3 + r.opis4, "");
}

TEST(KSTowRec, ClearKeepsTheFieldsFromLineAloneSets) {
  KSTowRec r;
  r.FromLine(Join(FullLine(), 31));
  r.fd_nr_src_buf = 9;
  r.tr_ok = r.flag = true;
  r.Clear();
  EXPECT_EQ(r.plu, 0);
  EXPECT_EQ(r.kod_opakowania, "0");
  EXPECT_TRUE(r.cena_otwarta);
  EXPECT_EQ(r.status, stBrak);
  EXPECT_EQ(r.nr_buf, -1);
  EXPECT_FALSE(r.tr_ok || r.flag);
  EXPECT_EQ(r.opis1, "");
  // These optional values survive Clear. A cleared record that is filled by other means than
  // FromLine still carries them from the previous item.
  EXPECT_EQ(r.PKWiU, "pkwiu");
  EXPECT_EQ(r.TerminW, 14);
  EXPECT_EQ(r.ile_w_kodzie, 1000);
  EXPECT_EQ(r.fd_nr_src_buf, 9);
}

TEST(KSKasjer, GettersReadTheirWordsAndNameTheirFailure) {
  KSKasjer k(12, "Nowak", 3, "NW", "");
  EXPECT_EQ(k.Tekst(), "12;Nowak;3;NW;");
  EXPECT_EQ(k.GetNumer(), 12);
  EXPECT_EQ(k.GetNazwisko(), "Nowak");
  EXPECT_EQ(k.GetPoziomUprawnien(), 3);
  EXPECT_EQ(k.GetIdentyfikator(), "NW");
  EXPECT_EQ(k.GetKodKarty(), "");

  // Building from a malformed text doesn't throw. The error appears when the bad field is read,
  // and the card code of the same record remains readable.
  KSKasjer bad("x;Kowalski;;id;card");
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { bad.GetNumer(); }, "Błąd odczytu numeru kasjera"},
      {[&] { bad.GetPoziomUprawnien(); }, "Błąd odczytu poziomu uprawnień kasjera"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  EXPECT_EQ(bad.GetKodKarty(), "card");
}

TEST(KSWaluta, GettersReadTheirWordsAndNameTheirFailure) {
  KSWaluta w("EUR;Euro;43000;T;t");
  EXPECT_EQ(w.GetKod(), "EUR");
  EXPECT_EQ(w.GetNazwa(), "Euro");
  EXPECT_EQ(w.GetKurs(), 43000);
  EXPECT_TRUE(w.GetCzyDomyslna());
  EXPECT_FALSE(w.GetCzyMoznaWydawacReszte());  // only "T" is true
  // The rate must be a whole integer, so "4,1" is refused, whereas a goods price would take the
  // leading 4. The empty flag after it simply reads as false.
  KSWaluta bad("USD;Dolar;4,1;;");
  try {
    bad.GetKurs();
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Błąd odczytu kursu waluty");
  }
  EXPECT_FALSE(bad.GetCzyDomyslna());
}

// Sorting and searching over a vector of ints through the virtual hooks.
class IntSort : public TLQuickSort {
 public:
  std::vector<int> v;
  int key = 0;
  int exchanges = 0;
  // The difference of two comparisons gives -1, 0 or 1 without the overflow that subtracting the
  // ints could cause.
  int SortCompare(int i, int j) override { return (v[i] > v[j]) - (v[i] < v[j]); }
  int ExChange(int i, int j) override {
    std::swap(v[i], v[j]);
    ++exchanges;
    return 0;
  }
  // The sign tells where the key lies relative to element i: positive means the key is larger and
  // the search must go on to higher indices. Swapping the operands would send it the wrong way.
  int FindCompare(int i) override { return (key > v[i]) - (key < v[i]); }
};

TEST(TLQuickSort, SortsAnyArrangement) {
  // The fixed seed makes a failing arrangement come back on the next run.
  std::mt19937 rng(7);
  std::vector<std::vector<int>> inputs = {{}, {1}, {2, 1}, {5, 5, 5, 5}, {3, 1, 2}};
  for (int n : {10, 257, 5000}) {
    std::vector<int> r(n), asc(n), dups(n);
    // Values below 1000 force repeats in the 5000-element input, and dups has just three distinct
    // values, so partitioning meets long runs of equal elements.
    for (int i = 0; i < n; ++i) r[i] = static_cast<int>(rng() % 1000), asc[i] = i, dups[i] = i % 3;
    inputs.push_back(r);
    inputs.push_back(asc);
    inputs.push_back(std::vector<int>(asc.rbegin(), asc.rend()));
    inputs.push_back(dups);
  }
  for (const auto& in : inputs) {
    IntSort s;
    s.v = in;
    // Bounds are inclusive, so an empty vector is passed as 0 and -1, which Sort must accept
    // without touching an element.
    EXPECT_EQ(s.Sort(0, static_cast<int>(in.size()) - 1), 0);
    auto expect = in;
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(s.v, expect) << in.size();
  }
  // A part of the range only.
  IntSort s;
  s.v = {9, 8, 7, 1, 0};
  s.Sort(1, 3);
  EXPECT_EQ(s.v, (std::vector<int>{9, 1, 7, 8, 0}));
}

TEST(TLQuickSort, FindAndFindInsertPlace) {
  IntSort s;
  s.v = {40, 10, 30, 20};
  s.key = 30;
  // The index returned refers to the sorted order, not to where the element stood before the call.
  int at = s.Find(0, 3);  // sorts first
  EXPECT_TRUE(s.Sorted);
  EXPECT_EQ(s.v, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(at, 2);
  struct Case {
    int key, find, place;
  } cases[] = {{5, -1, 0}, {10, 0, -1}, {15, -1, 1}, {25, -1, 2},
               {35, -1, 3}, {40, 3, -1}, {45, -1, 4}};
  for (const auto& c : cases) {
    s.key = c.key;
    EXPECT_EQ(s.Find(0, 3), c.find) << c.key;
    // The two calls complement each other: a key that is present has an index and no insert place,
    // and an absent key the reverse. For 15 the place is 1, between 10 and 20; for 45 it is 4, one
    // past the last element.
    EXPECT_EQ(s.FindInsertPlace(0, 3), c.place) << c.key;
  }
  int before = s.exchanges;
  s.key = 20;
  s.Find(0, 3);
  EXPECT_EQ(s.exchanges, before);  // no second sort once Sorted
}

}  // namespace
